#pragma once
// The texts the account screens show for the stages of a synchronisation job: the
// welcome and account screens' start, progress and end lines, and the
// synchronisation screen's step, start, progress and finished lines. A stage without
// a text answers a null string (the screen then leaves its label as it is).

#include "sync/SyncJob.h"

#include <QString>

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

}  // namespace accountscreens
