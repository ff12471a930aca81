/*
 * Signs a device in and runs the first synchronisation, then leads to the Home screen. Entering
 * the screen fills the inputs from the settings; with accepted credentials the job starts by
 * itself, otherwise FinalizeAccountSetup checks and stores the inputs and starts it. The job
 * reports through the stage handlers, which write to the second step row and the log, and ends in
 * Done, which judges success by the stored sync state. From there a short timer or "Continue"
 * calls MoveOn, or the inputs open again for another try. The syncThread pointer marks a running
 * job: the stage handlers ignore calls once it is null.
 */
#include "screens/account/WelcomeScreen.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Timer.h"
#include "screens/account/AccountJob.h"
#include "screens/account/ScreenParts.h"
#include "screens/account/SyncStageTexts.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "casefile/FileStates.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace accountscreens;

namespace {

// Colours are alpha first: an opaque grey for a waiting step, an opaque green for a running one.
constexpr ui::TAlphaColor kPendingGlow = 0xFFCCCCCC;
constexpr ui::TAlphaColor kActiveGlow = 0xFF009900;
// The second step row's least height; a longer text makes it (and the panel) taller.
constexpr float kStep2MinHeight = 64;
// Where the log starts below the progress panel, and the least gap between them.
constexpr float kLogTop = 624;
constexpr float kPanelGap = 13;
// How long closing the program waits for a cancelled job before leaving it to the
// program's end, which waits for it in any case.
constexpr int kClosingWaitMs = 60000;

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1") || host == QLatin1String("[::1]")) return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    // The count check comes before the loop, so a host name that merely starts with "127." cannot
    // pass as an address unless it has four numeric parts.
    if (parts.size() != 4 || parts.first() != QLatin1String("127")) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255) return false;
    }
    return true;
}

// Saves the settings row and flushes at once, so that another reader of the database sees the
// values. Without a settings row or an object manager it does nothing and tells the caller
// nothing.
void SaveSettingsAndFlush(TKOApplication& application) {
    TKOSettings* settings = application.StartupObject().Settings();
    orm::TObjectManager* manager = application.ObjectManager();
    if (!settings || !manager) return;
    manager->SaveOrUpdate(settings);
    manager->Flush();
}

}  // namespace

// ---- controller -------------------------------------------------------------------------

TControllerWelcome::TControllerWelcome(TKOApplication& application, TWelcome& view) : application(application), view(view) {}

// A job still held here is cancelled with a waiting time of zero. After ProgramClosing the pointer
// is already null and nothing is left to do.
TControllerWelcome::~TControllerWelcome() {
    if (syncThread) {
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
}

// Ends what could still act on the screen while the program shuts down. The closing flag is set
// first, because StartInitialSync tests it and then refuses to create a job.
void TControllerWelcome::ProgramClosing() {
    closing = true;
    // The timer exists only after PrepareView, and closing may come before that.
    if (delayTimer) delayTimer->SetEnabled(false);
    // The progress pulses run while a job runs; no job ends them once the program closes.
    view.animationStep1->Stop();
    view.animationStep2->Stop();
    if (!syncThread) return;
    TKVESyncThread* job = syncThread;
    // Cleared before the wait below: a stage handler called in the meantime finds no job and
    // returns without touching the labels.
    syncThread = nullptr;
    LogMessage(ltInfo, QStringLiteral("TControllerWelcome: the program ends, the running synchronisation is cancelled"));
    // Its request in flight is given up: the program does not wait for the server.
    job->Abandon();
    job->CancelAndDispose(kClosingWaitMs);
}

QString TControllerWelcome::CheckServiceURL(const QString& url) {
    // Strict mode rejects malformed input instead of repairing it, so the text that is checked is
    // the text that gets stored.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const bool valid = parsed.isValid() && !parsed.host().isEmpty();
    if (valid && scheme == QLatin1String("https")) return QString();
    if (valid && scheme == QLatin1String("http") && IsLoopbackHost(parsed.host())) return QString();
    return QStringLiteral("The Service URL must be a secure address starting with https:// "
                          "(http:// only for a server on this device).");
}

// Must run before BeforeEnterView, which uses the timer and the header controller created here
// without a null check.
void TControllerWelcome::PrepareView() {
    enablePerformanceTest = false;
    view.memPerformance->SetVisible(false);
    view.btnContinue->SetVisible(enablePerformanceTest);
    view.btnContinue->OnClick = [this](rtl::TObject*) { MoveOn(); };
    view.btnCopyToClipboard->OnClick = [this](rtl::TObject*) { CopyLog(); };
    view.btnFinalizeAccountSetup->OnClick = [this](rtl::TObject*) { FinalizeAccountSetup(); };
    delayTimer = new ui::Timer(&view);
    delayTimer->SetEnabled(false);
    // The timer starts switched off; Done enables it so that "Done..." can be read for half a
    // second before the screen changes.
    delayTimer->SetInterval(500);
    delayTimer->OnTimer = [this](rtl::TObject*) { MoveOn(); };
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);
}

