/*
 * Runs the synchronisation screen: a frame builds the widgets and its controller drives one
 * background job at a time. A button picks a stage list, PrepareJob refuses or creates the job,
 * StartJob hands it the stages, and the job reports through StageStart, StageProgress and StageEnd
 * until Done or Cancelled. syncThread is set only while the controller is attached to a job, and
 * the stage callbacks do nothing without it. Done clears the object manager and reloads settings
 * and anchor, so file and settings pointers taken earlier must not be used after it. A watchdog
 * timer ends a cancel that gets no answer.
 */
#include "screens/account/SynchronizeScreen.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "app/MainViewController.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Font.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/account/AccountJob.h"
#include "screens/account/ScreenParts.h"
#include "screens/account/SyncStageTexts.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "documents/DynamicUIConfiguration.h"
#include "casefile/FileStates.h"

using namespace accountscreens;

namespace {

// Alpha comes first in these values, so the leading FF makes the colour opaque. Grey stands for no
// running job, both before the first run and after the last.
constexpr ui::TAlphaColor kIdleGrey = 0xFFA9A9A9;
constexpr ui::TAlphaColor kRunningGreen = 0xFF009900;
const QString kCancelledText =
    QStringLiteral("Sync cancelled. Nothing further was transferred, and the projects on this device were kept.");
const QString kCancellingText = QStringLiteral("Stopping the request that is running; nothing more is sent.");
// The heading of a synchronisation that did not store everything.
constexpr ui::TAlphaColor kNotStoredAmber = 0xFFA65400;

}  // namespace

// StoreProposalResults is only the initial value of a replaceable callable; ComputeAllResults
// tests it before each call, so it may also be empty.
TControllerSynchronize::TControllerSynchronize(TKOApplication& application, TSynchronize& view)
    : ComputeProposalResults(StoreProposalResults), application(application), view(view) {}

// A job still attached holds callbacks into this controller, so it is detached before the
// controller goes.
TControllerSynchronize::~TControllerSynchronize() {
    if (syncThread) {
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
}

// Wires the widgets, which the frame's constructor has already built. The handlers capture this,
// so they rely on the controller being alive when they fire.
void TControllerSynchronize::PrepareView() {
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);
    retryTimer = new ui::Timer(&view);
    retryTimer->SetEnabled(false);
    retryTimer->SetInterval(200);
    retryTimer->OnTimer = [this](rtl::TObject*) {
        retryTimer->SetEnabled(false);
        SyncAll();
    };
    // Stays off until CancelPressed arms it; Done, Cancelled and BeforeLeaveView switch it off
    // again.
    cancelWatchdog = new ui::Timer(&view);
    cancelWatchdog->SetEnabled(false);
    cancelWatchdog->SetInterval(kCancelWatchdogMs);
    cancelWatchdog->OnTimer = [this](rtl::TObject*) { WatchdogTick(); };
    view.btnCancel->OnClick = [this](rtl::TObject*) { CancelPressed(); };
    view.btnSyncAll->OnClick = [this](rtl::TObject*) { SyncAll(); };
    view.btnGetPhotos->OnClick = [this](rtl::TObject*) { GetPhotos(); };
    view.btnClose->OnClick = [this](rtl::TObject*) { CloseWindow(); };
    view.btnCopyLog->OnClick = [this](rtl::TObject*) { CopyLog(); };
    view.btnSyncFiles->OnClick = [this](rtl::TObject*) { SyncFilesOnly(); };
    view.btnUpdatePrograms->OnClick = [this](rtl::TObject*) { UpdatePrograms(); };
    view.effectStep->SetGlowColor(kIdleGrey);
    view.effectProgress->SetGlowColor(kIdleGrey);
    view.tcPages->SetActiveTab(view.tiConfirm);
    view.layButtons->SetEnabled(true);
    syncThread = nullptr;
    cancelRequested = false;
}

