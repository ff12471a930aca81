#pragma once
// The texts the account screens show for the stages of a synchronisation job: the
// welcome and account screens' start, progress and end lines, and the
// synchronisation screen's step, start, progress and finished lines. A stage without
// a text answers a null string (the screen then leaves its label as it is).

#include "sync/SyncJob.h"

#include <QString>
#include <QStringList>

namespace accountscreens {

// Welcome and account screens (each text ends with "\r\n").
QString WelcomeStartText(TKVESyncStage stage);
QString WelcomeProgressPrefix(TKVESyncStage stage);
QString WelcomeEndText(TKVESyncStage stage);
// The account screen's logout job: the welcome screen's texts, except the photo
// upload's start and progress lines.
QString LogoutStartText(TKVESyncStage stage);
QString LogoutProgressPrefix(TKVESyncStage stage);
QString LogoutEndText(TKVESyncStage stage);

// Synchronisation screen: the step label's format ("\r\n... - Step (%d of %d)"), the
// progress label's start, finished and progress texts after "[" + now.
QString SynchronizeStepFormat(TKVESyncStage stage);
QString SynchronizeStartText(TKVESyncStage stage);
QString SynchronizeFinishedText(TKVESyncStage stage);
// The progress text; kvessConnect's is used without the "[" + now before it.
QString SynchronizeProgressText(TKVESyncStage stage);

// The text with every "\r\n" removed.
QString WithoutLineBreaks(QString text);

// What a synchronisation did not store although it went on (the job's notStored),
// for the screen that ends it: the items, one a line beginning with "- " (each says
// which one, why and what to do), the first kShownNotStored of them, then how many
// more the log names. Empty when everything was stored.
constexpr int kShownNotStored = 2;
QString NotStoredItems(const QStringList& notStored);
// "One item was not stored." or "<n> items were not stored."
QString NotStoredCount(const QStringList& notStored);

}  // namespace accountscreens