// Brings the screen back to its resting state on each visit: no pending move to Home, grey glows,
// an empty log, open inputs and the stored account values. Text typed on an earlier visit but not
// stored is overwritten here.
void TControllerWelcome::BeforeEnterView() {
    delayTimer->SetEnabled(false);
    cpToolHeaderSimple->Initialize();
    SetGlowPending();
    canLeave = true;
    // Each visit's log is its own: the stored log then holds only its synchronisation.
    view.memStatus->Clear();
    TKOSettings* settings = application.StartupObject().Settings();
    view.edtUsername->SetText(settings ? settings->Username() : QString());
    view.lblCompany->SetText(settings ? settings->Company() : QString());
    view.ToolHeaderSimple1->lblUserName->SetText(settings ? settings->Username() : QString());
    view.edtPassword->SetText(settings ? settings->Password() : QString());
    view.edtURL->SetText(settings ? settings->PortalURL() : QString());
    SetInputsEnabled(true);
    // A new visit may tell again that the password is not kept; within one visit the message comes
    // once.
    toldPasswordNotKept = false;
}

void TControllerWelcome::AfterEnterView() {
    // The lookup's thread is ended before a job can start; Done has the application update the
    // lookup once the first synchronisation stands.
    if (IAreaItemLookup* lookup = application.AreaItemLookup()) lookup->TerminateThread();
    TKOSettings* settings = application.StartupObject().Settings();
    // Without a password (not kept from the last start) the user types it first.
    if (settings && settings->IsUserAndPasswordCorrect() && !settings->Password().isEmpty()) {
        StartInitialSync();
    } else {
        view.rectProgressPanel->SetVisible(false);
    }
}

void TControllerWelcome::BeforeLeaveView() { StoreLeave(false); }

// Stores the typed user name and password on leaving. The URL is left out on purpose of this path:
// it reaches the settings through FinalizeAccountSetup, after CheckServiceURL has accepted it. The
// result is true even without a settings row, so leaving is not held up.
bool TControllerWelcome::StoreLeave(bool quitting) {
    (void)quitting;
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return true;
    settings->SetPassword(view.edtPassword->GetText());
    settings->SetUsername(view.edtUsername->GetText());
    SaveSettingsAndFlush(application);
    return true;
}

void TControllerWelcome::SetInputsEnabled(bool on) {
    view.btnFinalizeAccountSetup->SetEnabled(on);
    view.edtUsername->SetEnabled(on);
    view.edtPassword->SetEnabled(on);
    view.edtURL->SetEnabled(on);
}

// Puts all four rows back to the grey glow and stops the two pulses. Only the first two rows have
// an animation; rows three and four merely glow.
void TControllerWelcome::SetGlowPending() {
    for (ui::GlowEffect* effect : {view.effectStep1, view.effectStep2, view.effectStep3, view.effectStep4}) {
        effect->SetGlowColor(kPendingGlow);
        effect->SetSoftness(9);
        effect->SetEnabled(true);
    }
    view.animationStep1->Stop();
    view.animationStep2->Stop();
}