// Puts the screen back to its state before a sync, whatever the last visit left behind, such as
// the Cancel button that the cancel paths disable. The default captions are set before
// ReadFileConfigurations, which may replace them.
void TControllerSynchronize::BeforeEnterView() {
    if (IMainViewController* main = application.PresentationController().ControllerMain()) main->HideWaitMessage();
    cpToolHeaderSimple->Initialize();
    bShowSyncFilesButton = true;
    bShowSyncGetPhotosButton = true;
    view.glyphStep->SetColor(kIdleGrey);
    view.glyphProgress->SetColor(kIdleGrey);
    view.effectStep->SetGlowColor(kIdleGrey);
    view.effectProgress->SetGlowColor(kIdleGrey);
    view.tcPages->SetActiveTab(view.tiConfirm);
    for (TKelvaneButton* button : {view.btnSyncAll, view.btnCancel, view.btnGetPhotos, view.btnSyncFiles}) {
        button->SetEnabled(true);
        button->SetVisible(true);
    }
    view.btnUpdatePrograms->SetEnabled(false);
    view.btnUpdatePrograms->SetVisible(false);
    view.layButtons->SetEnabled(true);
    view.lblProgress->SetText(QStringLiteral("Backing up in-progress files"));

    bool anyFile = false;
    if (orm::TObjectManager* manager = application.ObjectManager()) {
        // The connection's mutex is held for the whole query, so that other code taking the same
        // lock cannot use the connection meanwhile. Take(1) is enough, as only the existence of a
        // file matters.
        auto lock = std::unique_lock<std::recursive_mutex>(manager->Connection().Mutex());
        anyFile = !manager->CreateCriteria<TIBF_File>().Take(1).ListObjects().empty();
    }
    if (!anyFile) {
        // Clearing the flag as well as hiding the button matters: ResetButtons sets the button
        // from this flag after a run. ReadFileConfigurations cannot set it again here, because it
        // has no file to loop over.
        bShowSyncGetPhotosButton = false;
        view.btnGetPhotos->SetEnabled(false);
        view.btnGetPhotos->SetVisible(false);
    }
    view.btnSyncFiles->SetText(QStringLiteral("Sync Files Only"));
    view.btnGetPhotos->SetText(QStringLiteral("Get Tavo Photos"));
    ReadFileConfigurations();
}

// Applies the UI configuration held in the files' states to the captions, the skip flags and the
// two show flags. Files without a state or a configuration are passed over and change nothing.
void TControllerSynchronize::ReadFileConfigurations() {
    orm::TObjectManager* manager = application.ObjectManager();
    if (!manager) return;
    auto lock = std::unique_lock<std::recursive_mutex>(manager->Connection().Mutex());
    for (rtl::TObject* object : manager->CreateCriteria<TIBF_File>().ListObjects()) {
        // The cast relies on the criteria being made for TIBF_File, so the list holds only that
        // type.
        auto* file = static_cast<TIBF_File*>(object);
        TKOFileState* state = GetFileState(file);
        if (!state) continue;
        const std::unique_ptr<JSONDynamicUIConfiguration> config =
            JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
        if (!config) continue;
        // An empty caption keeps the one already set, while the flags below are overwritten by
        // each file that has a configuration. If a first file names a caption and a second does
        // not, the caption stays but the second file's flags hold.
        if (!config->syncGetFilesButtonText.isEmpty()) view.btnSyncFiles->SetText(config->syncGetFilesButtonText);
        if (!config->syncGetPhotosButtonText.isEmpty()) view.btnGetPhotos->SetText(config->syncGetPhotosButtonText);
        bSkipGetPhotos = config->skipGetPhotos;
        bSkipGetUser = config->skipGetUser;
        bSkipGetDefinitions = config->skipGetDefinitions;
        bSkipGetValueListItems = config->skipGetValueListItems;
        bSkipGetAreaItems = config->skipGetAreaItems;
        bSkipGetPrograms = config->skipGetPrograms;
        bSkipGetFiles = config->skipGetFiles;
        bSkipGetSpecificFile = config->skipGetSpecificFile;
        bSkipUpdateAreaItems = config->skipUpdateAreaItems;
        bSkipUpdateValueLists = config->skipUpdateValueLists;
        bSkipPostFiles = config->skipPostFiles;
        bSkipPostCurrentFile = config->skipPostCurrentFile;
        bSkipPostPhotos = config->skipPostPhotos;
        bSkipPostCurrentFilePhotos = config->skipPostCurrentFilePhotos;
        bSkipPostDownloadActivities = config->skipPostDownloadActivities;
        bSkipPostUploadActivities = config->skipPostUploadActivities;
        bSkipGetMissingLogos = config->skipGetMissingLogos;
        bSkipUpdateUser = config->skipUpdateUser;
        bSkipSendEmail = config->skipSendEmail;
        // The two show flags are applied to their buttons by ResetButtons.
        bShowSyncGetPhotosButton = config->showSyncGetPhotosButton;
        bShowSyncFilesButton = config->showSyncFilesButton;
    }
}

