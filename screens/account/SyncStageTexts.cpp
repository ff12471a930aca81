/*
 * Looks up the display lines for the stages of a sync job in two tables keyed by stage, one for
 * the welcome and account screens and one for the synchronisation screen. The stage functions name
 * a table column through a member pointer, and Pick or PickSync turns the entry found into a
 * QString. The logout functions narrow the first table to a few stages and reword the photo
 * upload. The remaining functions strip line breaks and phrase what a job could not store. The
 * tables are built on first use and then only read.
 */
#include "screens/account/SyncStageTexts.h"

#include <map>

namespace accountscreens {

namespace {

// A null pointer marks a column without a text for the stage, as progress has for kvessGetUser.
// Pick turns it into a null QString, which a caller can tell from an empty one.
struct WelcomeTexts {
    const char* start;
    const char* progress;
    const char* end;
};

// The table is a function-local static, so it is built once and the reference stays valid after
// the call. kvessGetPhotos and kvessUpdateUser have no entry, so the functions over this table
// answer a null string for them.
const std::map<TKVESyncStage, WelcomeTexts>& Welcome() {
    static const std::map<TKVESyncStage, WelcomeTexts> texts = {
        {kvessConnect, {"Connecting to server...\r\n", "Stage connect: \r\n", "Connected to server\r\n"}},
        {kvessGetUser, {"Getting User Data...\r\n", nullptr, "Getting User Data finished\r\n"}},
        {kvessGetDefinitions, {"Getting Definitions...\r\n", nullptr, "Getting Definitions finished\r\n"}},
        {kvessGetValueListItems,
         {"Getting value List Items...\r\n", "Getting Value List Items: \r\n", "Getting Value List Items finished\r\n"}},
        {kvessGetAreaItems, {"Getting Catalog Items...\r\n", "Getting Catalog Items: \r\n", "Getting Catalog Items finished\r\n"}},
        {kvessGetPrograms, {"Getting Programs...\r\n", "Getting Programs: \r\n", "Getting Programs finished\r\n"}},
        {kvessGetFiles, {"Getting Files...\r\n", "Getting Files: \r\n", "Getting Files finished\r\n"}},
        {kvessUpdateAreaItems,
         {"Updating Catalog Items...\r\n", "Updating Catalog Items: \r\n", "Updating Catalog Items finished\r\n"}},
        {kvessUpdateValueLists,
         {"Updating Value Lists...\r\n", "Updating Value Lists: \r\n", "Updating Value Lists finished\r\n"}},
        {kvessPostFiles, {"Uploading Files...\r\n", "Uploading Files: \r\n", "Uploading Files finished\r\n"}},
        {kvessPostPhotos,
         {"Uploading Photos and Documents...\r\n", "Uploading Photos and Documents: \r\n", "Uploading Photos finished\r\n"}},
        {kvessDisConnect, {"Disconnecting from server...\r\n", "Stage disconnect: \r\n", "Disconnected from server\r\n"}},
        {kvessPostDownloadActivities,
         {"Posting Download Activities...\r\n", "Posting Download Activity: \r\n", "Posting Download Activities finished\r\n"}},
        {kvessPostUploadActivities,
         {"Posting Upload Activities...\r\n", "Posting Upload Activity: \r\n", "Posting Upload Activities finished\r\n"}},
        {kvessGetLogos, {"Getting Logos...\r\n", "Getting Logos:\r\n", "Getting Logos finished\r\n"}},
    };
    return texts;
}

// The member pointer chooses the column, so one lookup serves start, progress and end. For
// kvessGetDefinitions and &WelcomeTexts::progress the entry is found but its column is null, and
// the result is a null string.
QString Pick(const std::map<TKVESyncStage, WelcomeTexts>& table, TKVESyncStage stage, const char* WelcomeTexts::*member) {
    auto found = table.find(stage);
    // The end test has to come first: the iterator may only be dereferenced when the stage was
    // found.
    if (found == table.end() || !(found->second.*member)) return QString();
    // Each byte becomes one character, so the table texts must stay within Latin-1; a letter saved
    // as two UTF-8 bytes would show as two characters.
    return QString::fromLatin1(found->second.*member);
}

// All but one of the non-null start, finished and progress texts open with "]", because the caller
// puts "[" and the time before them. The exception is the progress text of kvessConnect, which is
// shown without a time. step carries %1 and %2 for the stage index and the stage count.
struct SynchronizeTexts {
    const char* step;
    const char* start;
    const char* finished;
    const char* progress;
};

// The entries are filled by position: step, start, finished, progress. WelcomeTexts puts progress
// before its end text, so a row copied from one table to the other would compile with two texts
// swapped.
const std::map<TKVESyncStage, SynchronizeTexts>& Synchronize() {
    static const std::map<TKVESyncStage, SynchronizeTexts> texts = {
        {kvessConnect,
         {"\r\nConnecting to Cloud API - Step (%1 of %2)", "] Connecting to server...\r\n", "] Connected to server : \r\n",
          "Stage connect: \r\n"}},
        {kvessGetUser,
         {"\r\nRequesting Kelvane Cloud User Authentication - Step (%1 of %2)", "] Getting User Data...\r\n",
          "] Getting User Data finished\r\n", nullptr}},
        {kvessGetDefinitions,
         {"\r\nRetrieving Kelvane Cloud Program Template: Definitions - Step (%1 of %2)", "] Getting Definitions...\r\n",
          "] Getting Definitions finished\r\n", nullptr}},
        {kvessGetValueListItems,
         {"\r\nRetrieving Kelvane Cloud Program Template: Drop Down Lists - Step (%1 of %2)",
          "] Getting value List Items...\r\n", "] Getting Value List Items finished\r\n", "] Getting Value List Items: \r\n"}},
        {kvessGetAreaItems,
         {"\r\nRetrieving Kelvane Cloud Catalog Items - Step (%1 of %2)", "] Getting Catalog Items...\r\n",
          "] Getting Catalog Items finished\r\n", "] Getting Catalog Items: \r\n"}},
        {kvessGetPrograms,
         {"\r\nRetrieving Kelvane Cloud Program Template - Step (%1 of %2)", "] Getting Programs...\r\n",
          "] Getting Programs finished\r\n", "] Getting Programs: \r\n"}},
        {kvessGetFiles,
         {"\r\nRetrieving Kelvane Cloud Assigned Projects - Step (%1 of %2)", "] Getting Files...\r\n",
          "] Getting Files finished\r\n", "] Getting Files: \r\n"}},
        {kvessGetPhotos,
         {"\r\nRetrieving Kelvane Cloud Photos and Documents - Step (%1 of %2)", "] Getting Photos and Documents...\r\n",
          "] Updating Photos and Documents finished\r\n", "] Getting Photos and Documents: \r\n"}},
        {kvessUpdateAreaItems,
         {"\r\nProcessing TAVO Catalog Data - Step (%1 of %2)", "] Updating Catalog Items...\r\n",
          "] Updating Catalog Items finished\r\n", "] Updating Catalog Items: \r\n"}},
        {kvessUpdateValueLists,
         {"\r\nProcessing TAVO Program Template: Drop Down Lists - Step (%1 of %2)", "] Updating Value Lists...\r\n",
          "] Updating Value Lists finished\r\n", "] Updating Value Lists: \r\n"}},
        {kvessPostFiles,
         {"\r\nUploading TAVO Projects - Step (%1 of %2)", "] Uploading Files...\r\n", "] Uploading Files finished\r\n",
          "] Uploading Files: \r\n"}},
        {kvessPostPhotos,
         {"\r\nUploading TAVO Photos and Documents - Step (%1 of %2)", "] Uploading Photos and Documents...\r\n",
          "] Uploading Photos and Documents finished\r\n", "] Uploading Photos/Documents: \r\n"}},
        {kvessDisConnect,
         {"\r\nClosing Kelvane Cloud API Connection - Step (%1 of %2)", "] Disconnecting from server...\r\n",
          "] Disconnected from server\r\n", "] Stage disconnect: \r\n"}},
        {kvessPostDownloadActivities,
         {"\r\nProcessing TAVO Project Activities - Step (%1 of %2)", "] Posting Download Activities...\r\n",
          "] Posting Download Activities finished\r\n", "] Posting Download Activity: \r\n"}},
        {kvessPostUploadActivities,
         {"\r\nRetrieving Kelvane Cloud Project Activities - Step (%1 of %2)", "] Posting Upload Activities...\r\n",
          "] Posting Upload Activities finished\r\n", "] Posting Upload Activity: \r\n"}},
        {kvessGetLogos,
         {"\r\nRetrieving Kelvane Cloud Logos - Step (%1 of %2)", "] Getting Logos...\r\n", "] Getting Logos finished\r\n",
          "] Getting Logos:\r\n"}},
        {kvessUpdateUser,
         {"\r\nProcessing TAVO User Profile - Step (%1 of %2)", "] Updating User Data...\r\n",
          "] Updating User Data finished\r\n", nullptr}},
    };
    return texts;
}

// Works like Pick but is tied to one table. Synchronize() returns the same static map on each
// call, so the iterators from find and end can be compared.
QString PickSync(TKVESyncStage stage, const char* SynchronizeTexts::*member) {
    auto found = Synchronize().find(stage);
    if (found == Synchronize().end() || !(found->second.*member)) return QString();
    return QString::fromLatin1(found->second.*member);
}

}  // namespace

QString WelcomeStartText(TKVESyncStage stage) { return Pick(Welcome(), stage, &WelcomeTexts::start); }
QString WelcomeProgressPrefix(TKVESyncStage stage) { return Pick(Welcome(), stage, &WelcomeTexts::progress); }
QString WelcomeEndText(TKVESyncStage stage) { return Pick(Welcome(), stage, &WelcomeTexts::end); }

// The photo upload is answered first because the list below does not let it through. Stages
// outside that list give a null string even where the welcome table has a text: kvessGetFiles, for
// example, is silent during logout.
QString LogoutStartText(TKVESyncStage stage) {
    if (stage == kvessPostPhotos) return QStringLiteral("Uploading Photos...\r\n");
    if (stage != kvessConnect && stage != kvessPostFiles && stage != kvessDisConnect && stage != kvessPostUploadActivities)
        return QString();
    return WelcomeStartText(stage);
}

QString LogoutProgressPrefix(TKVESyncStage stage) {
    if (stage == kvessPostPhotos) return QStringLiteral("Uploading Photos: \r\n");
    if (stage != kvessConnect && stage != kvessPostFiles && stage != kvessDisConnect && stage != kvessPostUploadActivities)
        return QString();
    return WelcomeProgressPrefix(stage);
}

// Here kvessPostPhotos is in the list, since its end line is taken from the welcome table
// unchanged.
QString LogoutEndText(TKVESyncStage stage) {
    if (stage != kvessConnect && stage != kvessPostFiles && stage != kvessPostPhotos && stage != kvessDisConnect &&
        stage != kvessPostUploadActivities)
        return QString();
    return WelcomeEndText(stage);
}

// Returns the raw format; the caller fills it with two arg calls, index first and count second.
QString SynchronizeStepFormat(TKVESyncStage stage) { return PickSync(stage, &SynchronizeTexts::step); }
QString SynchronizeStartText(TKVESyncStage stage) { return PickSync(stage, &SynchronizeTexts::start); }
QString SynchronizeFinishedText(TKVESyncStage stage) { return PickSync(stage, &SynchronizeTexts::finished); }
QString SynchronizeProgressText(TKVESyncStage stage) { return PickSync(stage, &SynchronizeTexts::progress); }

// Works on its own copy, so the caller's string is unchanged. "Stage connect: \r\nready" becomes
// "Stage connect: ready"; a lone "\n" would stay.
QString WithoutLineBreaks(QString text) { return text.remove(QStringLiteral("\r\n")); }

// With five items the result is two item lines and "- and 3 more, named in the sync log."; with
// exactly two there is no closing line.
QString NotStoredItems(const QStringList& notStored) {
    QStringList lines;
    for (int i = 0; i < notStored.size() && i < kShownNotStored; ++i) lines << QStringLiteral("- ") + notStored[i];
    if (notStored.size() > kShownNotStored)
        lines << QStringLiteral("- and %1 more, named in the sync log.").arg(notStored.size() - kShownNotStored);
    return lines.join(QLatin1Char('\n'));
}

// An empty list would read "0 items were not stored.", so the synchronisation screen asks for this
// text only after checking that the list has items.
QString NotStoredCount(const QStringList& notStored) {
    return notStored.size() == 1 ? QStringLiteral("One item was not stored.")
                                 : QStringLiteral("%1 items were not stored.").arg(notStored.size());
}

}  // namespace accountscreens