void TControllerWelcome::SetGlowActive() {
    for (ui::GlowEffect* effect : {view.effectStep1, view.effectStep2}) {
        // SetGlowPending sets neither opacity nor start, so a pulse stopped halfway is brought
        // back to full strength here before it runs again.
        effect->SetGlowColor(kActiveGlow);
        effect->SetOpacity(1);
    }
    view.animationStep1->Start();
    view.animationStep2->Start();
}

// Checks the inputs, stores them and starts the job. The problems are collected instead of
// returning at the first: with an empty user name and an empty URL the user sees both messages,
// and nothing is stored.
void TControllerWelcome::FinalizeAccountSetup() {
    // The second test also covers a worker that this screen no longer holds, such as a cancelled
    // one that has not ended yet.
    if (syncThread || TKVESyncThread::HasActiveWorker()) return;  // one job at a time
    const QString password = view.edtPassword->GetText();
    const QString user = view.edtUsername->GetText();
    const QString url = view.edtURL->GetText();
    bool complete = true;
    if (password.isEmpty() || user.isEmpty()) {
        ui::Dialogs::ShowMessage(QStringLiteral("Password or Username is missing!"));
        complete = false;
    }
    if (url.isEmpty()) {
        ui::Dialogs::ShowMessage(QStringLiteral("Service URL is missing! Contact support!"));
        complete = false;
    } else if (const QString refusal = CheckServiceURL(url); !refusal.isEmpty()) {
        ui::Dialogs::ShowMessage(refusal);
        complete = false;
    }
    if (!complete) return;

    // The inputs were read into locals above, and the settings pointer is fetched only after the
    // reload. The values therefore go into the object that the reload left in place and are not
    // overwritten by it.
    application.StartupObject().ReloadSettings();
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) {
        ui::Dialogs::ShowMessage(QStringLiteral("The settings could not be read; the account cannot be set up."));
        return;
    }
    settings->SetPassword(password);
    settings->SetPortalURL(url);
    settings->SetUsername(user);
    // Asked after SetPassword, so that the answer concerns the password just entered. A password
    // that cannot be kept does not stop the setup; the user is only told.
    const QString notKept = PasswordNotKeptMessage(settings->PasswordKeeping());
    if (!notKept.isEmpty() && !toldPasswordNotKept) {
        // Told once per sign-in, not at each attempt.
        toldPasswordNotKept = true;
        ui::Dialogs::ShowMessage(notKept);
    }
    // Stored before the job runs: the job's worker reads the settings row afresh.
    SaveSettingsAndFlush(application);
    view.ToolHeaderSimple1->lblUserName->SetText(user);
    SetInputsEnabled(false);
    StartInitialSync();
}

// An empty result means the password is kept. Refused leaves the switch and shares the final
// return with any value outside the enumeration; without a default label a compiler can warn when
// a new value is not handled.
QString TControllerWelcome::PasswordNotKeptMessage(device::SecretKeeping keeping) {
    switch (keeping) {
    case device::SecretKeeping::Kept: return QString();
    case device::SecretKeeping::NoService: return QString::fromLatin1(kPasswordNotKeptMessage);
    case device::SecretKeeping::NoCollection: return QString::fromLatin1(kNoLoginCollectionMessage);
    case device::SecretKeeping::Locked: return QString::fromLatin1(kKeyringLockedMessage);
    case device::SecretKeeping::Refused: break;
    }
    return QString::fromLatin1(kKeyringRefusedMessage);
}