// One to four are spelled out and larger counts use digits: 3 takes words[2], "three files", and 7
// gives "7 files". The test for zero or less also keeps the index from going negative.
QString TControllerSynchronize::DoneFilesSentence(int count) {
    static const char* const words[] = {"one file", "two files", "three files", "four files"};
    if (count <= 0) return QStringLiteral("There are no Done files to sync with Kelvane Energy Efficiency Cloud.");
    const QString rest = QStringLiteral(
        " marked as Done with Kelvane Energy Efficiency Cloud, and back up all other files that you are working on.");
    if (count <= 4) return QStringLiteral("You are about to sync ") + QLatin1String(words[count - 1]) + rest;
    return QStringLiteral("You are about to sync ") + QString::number(count) + QStringLiteral(" files") + rest;
}

// Gathers the anchor's files, stores their proposal results and fills the confirm page, all before
// the user can read the number of files concerned. The area item lookup is stopped if it is still
// running; AfterLeaveView has it updated again.
void TControllerSynchronize::AfterEnterView() {
    canLeave = true;
    application.StartupObject().CheckAnchorObject();
    view.memLog->Clear();
    if (IAreaItemLookup* lookup = application.AreaItemLookup(); lookup && lookup->IsThreadRunning()) lookup->TerminateThread();

    completedCases.clear();
    std::vector<TIBF_File*> files;
    if (TIBF_UserExtension* anchor = application.StartupObject().AnchorObject()) {
        for (TIBF_File* file : *anchor->TransferFiles()) files.push_back(file);
    }
    std::vector<TIBF_File*> others;
    // Splits the files while keeping their order within each group. With A and C done and B open,
    // completedCases ends as A, C, B.
    for (TIBF_File* file : files) (application.IsFileMarkedAsDone(file) ? completedCases : others).push_back(file);
    // The count has to be taken before the other files are appended, since the confirm sentence
    // speaks of Done files only: 2 in the case of A, C, B.
    numberOfClosedFiles = int(completedCases.size());
    completedCases.insert(completedCases.end(), others.begin(), others.end());

    // Results come first, so that RehashFiles runs on files whose new results are already stored.
    ComputeAllResults(files);
    application.RehashFiles();

    view.lblStep->SetText(QString());
    view.lblProgress->SetText(QString());
    view.glyphStep->SetVisible(false);
    view.glyphProgress->SetVisible(false);
    view.memConfirm->SetLines({DoneFilesSentence(numberOfClosedFiles),
                               QStringLiteral("After successful synchronization, all Done files will be removed from this "
                                              "device. The sync process will also download new files from Kelvane Energy "
                                              "Efficiency Cloud that were assigned to you."),
                               QStringLiteral("WARNING: Please ensure that your device does not enter into Sleep mode while "
                                              "the sync process is active, going into sleep or putting TAVO into the "
                                              "background will cause the sync to the cloud process to fail during "
                                              "transmission.")});
}

// A file that throws is logged and the loop goes on, so one bad file does not stop the others. The
// anchor is saved once at the end, and only if at least one call reported a stored result.
void TControllerSynchronize::ComputeAllResults(const std::vector<TIBF_File*>& files) {
    bool stored = false;
    for (TIBF_File* file : files) {
        try {
            // A file whose documents cannot be read keeps its previous results (logged).
            if (ComputeProposalResults && ComputeProposalResults(file)) stored = true;
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("ControllerSynchronize: the proposal results of file %1 could not be computed: %2")
                                     .arg(file->ID.ToString(), QString::fromUtf8(e.what())));
        }
    }
    if (stored) application.SaveAnchor();
}

// completedCases holds bare pointers, so it is emptied rather than kept for the next visit. The
// watchdog is stopped before the job is detached, otherwise its tick could call GoBack on a screen
// already left.
void TControllerSynchronize::BeforeLeaveView() {
    completedCases.clear();
    cancelWatchdog->SetEnabled(false);
    cancelRequested = false;
    if (syncThread) {
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
}

void TControllerSynchronize::AfterLeaveView() { application.UpdateAreaItemLookup(); }

// What is written here is more than display: Done stores the memo's text as the last sync log, and
// CopyLog copies it.
void TControllerSynchronize::Log(const QString& line) { AppendLine(view.memLog, line); }

// Returns true only with a new job in syncThread and the screen switched to its running state.
// Both refusals come before any button is touched, so after a false result the user can simply try
// again.
bool TControllerSynchronize::PrepareJob() {
    // syncThread alone is not enough: after WatchdogTick it is null although the detached worker
    // may still be running. HasActiveWorker covers that case.
    if (syncThread || TKVESyncThread::HasActiveWorker()) {
        Log(QStringLiteral("The previous sync is still finishing. Please wait a moment and try again."));
        return false;
    }
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) {
        Log(QStringLiteral("The settings could not be read; the sync cannot start."));
        return false;
    }
    // Only Cancel stays usable during a run, so no second job can be started from the buttons.
    for (TKelvaneButton* button : {view.btnSyncAll, view.btnGetPhotos, view.btnSyncFiles, view.btnUpdatePrograms}) {
        button->SetEnabled(false);
        button->SetVisible(false);
    }
    view.btnCancel->SetEnabled(true);
    view.btnCancel->SetVisible(true);
    canLeave = false;
    cancelRequested = false;
    Log(QStringLiteral("User: ") + settings->Username());
    Log(QStringLiteral("URL: ") + settings->PortalURL());
    Log(QStringLiteral("Date: ") + DeviceNow());
    syncThread = NewAccountJob(*settings, &application, this, &TControllerSynchronize::StageStart,
                               &TControllerSynchronize::StageProgress, &TControllerSynchronize::StageEnd, &TControllerSynchronize::Done);
    // A cancelled job reports here instead of to Done, and the two paths differ in who frees the
    // job.
    syncThread->OnCancelled = [this](rtl::TObject*) { Cancelled(); };
    syncThread->SetDaysAfterToday(settings->SiteAssessmentDaysFromNow().ValueOrDefault(0));
    // The hook sees the job fully wired but before it has stages or has started, so it can still
    // adjust it.
    if (OnJobCreated) OnJobCreated(*syncThread);
    return true;
}