// Lists the stages still needed, between connecting and disconnecting, so a new attempt skips what
// an earlier one finished. If only the files are missing, the list is Connect, GetFiles,
// PostDownloadActivities, DisConnect. Without a sync state everything is fetched. The order of the
// pushes is the order of the list.
std::vector<TKVESyncStage> TControllerWelcome::InitialStages() const {
    std::vector<TKVESyncStage> stages{kvessConnect};
    TKOSettings* settings = application.StartupObject().Settings();
    TKOSyncState* state = settings ? settings->SyncState() : nullptr;
    // A flag without a value counts as not done, so its stage is run.
    const auto isTrue = [](const rtl::Nullable<bool>& flag) { return flag.HasValue() && flag.Value(); };
    if (!state || !isTrue(state->IsUserLoaded())) stages.push_back(kvessGetUser);
    if (!state || !state->IsClassMappingsLoaded()) stages.push_back(kvessGetDefinitions);
    if (!state || !state->IsProgramsDownloaded()) stages.push_back(kvessGetPrograms);
    if (!state || !state->IsAreaItemsDownloaded()) stages.push_back(kvessGetAreaItems);
    // The download activities are posted only together with a download of the files, hence the
    // shared condition.
    if (!state || !state->IsFilesDownloaded()) {
        stages.push_back(kvessGetFiles);
        stages.push_back(kvessPostDownloadActivities);
    }
    if (!state || !isTrue(state->IsLogosDownloaded())) stages.push_back(kvessGetLogos);
    stages.push_back(kvessDisConnect);
    return stages;
}

// Creates, configures and runs the job from the stored settings, not from the input fields, so its
// callers must have saved them first. From here on the screen cannot be left until MoveOn, except
// when the settings cannot be read.
void TControllerWelcome::StartInitialSync() {
    if (closing) return;  // nothing starts once the program ends
    canLeave = false;
    SetInputsEnabled(false);
    TStartupObject& startup = application.StartupObject();
    startup.CheckAnchorObject();
    startup.ReloadSettings();
    TKOSettings* settings = startup.Settings();
    // Undoes the two locks set above, or the user would be stuck on a screen with no job and no
    // usable inputs.
    if (!settings) {
        canLeave = true;
        SetInputsEnabled(true);
        ui::Dialogs::ShowMessage(QStringLiteral("The settings could not be read; the account cannot be set up."));
        return;
    }
    AppendLine(view.memStatus, QStringLiteral("User: ") + settings->Username());
    AppendLine(view.memStatus, QStringLiteral("URL: ") + settings->PortalURL());
    AppendLine(view.memStatus, QStringLiteral("Date: ") + DeviceNow());

    // The handlers are bound to this controller, so it must not go away while the job can still
    // call them; the destructor and ProgramClosing both cancel the job for that reason.
    syncThread = NewAccountJob(*settings, &application, this, &TControllerWelcome::StageStart,
                               &TControllerWelcome::StageProgress, &TControllerWelcome::StageEnd, &TControllerWelcome::Done);
    // A cancelled job ends here instead of in Done. Only the pointer is dropped: deleting the job
    // as Done does would free it twice.
    syncThread->OnCancelled = [this](rtl::TObject*) {
        syncThread = nullptr;  // the job frees itself
        SetInputsEnabled(true);
    };
    // A missing value becomes 2 and is saved before the job runs, which also makes the Value()
    // call below valid.
    if (!settings->SiteAssessmentDaysFromNow().HasValue()) {
        settings->SetSiteAssessmentDaysFromNow(2);
        SaveSettingsAndFlush(application);
    }
    syncThread->SetDaysAfterToday(settings->SiteAssessmentDaysFromNow().Value());
    // The hook runs before SetStages, so a stage list set in it would be replaced.
    if (OnJobCreated) OnJobCreated(*syncThread);
    syncThread->SetStages(InitialStages());
    syncThread->Execute();

    view.rectProgressPanel->SetVisible(true);
    // Rows three and four start at 140 and 176, while the panel is normally 155 high and row two
    // may grow over them, so they stay hidden during the job.
    view.lblStep3->SetVisible(false);
    view.lblStep4->SetVisible(false);
    FitProgressPanel();
    SetGlowActive();
}

// Every text for the second row goes through here, because its wrapped height decides the height
// of the panel and the place of the log.
void TControllerWelcome::SetStep2Text(const QString& text) {
    view.lblStep2->SetText(text);
    FitProgressPanel();
}

// The second step row as tall as its wrapped text (at least its own height), the
// panel as tall as the title and the two rows plus 15, and the log below the panel,
// keeping its bottom.
void TControllerWelcome::FitProgressPanel() {
    ui::Text* row = view.lblStep2;
    // A separate layout measures the text with the row's own font and inner width. The width must
    // leave out the padding, or the text would wrap later in the measurement than on the screen
    // and its last line could be cut off.
    ui::TextLayout probe;
    probe.SetFont(row->Font());
    probe.SetWordWrap(true);
    probe.SetMaxSize({row->Width() - row->Padding().left - row->Padding().right, ui::TextLayout::MaxLayoutSize});
    probe.SetText(row->GetText());
    // Rounded up, so a fraction of a pixel does not clip the last line.
    const float textHeight = std::ceil(probe.TextHeight()) + row->Padding().top + row->Padding().bottom;
    row->SetHeight(std::max(kStep2MinHeight, textHeight));
    ui::Rectangle* panel = view.rectProgressPanel;
    // With the least row height this is 40 + 36 + 64 + 15 = 155, the height the frame gives the
    // panel. From 456 it then ends at 611, and the gap of 13 puts the log at 624, which is
    // kLogTop. A row of 100 makes the panel 191 high and moves the log to 660.
    panel->SetHeight(view.textFinalizeAccountTitle->Height() + view.lblStep1->Height() + row->Height() + 15);
    float below = std::max(kLogTop, panel->Position().y + panel->Height() + kPanelGap);
    // Placed even while hidden, so it already stands right when it is shown. With the log start at
    // 660 it sits at 656, and if visible its height of 40 plus the gap moves the log on to 713.
    view.btnContinue->SetPosition({view.btnContinue->Position().x, below - 4});
    // A shown "Continue" stands between the panel and the log.
    if (view.btnContinue->Visible()) below += view.btnContinue->Height() + kPanelGap;
    // Read before SetBounds changes the memo. The frame starts it at 624 with a height of 300, so
    // the bottom stays at 924, just above the copy button at 934; moving the top to 660 leaves a
    // height of 264.
    const float bottom = view.memStatus->Position().y + view.memStatus->Height();
    const bool moved = view.memStatus->Position().y != below;
    view.memStatus->SetBounds(view.memStatus->Position().x, below, view.memStatus->Width(), bottom - below);
    // A log that shrank still shows its last lines.
    if (moved) view.memStatus->GoToTextEnd();
}

// Shows and logs the step that begins. A null text means the stage has none of its own: the second
// row keeps its earlier text, and that text is logged again.
void TControllerWelcome::StageStart(TKVESyncStage current) {
    if (!syncThread) return;
    view.lblStep1->SetText(QStringLiteral("Processing step %1 of %2").arg(syncThread->CurrentStageIndex()).arg(syncThread->StagesCount()));
    const QString text = WelcomeStartText(current);
    if (!text.isNull()) SetStep2Text(text);
    // Line breaks are taken out, so one label text makes one line of the log.
    AppendLine(view.memStatus, WithoutLineBreaks(view.lblStep1->GetText()));
    AppendLine(view.memStatus, WithoutLineBreaks(view.lblStep2->GetText()));
}

void TControllerWelcome::StageProgress(TKVESyncStage current, const QString& message) {
    if (!syncThread) return;
    // A null prefix means that the stage shows no progress, and the message is dropped. An empty
    // prefix is different: the message is then shown alone. The log takes the label's text in both
    // cases.
    const QString prefix = WelcomeProgressPrefix(current);
    if (!prefix.isNull()) SetStep2Text(prefix + message);
    AppendLine(view.memStatus, WithoutLineBreaks(view.lblStep2->GetText()));
}

void TControllerWelcome::StageEnd(TKVESyncStage current, bool succeeded) {
    if (!syncThread) return;
    if (succeeded) {
        const QString text = WelcomeEndText(current);
        if (!text.isNull()) SetStep2Text(text);
    } else {
        // The job still exists at this point, so its error can be read directly; Done has to copy
        // it first.
        SetStep2Text(QStringLiteral("Failed: ") + syncThread->errorString);
    }
    AppendLine(view.memStatus, WithoutLineBreaks(view.lblStep2->GetText()));
}