// Call only after PrepareJob returned true, as syncThread is used unchecked. The stages must be
// set before Execute starts the job.
void TControllerSynchronize::StartJob(const std::vector<TKVESyncStage>& stages) {
    syncThread->SetStages(stages);
    syncThread->Execute();
    SetGlyphsRunning(true);
}

// Makes both glyphs visible in either case: AfterEnterView hides them, the first run shows them,
// and they stay on screen in grey once the job has ended.
void TControllerSynchronize::SetGlyphsRunning(bool on) {
    view.glyphStep->SetVisible(true);
    view.glyphProgress->SetVisible(true);
    for (ui::InnerGlowEffect* effect : {view.effectStep, view.effectProgress}) {
        effect->SetGlowColor(on ? kRunningGreen : kIdleGrey);
        effect->SetOpacity(1);
    }
    if (on) {
        view.animationStep->Start();
        view.animationProgress->Start();
    } else {
        view.animationStep->Stop();
        view.animationProgress->Stop();
    }
}

// Local photos, files and activities are sent before new files are fetched. Connecting and
// disconnecting cannot be skipped: with no skip flag set the list has 13 stages, and with only
// bSkipGetUser and bSkipUpdateUser set it has 11.
std::vector<TKVESyncStage> TControllerSynchronize::SyncAllStages() const {
    std::vector<TKVESyncStage> stages{kvessConnect};
    const auto add = [&stages](bool skip, TKVESyncStage stage) {
        if (!skip) stages.push_back(stage);
    };
    add(bSkipGetUser, kvessGetUser);
    add(bSkipPostPhotos, kvessPostPhotos);
    add(bSkipPostFiles, kvessPostFiles);
    add(bSkipPostUploadActivities, kvessPostUploadActivities);
    add(bSkipGetDefinitions, kvessGetDefinitions);
    add(bSkipGetPrograms, kvessGetPrograms);
    add(bSkipGetFiles, kvessGetFiles);
    add(bSkipPostDownloadActivities, kvessPostDownloadActivities);
    add(bSkipUpdateAreaItems, kvessUpdateAreaItems);
    add(bSkipGetMissingLogos, kvessGetLogos);
    add(bSkipUpdateUser, kvessUpdateUser);
    stages.push_back(kvessDisConnect);
    return stages;
}

// This list is fixed and ignores the skip flags, which apply to Sync All only. It keeps the same
// order of sending first and fetching afterwards.
std::vector<TKVESyncStage> TControllerSynchronize::SyncFilesOnlyStages() {
    return {kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities, kvessGetFiles,
            kvessPostDownloadActivities, kvessDisConnect};
}

// Photos taken on this device are sent before others are fetched.
std::vector<TKVESyncStage> TControllerSynchronize::GetPhotosStages() {
    return {kvessConnect, kvessPostPhotos, kvessGetPhotos, kvessDisConnect};
}

std::vector<TKVESyncStage> TControllerSynchronize::UpdateProgramsStages() {
    return {kvessConnect, kvessGetPrograms, kvessGetLogos, kvessDisConnect};
}

void TControllerSynchronize::SyncAll() {
    if (PrepareJob()) StartJob(SyncAllStages());
}

void TControllerSynchronize::SyncFilesOnly() {
    if (PrepareJob()) StartJob(SyncFilesOnlyStages());
}