// Runs when the job has ended, whether it succeeded or not. It frees the job, reads the stored
// state anew, saves the log and then chooses between going on, waiting for "Continue" and offering
// another try.
void TControllerWelcome::Done(TKVESyncThread* job) {
    // Copied out because the job is deleted just below and the values are needed until the end of
    // the method.
    const bool connected = job->isConnected;
    const QString error = job->errorString;
    const QStringList notStored = job->notStored;
    delete job;
    syncThread = nullptr;
    view.animationStep1->Stop();
    view.animationStep2->Stop();

    // Nothing of the store is held across the reload: what the application hands out
    // goes first, then every cached instance, then the settings and anchor rows are read anew.
    TStartupObject& startup = application.StartupObject();
    application.ResetAccountObjects();
    if (TLocalDatabase* database = application.Database()) database->ClearObjectManager();
    startup.ReloadSettings();
    startup.CheckAnchorObject();
    // Fetched only now: clearing the object manager drops the cached instances, so a settings
    // pointer taken before it must not be used.
    TKOSettings* settings = startup.Settings();
    if (!settings) {
        SetInputsEnabled(true);
        SetStep2Text(QStringLiteral("Failed: the settings could not be read\r\nTry again or contact support."));
        return;
    }
    // What was not stored ends the log, which is stored with it.
    if (!notStored.isEmpty()) {
        AppendLine(view.memStatus, NotStoredCount(notStored));
        for (const QString& line : notStored) AppendLine(view.memStatus, QStringLiteral("Not stored: ") + line);
    }
    // The time and the log are stored for a failed job too, so the log of a failure can be looked
    // up later.
    settings->SetLastSync(rtl::Now());
    settings->SetLastSyncLog(view.memStatus->GetText());
    SaveSettingsAndFlush(application);

    TKOSyncState* state = settings->SyncState();
    orm::TObjectManager* manager = application.ObjectManager();
    // The four parts that must be present before the user may go on. The user data and the logos
    // are not among them: if only the logos are missing, the first synchronisation still counts as
    // done, and InitialStages asks for them again next time.
    if (state && state->IsClassMappingsLoaded() && state->IsAreaItemsDownloaded() && state->IsProgramsDownloaded() &&
        state->IsFilesDownloaded()) {
        state->SetIsFirstSyncDone(true);
        SaveSettingsAndFlush(application);
        if (manager) {
            // The mappings are initialised from the definitions now in the store; MoveOn does it
            // once more before Home is shown.
            ValueListClassMappings().Initialize(*manager);
            AreaItemClassMappings().Initialize(*manager);
        }
    }
    // The flag may already have been set by an earlier synchronisation. The user then goes on to
    // the projects even if this job did not connect.
    if (state && state->IsFirstSyncDone()) {
        application.UpdateAreaItemLookup();
        if (!notStored.isEmpty()) {
            // The user reads what was not stored, and why, before going on: "Continue"
            // moves on, not the timer.
            SetStep2Text(QStringLiteral("Done, but not everything was stored. ") + NotStoredCount(notStored) +
                         QStringLiteral("\r\n") + NotStoredItems(notStored) +
                         QStringLiteral("\r\nTap Continue to go on to your projects."));
            view.btnContinue->SetVisible(true);
            // SetStep2Text laid out the panel while the button was still hidden; the second pass
            // makes room for it above the log.
            FitProgressPanel();
            return;
        }
        SetStep2Text(QStringLiteral("Done..."));
        if (!enablePerformanceTest) {
            delayTimer->SetInterval(500);
            delayTimer->SetEnabled(true);
        }
        return;
    }
    SetInputsEnabled(true);
    // Names one cause, the first that applies: no connection, then mappings, catalogs, programs
    // and files. With a connection and only the files missing, the row reads "Failed: Files not
    // loaded". A null state is caught by the mappings test, so the later tests can use it without
    // a check.
    QString failure = QStringLiteral("Failed: ");
    if (!connected) failure += QStringLiteral("No Connection ") + error;
    else if (!state || !state->IsClassMappingsLoaded()) failure += QStringLiteral("Class Mappings not loaded");
    else if (!state->IsAreaItemsDownloaded()) failure += QStringLiteral("Catalogs not loaded");
    else if (!state->IsProgramsDownloaded()) failure += QStringLiteral("Programs not loaded");
    else if (!state->IsFilesDownloaded()) failure += QStringLiteral("Files not loaded");
    SetStep2Text(failure + QStringLiteral("\r\n") + QStringLiteral("Try again or contact support."));
}