void TControllerSynchronize::GetPhotos() {
    if (PrepareJob()) StartJob(GetPhotosStages());
}

void TControllerSynchronize::UpdatePrograms() {
    if (PrepareJob()) StartJob(UpdateProgramsStages());
}

// Updates both labels and then logs what they show. A null text leaves its label alone, so the log
// line always matches the screen. The guard drops a callback that arrives after the job was
// detached.
void TControllerSynchronize::StageStart(TKVESyncStage current) {
    if (!syncThread) return;
    const QString step = SynchronizeStepFormat(current);
    // The first arg fills %1 and the second %2: index 3 of 13 ends in "Step (3 of 13)".
    if (!step.isNull()) view.lblStep->SetText(step.arg(syncThread->CurrentStageIndex()).arg(syncThread->StagesCount()));
    const QString start = SynchronizeStartText(current);
    // The table text supplies the closing bracket, giving "[", the time and then "] Getting
    // Files...".
    if (!start.isNull()) view.lblProgress->SetText(QStringLiteral("[") + StampNow() + start);
    // The step label's text keeps its line break: the log shows an empty line before it.
    Log(view.lblStep->GetText());
    Log(WithoutLineBreaks(view.lblProgress->GetText()));
}

void TControllerSynchronize::StageEnd(TKVESyncStage current, bool succeeded) {
    if (!syncThread) return;
    if (succeeded) {
        const QString finished = SynchronizeFinishedText(current);
        // A stage that breaks off because of a cancel is not reported as a failure; only without a
        // cancel request is the job's errorString shown.
        if (!finished.isNull()) view.lblProgress->SetText(QStringLiteral("[") + StampNow() + finished);
    } else if (cancelRequested) {
        view.lblProgress->SetText(QStringLiteral("Cancelling the sync..."));
    } else {
        view.lblProgress->SetText(QStringLiteral("Failed: ") + syncThread->errorString);
    }
    Log(WithoutLineBreaks(view.lblProgress->GetText()));
}

// On the label the message stands on a line of its own, because the prefix ends with a line break;
// the log joins both into one line.
void TControllerSynchronize::StageProgress(TKVESyncStage current, const QString& message) {
    if (!syncThread) return;
    const QString text = SynchronizeProgressText(current);
    // The connect prefix has no closing bracket, so it is shown without "[" and the time.
    if (current == kvessConnect) view.lblProgress->SetText(text + message);
    else if (!text.isNull()) view.lblProgress->SetText(QStringLiteral("[") + StampNow() + text + message);
    Log(WithoutLineBreaks(view.lblProgress->GetText()));
}

// Takes over from the job once it has ended, completed or not. Outcome, error and notStored are
// copied at the start, and the job is not read again before it is deleted at the end.
void TControllerSynchronize::Done(TKVESyncThread* job) {
    lastOutcome = job->Outcome();
    const QString error = job->errorString;
    const QStringList notStored = job->notStored;
    // A job can still end here after Cancel was pressed; without this the watchdog would fire
    // later and leave the result page.
    cancelWatchdog->SetEnabled(false);
    SetGlyphsRunning(false);

    // The job's store changes are read anew: nothing the application hands out is kept
    // across the clearing, which frees every object the object manager held.
    TStartupObject& startup = application.StartupObject();
    application.ResetAccountObjects();
    if (TLocalDatabase* database = application.Database()) database->ClearObjectManager();
    // Settings and anchor are fetched again only after the clearing, since the earlier instances
    // were freed with the object manager.
    startup.ReloadSettings();
    startup.CheckAnchorObject();
    // The user stays: the programs' caches are read again at once, from the programs
    // the job may have brought.
    application.LoadProgramCaches();
    completedCases.clear();  // the files went with the object manager's instances

    const bool completed = lastOutcome == TKVEJobOutcome::Completed;
    if (!completed)
        Log(QStringLiteral("Sync failed: ") + (error.isEmpty() ? QStringLiteral("not every step finished.") : error));
    // What was not stored ends the log too, where the user reads on from.
    if (!notStored.isEmpty()) {
        Log(NotStoredCount(notStored));
        for (const QString& line : notStored) Log(QStringLiteral("Not stored: ") + line);
    }
    // The settings are asked for anew, not reused from before the clearing. The log is stored at
    // this point because the failure and not-stored lines above must already be in it.
    if (TKOSettings* settings = startup.Settings()) {
        settings->SetLastSync(rtl::Now());
        settings->SetLastSyncLog(view.memLog->GetText());
        if (orm::TObjectManager* manager = application.ObjectManager()) {
            manager->SaveOrUpdate(settings);
            manager->Flush();
        }
    }
    // ResetButtons also switches to the confirm page, so the complete page has to be activated
    // after it.
    ResetButtons();
    ShowOutcome(completed, notStored);
    view.tcPages->SetActiveTab(view.tiComplete);
    canLeave = true;
    // On this path the controller frees the job; on the cancelled path the job frees itself.
    delete job;
    syncThread = nullptr;
}

// The complete page: "Sync Complete" in green only when everything was stored; else
// what was not, which one, why and what to do, above "Close This Window", and the
// progress line beside the last step says so too.
void TControllerSynchronize::ShowOutcome(bool completed, const QStringList& notStored) {
    // A failed job can have unstored items too: the heading then says "Sync Failed" and the list
    // is still shown below it.
    const bool everything = notStored.isEmpty();
    if (!completed) {
        view.lblComplete->SetText(QStringLiteral("Sync Failed"));
        view.lblComplete->SetColor(0xFFBF4343);
    } else if (everything) {
        view.lblComplete->SetText(QStringLiteral("Sync Complete"));
        view.lblComplete->SetColor(0xFF1F5E1D);
    } else {
        view.lblComplete->SetText(QStringLiteral("Sync Complete, but not everything was stored"));
        view.lblComplete->SetColor(kNotStoredAmber);
    }
    view.lblNotStored->SetVisible(!everything);
    view.lblNotStored->SetText(everything ? QString() : NotStoredCount(notStored) + QLatin1Char('\n') + NotStoredItems(notStored));
    // Makes room for the list, which takes 46 to 186 on the page. The heading, 40 high, moves up
    // to end at 44, and the button, 52 high, moves down to take 192 to 244 of the page's 250.
    view.lblComplete->SetPosition({0, everything ? 40.0f : 4.0f});
    view.btnClose->SetPosition({view.btnClose->Position().x, everything ? 110.0f : 192.0f});
    if (!everything) view.lblProgress->SetText(NotStoredCount(notStored) + QStringLiteral(" See above and the end of the log."));
}

// Returns to the confirm page with the optional buttons as the show flags say. Cancel is switched
// on here, so callers about to leave the screen disable it afterwards.
void TControllerSynchronize::ResetButtons() {
    view.tcPages->SetActiveTab(view.tiConfirm);
    for (TKelvaneButton* button : {view.btnSyncAll, view.btnCancel}) {
        button->SetEnabled(true);
        button->SetVisible(true);
    }
    view.btnGetPhotos->SetEnabled(bShowSyncGetPhotosButton);
    view.btnGetPhotos->SetVisible(bShowSyncGetPhotosButton);
    view.btnSyncFiles->SetEnabled(bShowSyncFilesButton);
    view.btnSyncFiles->SetVisible(bShowSyncFilesButton);
    view.btnUpdatePrograms->SetEnabled(false);
    view.btnUpdatePrograms->SetVisible(false);
    view.layButtons->SetEnabled(true);
}

// Has two meanings: with no job it leaves the screen, with a job it asks the job to stop and
// waits. The wait ends through Cancelled, Done or the watchdog, whichever comes first.
void TControllerSynchronize::CancelPressed() {
    if (!syncThread) {
        canLeave = true;
        ResetButtons();
        view.btnCancel->SetEnabled(false);
        GoBack();
        return;
    }
    if (cancelRequested) return;
    // Set before Abandon, so that a stage ending because of it is shown as cancelling, not as
    // failed. It also makes a second press do nothing.
    cancelRequested = true;
    for (TKelvaneButton* button : {view.btnSyncAll, view.btnGetPhotos, view.btnSyncFiles, view.btnUpdatePrograms, view.btnCancel})
        button->SetEnabled(false);
    view.lblStep->SetText(QStringLiteral("\r\nCancelling the sync..."));
    view.lblProgress->SetText(kCancellingText);
    Log(QStringLiteral("Cancelling the sync... ") + kCancellingText);
    // The request in flight is given up at once and nothing more is sent: the job
    // does not wait for the server's answer or for the request's time-out.
    syncThread->Abandon();
    // Switched off and on again so that the waiting time counts from this press.
    cancelWatchdog->SetEnabled(false);
    cancelWatchdog->SetEnabled(true);
}