// Called by the timer or by "Continue". It lifts the lock set by StartInitialSync and stops the
// timer, so that it cannot fire again, before it asks for Home. The anchor, file hashes and class
// mappings are refreshed first, so Home starts from the data just downloaded.
void TControllerWelcome::MoveOn() {
    canLeave = true;
    delayTimer->SetEnabled(false);
    view.btnContinue->SetVisible(enablePerformanceTest);
    application.RefreshAnchor();
    application.RehashFiles();
    if (orm::TObjectManager* manager = application.ObjectManager()) {
        ValueListClassMappings().Initialize(*manager);
        AreaItemClassMappings().Initialize(*manager);
    }
    application.PresentationController().PresentView(TViewEnum::Home);
}

void TControllerWelcome::CopyLog() {
    // Without a clipboard service the button does nothing.
    if (ui::IClipboardService* clipboard = ui::Clipboard::Service()) clipboard->SetText(view.memStatus->GetText());
}

void TControllerWelcome::SaveSettings() { SaveSettingsAndFlush(application); }

// ---- frame ------------------------------------------------------------------------------

namespace {

// Starts the glow with the same grey and softness as SetGlowPending. The frame owns the effect;
// parenting it to the row is what applies it to that text.
ui::GlowEffect* AddGlow(ui::Component* owner, ui::Text* row) {
    auto* effect = new ui::GlowEffect(owner);
    effect->SetGlowColor(kPendingGlow);
    effect->SetSoftness(9);
    effect->SetParent(row);
    return effect;
}

}  // namespace

TWelcome::TWelcome(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("Welcome"));
    auto* background = new ui::Rectangle(this);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFF4F7F3);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(this);

    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetParent(this);

    auto* body = new ui::Layout(this);
    body->SetAlign(ui::AlignLayout::Client);
    body->SetParent(this);

    // The column is centred on a width of 768: 134 + 500 + 134.
    const float x = 134, w = 500;
    Label1 = MakeText(this, body, QStringLiteral("Label1"), 0, 24, 768, 48, 34, 0xFF1F5E1D, QStringLiteral("Kelvane TAVO"),
                      ui::TextAlign::Center);
    Label2 = MakeText(this, body, QStringLiteral("Label2"), 0, 80, 768, 24, 16, 0xFF555555,
                      QStringLiteral("Your account is provided by"), ui::TextAlign::Center);
    lblCompany = MakeText(this, body, QStringLiteral("lblCompany"), 0, 104, 768, 26, 18, 0xFF222222, QString(),
                          ui::TextAlign::Center);
    MakeText(this, body, QStringLiteral("lblURLCaption"), x, 140, w, 22, 15, 0xFF333333, QStringLiteral("Service URL"));
    edtURL = MakeEdit(this, body, QStringLiteral("edtURL"), x, 164, w, 40, QStringLiteral("https://"));
    edtURL->SetKeyboardType(ui::VirtualKeyboardType::URL);
    MakeText(this, body, QStringLiteral("lblUsernameCaption"), x, 214, w, 22, 15, 0xFF333333, QStringLiteral("Username"));
    edtUsername = MakeEdit(this, body, QStringLiteral("edtUsername"), x, 238, w, 40);
    MakeText(this, body, QStringLiteral("lblPasswordCaption"), x, 288, w, 22, 15, 0xFF333333, QStringLiteral("Password"));
    edtPassword = MakeEdit(this, body, QStringLiteral("edtPassword"), x, 312, w, 40);
    edtPassword->SetPassword(true);
    btnFinalizeAccountSetup = MakeButton(this, body, QStringLiteral("btnFinalizeAccountSetup"), x, 370, w, 50,
                                         QStringLiteral("Finalize Account Setup"), 0xFF287D25);
    Label4 = MakeText(this, body, QStringLiteral("Label4"), 0, 426, 768, 22, 14, 0xFF777777,
                      QStringLiteral("Internet Connection Required"), ui::TextAlign::Center);

    rectProgressPanel = new ui::Rectangle(this);
    rectProgressPanel->SetName(QStringLiteral("rectProgressPanel"));
    // These bounds match what FitProgressPanel works out for a row of least height, so the first
    // layout does not shift the log.
    rectProgressPanel->SetBounds(x, 456, w, 155);
    rectProgressPanel->SetFillColor(0xFFFFFFFF);
    rectProgressPanel->SetStrokeColor(0xFFBBBBBB);
    rectProgressPanel->SetXRadius(6);
    rectProgressPanel->SetYRadius(6);
    rectProgressPanel->SetParent(body);
    textFinalizeAccountTitle = MakeText(this, rectProgressPanel, QStringLiteral("textFinalizeAccountTitle"), 12, 0, w - 24,
                                        40, 18, 0xFF1F5E1D, QStringLiteral("Finalizing account setup..."));
    lblStep1 = MakeText(this, rectProgressPanel, QStringLiteral("lblStep1"), 12, 40, w - 24, 36, 16, 0xFF222222, QString());
    lblStep2 = MakeText(this, rectProgressPanel, QStringLiteral("lblStep2"), 12, 76, w - 24, 64, 16, 0xFF222222, QString());
    // Text starts at the top of the row, so the first line stays in place when the row grows.
    lblStep2->SetVertTextAlign(ui::TextAlign::Leading);
    lblStep3 = MakeText(this, rectProgressPanel, QStringLiteral("lblStep3"), 12, 140, w - 24, 36, 16, 0xFF222222,
                        QStringLiteral("Download Catalogs (10-20 min)"));
    lblStep4 = MakeText(this, rectProgressPanel, QStringLiteral("lblStep4"), 12, 176, w - 24, 36, 16, 0xFF222222,
                        QStringLiteral("Initial Synchronization (2-5 min)"));
    effectStep1 = AddGlow(this, lblStep1);
    effectStep2 = AddGlow(this, lblStep2);
    effectStep3 = AddGlow(this, lblStep3);
    effectStep4 = AddGlow(this, lblStep4);
    animationStep1 = PulseOpacity(this, effectStep1);
    animationStep2 = PulseOpacity(this, effectStep2);

    btnContinue = MakeButton(this, body, QStringLiteral("btnContinue"), x, kLogTop - 4, w, 40, QStringLiteral("Continue"),
                             0xFF287D25);
    memStatus = MakeMemo(this, body, QStringLiteral("memStatus"), x, kLogTop, w, 300, 13);
    btnCopyToClipboard = MakeButton(this, body, QStringLiteral("btnCopyToClipboard"), x, 934, w, 40,
                                    QStringLiteral("Copy sync log to clipboard"), 0xFF555555);
    // Shares its place with the log and is kept hidden, here and in PrepareView.
    memPerformance = MakeMemo(this, body, QStringLiteral("memPerformance"), x, 624, w, 100);
    memPerformance->SetVisible(false);
    lblBuildNumber = MakeText(this, body, QStringLiteral("lblBuildNumber"), 468, 960, 290, 24, 12, 0xFF777777,
                              GetBuildText(), ui::TextAlign::Trailing);

    // Created last, when the parts its methods use through the frame reference all exist.
    controller = std::make_unique<TControllerWelcome>(application, *this);
}

TWelcome::~TWelcome() = default;

TScreenFactory WelcomeScreen(TKOApplication& application) {
    return FrameFactory<TWelcome>(application);
}