// Runs when the job confirms the cancel. Unlike Done it neither reloads the stored objects nor
// writes the last sync log.
void TControllerSynchronize::Cancelled() {
    lastOutcome = TKVEJobOutcome::Cancelled;
    cancelWatchdog->SetEnabled(false);
    // Must be cleared before the screen is left, otherwise BeforeLeaveView would dispose of a job
    // that is already freeing itself.
    syncThread = nullptr;  // the job frees itself
    cancelRequested = false;
    canLeave = true;
    SetGlyphsRunning(false);
    view.lblStep->SetText(QStringLiteral("\r\n") + kCancelledText);
    view.lblProgress->SetText(QString());
    Log(kCancelledText);
    ResetButtons();
    view.btnCancel->SetEnabled(false);
    // Going back is queued so that it happens after the job's callback has returned. The
    // controller may be gone by then; the weak token no longer locks in that case and the captured
    // this is not used.
    std::weak_ptr<int> token = alive;
    rtl::MainThread::ForceQueue([this, token] {
        if (token.lock()) GoBack();
    });
}

// The last resort when an abandoned job has not reported within kCancelWatchdogMs. It switches
// itself off so that it acts once, lets go of the job and leaves the screen. A new sync stays
// refused while the worker is active, as PrepareJob asks for it.
void TControllerSynchronize::WatchdogTick() {
    cancelWatchdog->SetEnabled(false);
    if (syncThread) {
        LogMessage(ltInfo, QStringLiteral("ControllerSynchronize: the sync worker did not stop within ") +
                               QString::number(kCancelWatchdogMs) +
                               QStringLiteral("ms, leaving it to finish in the background"));
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
    cancelRequested = false;
    canLeave = true;
    SetGlyphsRunning(false);
    view.lblStep->SetText(QStringLiteral("\r\n") + kCancelledText);
    view.lblProgress->SetText(QString());
    Log(QStringLiteral("Sync cancelled. The last request to the cloud has not come back yet and will finish in the "
                       "background. Please wait a few seconds before starting another sync."));
    ResetButtons();
    view.btnCancel->SetEnabled(false);
    GoBack();
}

void TControllerSynchronize::GoBack() {
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

// Action of the button on the complete page, which only Done brings up. Done has reloaded the
// stored objects since AfterEnterView's rehash, so the files are hashed again before leaving.
void TControllerSynchronize::CloseWindow() {
    application.RehashFiles();
    GoBack();
}

void TControllerSynchronize::CopyLog() {
    // Where the platform offers no clipboard service the button does nothing.
    if (ui::IClipboardService* clipboard = ui::Clipboard::Service()) clipboard->SetText(view.memLog->GetText());
}

// ---- frame ------------------------------------------------------------------------------

namespace {

// The letter "C" is drawn from the icon font and so appears as a symbol; with the normal font
// family the user would see the letter itself.
ui::Text* StepGlyph(ui::Component* owner, ui::Control* parent, const QString& name, float y) {
    ui::Text* glyph = MakeText(owner, parent, name, 20, y, 56, 56, 48, kIdleGrey, QStringLiteral("C"), ui::TextAlign::Center);
    glyph->SetFontFamily(ui::IconFontFamily());
    return glyph;
}

// The gold is only a starting value: PrepareView sets the glow to grey, and SetGlyphsRunning
// switches it between green and grey.
ui::InnerGlowEffect* GoldGlow(ui::Component* owner, ui::Control* glyph) {
    auto* effect = new ui::InnerGlowEffect(owner);
    effect->SetGlowColor(0xFFFFD700);
    effect->SetParent(glyph);
    return effect;
}

}  // namespace

// Builds the widgets from top to bottom inside a white panel 720 wide and 912 high. The content is
// 680 wide, leaving a margin of 20 on both sides.
TSynchronize::TSynchronize(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("Synchronize"));
    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetParent(this);

    auto* area = new ui::Rectangle(this);
    area->SetAlign(ui::AlignLayout::Client);
    area->SetFillColor(0xFF3C3C3C);
    area->SetStrokeKind(ui::BrushKind::None);
    area->SetParent(this);

    rectPanel = new ui::Rectangle(this);
    rectPanel->SetName(QStringLiteral("rectPanel"));
    rectPanel->SetBounds(24, 20, 720, 912);
    rectPanel->SetFillColor(0xFFFFFFFF);
    rectPanel->SetStrokeKind(ui::BrushKind::None);
    rectPanel->SetXRadius(8);
    rectPanel->SetYRadius(8);
    rectPanel->SetParent(area);

    layButtons = new ui::Rectangle(this);
    layButtons->SetName(QStringLiteral("layButtons"));
    layButtons->SetBounds(20, 20, 680, 120);
    layButtons->SetFillKind(ui::BrushKind::None);
    layButtons->SetStrokeKind(ui::BrushKind::None);
    layButtons->SetParent(rectPanel);
    // Both rows fill the 680 of the button area: 200, a gap of 12 and 468 in the first, three
    // buttons of 220 with gaps of 10 in the second.
    btnCancel = MakeButton(this, layButtons, QStringLiteral("btnCancel"), 0, 0, 200, 52, QStringLiteral("Cancel"), 0xFFBF4343);
    btnSyncAll = MakeButton(this, layButtons, QStringLiteral("btnSyncAll"), 212, 0, 468, 52, QStringLiteral("Sync All"), 0xFF287D25);
    btnGetPhotos = MakeButton(this, layButtons, QStringLiteral("btnGetPhotos"), 0, 64, 220, 48,
                              QStringLiteral("Get Tavo Photos"), 0xFF287D25);
    btnUpdatePrograms = MakeButton(this, layButtons, QStringLiteral("btnUpdatePrograms"), 230, 64, 220, 48,
                                   QStringLiteral("Update Programs"), 0xFF287D25);
    btnUpdatePrograms->SetEnabled(false);
    btnUpdatePrograms->SetVisible(false);
    btnSyncFiles = MakeButton(this, layButtons, QStringLiteral("btnSyncFiles"), 460, 64, 220, 48,
                              QStringLiteral("Sync Files Only"), 0xFF287D25);

    tcPages = new ui::TabControl(this);
    tcPages->SetName(QStringLiteral("tcPages"));
    tcPages->SetBounds(20, 150, 680, 250);
    // Without tab headers the user cannot change pages; the controller does it through
    // SetActiveTab.
    tcPages->SetTabPosition(ui::TabPosition::None);
    tcPages->SetParent(rectPanel);
    tiConfirm = tcPages->Add(QStringLiteral("Confirm"));
    tiComplete = tcPages->Add(QStringLiteral("Complete"));
    memConfirm = MakeMemo(this, tiConfirm, QStringLiteral("memConfirm"), 0, 0, 680, 250, 16);
    memConfirm->SetAlign(ui::AlignLayout::Client);
    lblComplete = MakeText(this, tiComplete, QStringLiteral("lblComplete"), 0, 40, 680, 40, 18, 0xFF1F5E1D,
                           QStringLiteral("Sync Complete"), ui::TextAlign::Center);
    // Lies over the default places of the heading and the close button, so it stays hidden until
    // ShowOutcome shows it and moves those two apart.
    lblNotStored = MakeText(this, tiComplete, QStringLiteral("lblNotStored"), 0, 46, 680, 140, 14, 0xFF7A3E00, QString());
    lblNotStored->SetVertTextAlign(ui::TextAlign::Leading);
    lblNotStored->SetVisible(false);
    btnClose = MakeButton(this, tiComplete, QStringLiteral("btnClose"), 190, 110, 300, 52, QStringLiteral("Close This Window"),
                          0xFF287D25);

    // Each glyph is 56 high and its label 64, starting 4 above it, so their centres line up: here
    // both are at 440. The second row repeats this 68 further down.
    glyphStep = StepGlyph(this, rectPanel, QStringLiteral("glyphStep"), 412);
    effectStep = GoldGlow(this, glyphStep);
    animationStep = PulseOpacity(this, glyphStep);
    lblStep = MakeText(this, rectPanel, QStringLiteral("lblStep"), 86, 408, 614, 64, 16, 0xFF222222,
                       QStringLiteral("downloading"));
    glyphProgress = StepGlyph(this, rectPanel, QStringLiteral("glyphProgress"), 480);
    effectProgress = GoldGlow(this, glyphProgress);
    animationProgress = PulseOpacity(this, glyphProgress);
    lblProgress = MakeText(this, rectPanel, QStringLiteral("lblProgress"), 86, 476, 614, 64, 16, 0xFF222222,
                           QStringLiteral("in progress"));
    memLog = MakeMemo(this, rectPanel, QStringLiteral("memLog"), 20, 548, 680, 290, 13);
    btnCopyLog = MakeButton(this, rectPanel, QStringLiteral("btnCopyLog"), 20, 850, 680, 44,
                            QStringLiteral("Copy sync log to clipboard"), 0xFF555555);
    lblBuildNumber = MakeText(this, area, QStringLiteral("lblBuildNumber"), 468, 940, 280, 24, 12, 0xFFDDDDDD, GetBuildText(),
                              ui::TextAlign::Trailing);

    // Created last, because the controller gets a reference to this frame and PrepareView expects
    // the widgets above to exist.
    controller = std::make_unique<TControllerSynchronize>(application, *this);
}

TSynchronize::~TSynchronize() = default;

// A frame made by this factory brings its own controller, so job state is not shared between two
// frames.
TScreenFactory SynchronizeScreen(TKOApplication& application) {
    return FrameFactory<TSynchronize>(application);
}
