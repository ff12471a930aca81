/*
 * Runs the account screen: it shows and stores the account fields, and logs the user out,
 * optionally after a last upload, by deleting the local data. The frame at the end builds the
 * controls and creates the controller, which fills them on entering, saves them on leaving and
 * keeps one prepared logout job in syncThread. Logout probes the connection and asks the user,
 * then either starts that job or goes straight to ClearLocalData. The job's events write the log,
 * and Done lets the deletion go ahead only when the file upload succeeded. ClearLocalData ends by
 * enabling a timer, whose handler moves on to the Welcome view. jobStarted tells a job that is
 * merely prepared from one that was run, which decides whether it may be reused or must be made
 * again.
 */
#include "screens/account/AccountScreen.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/ApplicationFolders.h"
#include "model/LocalDatabase.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/meta/Registry.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Timer.h"
#include "screens/account/AccountJob.h"
#include "screens/account/ScreenParts.h"
#include "screens/account/SyncStageTexts.h"
#include "screens/frames/ToolHeaderSimple.h"

#include <QDir>
#include <QFile>

using namespace accountscreens;

namespace {

// The stored objects a logout deletes, in this order.
const char* const kClearedClasses[] = {
    "TIBF_ValueListMapping",       "TIBF_Program",           "TIBF_File",
    "TIBF_Area",                   "TIBF_AreaItem",          "TIBF_Building",
    "TIBF_ControlAreaItem",        "TIBF_ProjectInfo",       "TIBF_TieredCost",
    "TIBF_Utility",                "TIBF_OrganizationStateStore", "TIBF_UserExtension",
    "TIBF_OrganizationExtensionForBuildings", "TIBF_UserLinkAssignedToUsers", "TIBF_UserLinkVisibleToUsers",
    "TIBF_TimeRecord",             "TIBF_LibrarySyncClassState", "TIBF_LibrarySyncUserState",
    "TIBF_OperatingSchedule",      "TIBF_ClientInfo",        "TIBF_ToDo",
    "TIBF_BuildingInfo",           "TIBF_AreaItemClassMapping", "TIBF_MappingProperty",
    "TIBF_AreaItemClassMappingModule", "TIBF_ValueList",     "TIBF_UserRequest",
    "TBOTableHash",                "TKOFileState",
};

// Deletes the files directly in the folder; a file that cannot be deleted is logged
// (when `logFailures`) and skipped.
void DeleteFilesIn(const QString& folder, bool logFailures) {
    // The list of names is complete before the first removal, so deleting does not disturb the
    // loop. Hidden and system files are asked for by name because QDir leaves them out otherwise;
    // subfolders and their contents stay.
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        if (!file.remove() && logFailures)
            LogMessage(ltInfo, QStringLiteral("Could not delete file %1: %2").arg(file.fileName(), file.errorString()));
    }
}

}  // namespace

// No job is made here, since the settings are read only when the screen is entered; the first job
// comes from AfterEnterView.
TControllerAccount::TControllerAccount(TKOApplication& application, TAccount& view)
    : probeTarget(TKVESyncThread::DefaultProbeTarget()), application(application), view(view) {}

// A job that is still held, prepared or running, has handlers that point at this controller, so it
// is cancelled before the controller goes. It is given up through CancelAndDispose and not deleted
// here; Done is the place that deletes a finished job.
TControllerAccount::~TControllerAccount() {
    if (syncThread) {
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
}

// The order matters beyond the run itself: Done finds the file upload by its position in this list
// and asks the job for the outcome at that index. Here kvessPostFiles is at index 2, after connect
// (0) and photos (1), so the job must have been given this same list.
std::vector<TKVESyncStage> TControllerAccount::LogoutStages() {
    return {kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities, kvessDisConnect};
}

void TControllerAccount::PrepareView() {
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);
    view.edtUsername->SetEnabled(false);
    view.edtPassword->SetEnabled(true);
    // The handlers capture this, so they depend on the controller living as long as the view's
    // controls can raise events.
    view.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    view.btnRight->SetVisible(false);
    view.lblTitle->SetText(QStringLiteral("Account"));
    view.lblSubtitle->SetText(QStringLiteral("Change Your Account Settings"));
    view.btnChangePassword->OnClick = [this](rtl::TObject*) { UpdatePassword(); };
    view.btnCopyToClipboard->OnClick = [this](rtl::TObject*) { CopyLog(); };
    view.btnLogout->OnClick = [this](rtl::TObject*) { Logout(); };
    // ClearLocalData runs inside the dialog's callback or the job's Done event. It only enables
    // this timer, so the change of view happens in a later timer event, after those calls have
    // returned, and not underneath them.
    timer = new ui::Timer(&view);
    timer->SetEnabled(false);
    timer->SetInterval(100);
    timer->OnTimer = [this](rtl::TObject*) { FinishLogout(); };
    deferredCloseTimer = new ui::Timer(&view);
    deferredCloseTimer->SetEnabled(false);
    deferredCloseTimer->SetInterval(10);
}

// Fills the fields from the settings on each entry. The two buttons are switched on first because
// ClearLocalData hides and disables them, and a later visit would otherwise find them gone.
// Without settings the fields keep what they held.
void TControllerAccount::BeforeEnterView() {
    cpToolHeaderSimple->Initialize();
    for (TKelvaneButton* button : {view.btnLogout, view.btnChangePassword}) {
        button->SetVisible(true);
        button->SetEnabled(true);
    }
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return;
    view.edtUsername->SetText(settings->Username());
    view.lblCompany->SetText(settings->Company());
    view.edtPassword->SetText(settings->Password());
    view.ToolHeaderSimple1->lblUserName->SetText(settings->Username());
    view.lblVersion->SetText(QStringLiteral("URL: %1, %2").arg(settings->PortalURL(), GetBuildText()));
    TKOUserData* user = settings->UserData();
    view.edtExternalUserID->SetText(user ? user->externalSystemUserID().ValueOrDefault() : QString());
    view.edtExternalUserPassword->SetText(user ? user->externalSystemUserPWD().ValueOrDefault() : QString());
    view.chbSyncBeforeLogout->SetIsChecked(true);
    view.chbEnableOnScreenKeyboard->SetVisible(false);
    // Days that were never stored are shown as "2", while a stored 0 is shown as "0". The shown
    // default becomes the stored value on leaving, because StoreLeave writes back what the field
    // holds.
    const rtl::Nullable<int32_t> days = settings->SiteAssessmentDaysFromNow();
    view.edtSiteAssessmentDaysFromNow->SetText(days.HasValue() ? QString::number(days.Value()) : QStringLiteral("2"));
}

void TControllerAccount::AfterEnterView() {
    TKOSettings* settings = application.StartupObject().Settings();
    view.memStatus->SetText(settings ? settings->LastSyncLog().ValueOrDefault() : QString());
    // The job is made before the password prompt, so at this point it may carry an empty password.
    // UpdatePassword replaces it once the user has entered one.
    PrepareLogoutJob();
    // The password was not kept from the last start: the user is asked to type it.
    if (settings && !settings->Username().isEmpty() && settings->Password().isEmpty()) {
        view.edtPassword->SetFocus();
        ui::Dialogs::ShowMessage(QString::fromLatin1(kPasswordNeededMessage));
    }
}

// Leaves syncThread either null, when there are no settings, or pointing at a new job that has its
// stages but has not been started. An earlier job is cancelled first, so callers may use this to
// replace one, but they must check the pointer afterwards.
void TControllerAccount::PrepareLogoutJob() {
    if (syncThread) syncThread->CancelAndDispose(0);
    syncThread = nullptr;
    jobStarted = false;
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return;
    syncThread = NewAccountJob(*settings, &application, this, &TControllerAccount::StageStart,
                               &TControllerAccount::StageProgress, &TControllerAccount::StageEnd, &TControllerAccount::Done);
    // After a cancel Done is not relied on to tidy up: the pointer is dropped here and the
    // controls that StartLogoutJob disabled are switched on again.
    syncThread->OnCancelled = [this](rtl::TObject*) {
        syncThread = nullptr;  // the job frees itself
        SetControlsEnabled(true);
    };
    syncThread->SetStages(LogoutStages());
}

void TControllerAccount::BeforeLeaveView() { StoreLeave(false); }

// Both exits return true, so missing settings never hold up leaving, and the argument makes no
// difference to what is stored.
bool TControllerAccount::StoreLeave(bool quitting) {
    (void)quitting;
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return true;
    TKOUserData* user = settings->UserData();
    if (user) {
        const rtl::Nullable<bool> updated = user->isExternalSystemUserIDUpdated();
        // The flag is sticky: once set, it stays set through later visits that change nothing.
        // With "A1" stored and "A2" typed, the first leave sets it; on the next leave the texts
        // are equal, but wasUpdated keeps it true. The comparison must come before the new ID is
        // stored below, or it would compare the field with itself. A change of the external
        // password alone does not set it.
        const bool wasUpdated = updated.HasValue() && updated.Value();
        const bool changed = view.edtExternalUserID->GetText() != user->externalSystemUserID().ValueOrDefault();
        user->SetisExternalSystemUserIDUpdated(wasUpdated || changed);
        user->SetexternalSystemUserID(view.edtExternalUserID->GetText());
        user->SetexternalSystemUserPWD(view.edtExternalUserPassword->GetText());
    }
    // Days written with a comma or a point are refused by name; the stored days stay.
    if (ui::CheckNumberField(QStringLiteral("Site Assessment Days from now"), *view.edtSiteAssessmentDaysFromNow)) {
        // Text that is no int is stored as 0. The field takes ten digits, so 9999999999 can be
        // typed, but it is above 2147483647 and toInt reports failure. The next entry then shows
        // "0", not the default "2".
        bool isNumber = false;
        const int days = view.edtSiteAssessmentDaysFromNow->GetText().toInt(&isNumber);
        settings->SetSiteAssessmentDaysFromNow(isNumber ? days : 0);
    }
    SaveSettings();
    return true;
}

// A job that was prepared but never started is given up here too; the next AfterEnterView makes
// another. The controls are enabled again in case the screen is left while a job had them
// disabled.
void TControllerAccount::AfterLeaveView() {
    if (syncThread) {
        syncThread->CancelAndDispose(0);
        syncThread = nullptr;
    }
    SetControlsEnabled(true);
}

// The object manager is asked for at each save and not kept, because a logout replaces it. The
// user data is saved separately from the settings and may be absent; without settings or manager
// nothing is written.
void TControllerAccount::SaveSettings() {
    TKOSettings* settings = application.StartupObject().Settings();
    orm::TObjectManager* manager = application.ObjectManager();
    if (!settings || !manager) return;
    manager->SaveOrUpdate(settings);
    if (TKOUserData* user = settings->UserData()) manager->SaveOrUpdate(user);
    manager->Flush();
}

// The Update Password button is not among these controls, so it can be pressed while a job runs;
// UpdatePassword checks jobStarted for that case.
void TControllerAccount::SetControlsEnabled(bool on) {
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             view.btnLogout, view.btnCopyToClipboard, view.btnLeft, view.edtUsername, view.edtPassword,
             view.edtExternalUserID, view.edtExternalUserPassword})
        control->SetEnabled(on);
}

// Changes the settings in memory only; they reach the store with the next SaveSettings, for
// instance on leaving. A running job is left alone and goes on with the password it has. Logout
// and its connection probe read the settings and not the field, so a typed password counts only
// after this has run.
void TControllerAccount::UpdatePassword() {
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return;
    settings->SetPassword(view.edtPassword->GetText());
    // The logout job prepared on entering carries the password it was made with: a
    // job not started yet is made again with the new one.
    if (syncThread && !jobStarted) PrepareLogoutJob();
    ui::Dialogs::ShowMessage(QStringLiteral("Your password has been updated."));
}

void TControllerAccount::CopyLog() {
    // Without a clipboard service the button does nothing.
    if (ui::IClipboardService* clipboard = ui::Clipboard::Service()) clipboard->SetText(view.memStatus->GetText());
}

void TControllerAccount::Append(const QString& text) { AppendLine(view.memStatus, WithoutLineBreaks(text)); }

// Nothing is deleted or uploaded until the connection probe has succeeded and the user has pressed
// OK. The probe is made for a logout without synchronisation as well, so without a connection
// neither way of logging out goes on.
void TControllerAccount::Logout() {
    TKOSettings* settings = application.StartupObject().Settings();
    if (!settings) return;
    // The active worker matters only when this screen holds no unstarted job. After a failed run,
    // Done has set syncThread to null, so a worker that is still active makes the user wait; with
    // a job prepared and not started, the logout goes on.
    if (TKVESyncThread::HasActiveWorker() && !(syncThread && !jobStarted)) {
        Append(QStringLiteral("The previous sync is still finishing. Please wait a moment and try again."));
        return;
    }
    QString message;
    // The probe uses the stored URL, user name and password, and hands back the reason for a
    // failure in message, which goes to the log below.
    const bool connected = TKVESyncThread::IsGenerallyConnected(settings->PortalURL(), settings->Username(),
                                                                settings->Password(), message, probeTarget);
    if (!connected) {
        view.memStatus->Clear();
        Append(QStringLiteral("Could not connect to the Kelvane Cloud."));
        Append(QStringLiteral("Error message was:."));
        Append(message);
        view.btnLeft->SetEnabled(true);
        return;
    }
    const bool withSync = view.chbSyncBeforeLogout->IsChecked();
    const QString question = withSync ? QStringLiteral("Do you want to logout?")
                                      : QStringLiteral("Files will not be synchronized!\r\nDo you want to logout?");
    // The answer arrives in a callback, so the settings are fetched again there and not captured.
    // withSync is captured by value: the choice the question was worded for is the one carried
    // out, even if the check box changes meanwhile.
    ui::Dialogs::MessageDlg(question, withSync ? ui::MsgDlgType::Confirmation : ui::MsgDlgType::Warning, ui::mbOKCancel,
                            ui::mbOK, [this, withSync](ui::TModalResult result) {
                                if (result != ui::mrOk) return;
                                TKOSettings* current = application.StartupObject().Settings();
                                if (!current) return;
                                // With synchronisation the deletion waits for Done to judge the
                                // upload; without it the local data is cleared at once.
                                if (withSync) StartLogoutJob();
                                else ClearLocalData(current->PortalURL(), QString(), QString());
                            });
}

void TControllerAccount::StartLogoutJob() {
    TKOSettings* settings = application.StartupObject().Settings();
    // A job that ran already (a failed logout) is replaced by a fresh one with the same list.
    if (!syncThread || jobStarted) PrepareLogoutJob();
    // PrepareLogoutJob leaves no job when the settings are missing, so the pointer is tested again
    // after it.
    if (!syncThread || !settings) return;
    SetControlsEnabled(false);
    view.memStatus->Clear();
    Append(QStringLiteral("Start synchronization..."));
    Append(QStringLiteral("User: ") + settings->Username());
    Append(QStringLiteral("URL: ") + settings->PortalURL());
    Append(QStringLiteral("Date: ") + DeviceNow());
    // The result of an earlier attempt must not count for this one: only a successful end of the
    // file upload in this run sets it to true.
    isSuccessSync = false;
    // The hook receives the job fully set up but not yet running, the last point at which it can
    // be adjusted before its stages begin.
    if (OnJobCreated) OnJobCreated(*syncThread);
    // Set before Execute, so a handler that runs during that call already sees the job as started
    // and does not replace it.
    jobStarted = true;
    syncThread->Execute();
}

void TControllerAccount::StageStart(TKVESyncStage current) {
    // Once the job has been let go, by a cancel or by leaving the screen, syncThread is null and a
    // late event is ignored; the lines below read the stage numbers from the job.
    if (!syncThread) return;
    Append(QStringLiteral("Processing step %1 of %2").arg(syncThread->CurrentStageIndex()).arg(syncThread->StagesCount()));
    Append(LogoutStartText(current));
}

void TControllerAccount::StageProgress(TKVESyncStage current, const QString& message) {
    if (!syncThread) return;
    const QString prefix = LogoutProgressPrefix(current);
    // A null prefix suppresses the message and gives an empty text, while a prefix that is empty
    // but not null would let the message through. The test must therefore stay isNull and not
    // become isEmpty.
    Append(prefix.isNull() ? QString() : prefix + message);
}

void TControllerAccount::StageEnd(TKVESyncStage current, bool succeeded) {
    if (!syncThread) return;
    // A failed stage returns before isSuccessSync is touched. If a file upload fails and a later
    // try succeeds, the later end can still set it to true.
    if (!succeeded) {
        Append(QStringLiteral("Failed: ") + syncThread->errorString);
        return;
    }
    Append(LogoutEndText(current));
    // The upload counts only when no file was left on the device unsent: a file kept
    // there would be lost by the deletion that follows.
    if (current == kvessPostFiles) isSuccessSync = syncThread->keptFileIDs.isEmpty();
}

// Takes over the finished job: its outcomes and kept files are read first, then it is deleted and
// syncThread is cleared before anything else happens. Nothing below may use the job.
void TControllerAccount::Done(TKVESyncThread* job) {
    // The file upload must have finally succeeded (its retries included, a retry's token
    // request never counting) before anything is deleted.
    bool uploaded = false;
    // The index in this list is the index the job is asked about, so kvessPostFiles is looked up
    // and not written as a fixed 2; a reordered list still finds the right outcome.
    const std::vector<TKVESyncStage> stages = LogoutStages();
    for (int i = 0; i < int(stages.size()); ++i)
        if (stages[size_t(i)] == kvessPostFiles) uploaded = job->StageOutcome(i) == TKVEStageOutcome::Succeeded;
    if (!job->keptFileIDs.isEmpty()) uploaded = false;
    // Both views of the upload must agree: what StageEnd noted when the stage ended, and the job's
    // final outcome with no kept files. If the stage succeeded but one file was kept, keptFileIDs
    // is not empty and the data stays.
    isSuccessSync = isSuccessSync && uploaded;
    delete job;
    syncThread = nullptr;

    TKOSettings* settings = application.StartupObject().Settings();
    // Missing settings are treated like a failed synchronisation: the controls come back and
    // nothing is deleted.
    if (isSuccessSync && settings) {
        Append(QStringLiteral("Synchronization done."));
        ClearLocalData(settings->PortalURL(), QString(), QString());
        return;
    }
    Append(QString());
    Append(QStringLiteral("Synchronization FAILED!"));
    Append(QStringLiteral("You could either logout without synchronizing, try again or cancel logout"));
    SetControlsEnabled(true);
    if (settings) {
        // The log of a failed run is stored at once, and AfterEnterView shows it again on the next
        // visit. The memo must therefore already hold the failure lines at this point.
        settings->SetLastSyncLog(view.memStatus->GetText());
        SaveSettings();
    }
}

// Removes the account's local data and writes the given URL, user name and password into fresh
// settings. The order is binding: files first, then the lookup thread and the account objects are
// let go, then the stored classes are cleared, and only then are the settings loaded again and
// saved. Both callers pass the current URL with an empty name and password, so the service address
// survives a logout.
void TControllerAccount::ClearLocalData(const QString& serviceURL, const QString& userName, const QString& password) {
    // A second logout cannot be started from these buttons while the first one is finishing;
    // BeforeEnterView shows them again.
    for (TKelvaneButton* button : {view.btnLogout, view.btnChangePassword}) {
        button->SetVisible(false);
        button->SetEnabled(false);
    }
    DeleteFilesIn(GetPhotoFolder(), true);
    DeleteFilesIn(GetCSVFolder(), false);

    TStartupObject& startup = application.StartupObject();
    startup.CheckAnchorObject();
    // The lookup is optional. Its thread is told to end before the objects and stored classes it
    // might work with are taken away.
    if (IAreaItemLookup* lookup = application.AreaItemLookup()) lookup->TerminateThread();

    // Every clearing replaces the object manager and frees what it held: nothing of the
    // old manager is kept by the application or the start-up object meanwhile.
    application.ResetAccountObjects();
    if (TLocalDatabase* database = application.Database()) {
        for (const char* name : kClearedClasses) {
            // The classes are found by name at run time. A name that is not registered, or is
            // registered but is no class, is logged and skipped, so one missing entry does not
            // stop the others from being cleared.
            const meta::TypeInfo* type = meta::Registry::Instance().FindTypeBySimpleName(QString::fromLatin1(name));
            const meta::ClassInfo* cls = type ? type->AsClass() : nullptr;
            if (!cls) {
                LogMessage(ltInfo, QStringLiteral("Logout: no stored class %1").arg(QString::fromLatin1(name)));
                continue;
            }
            database->ClearSpecificBOList(cls);
        }
    }

    // Settings fetched before the reset must not be used any more, so they are loaded again and
    // the pointer is taken afterwards.
    startup.ReloadSettings();
    TKOSettings* settings = startup.Settings();
    if (settings) {
        settings->SetPortalURL(serviceURL);
        settings->SetUsername(userName);
        settings->SetPassword(password);
        // The stored objects behind these flags have just been deleted. A flag left true would
        // claim data that is no longer on the device, so the download flags here and in the sync
        // state go back to false together.
        settings->SetIsPicklistLibraryDownloadCompleted(false);
        settings->SetIsLODownloadCompleted(false);
        settings->SetIsAnchorDownloadCompleted(false);
        settings->SetUpdateLibraryRequested(false);
        settings->SetIsPortalVersionKnown(false);
        settings->SetIsUserAndPasswordCorrect(false);
        settings->SetCurrentPicklistLibraryClass(QString());
        if (TKOSyncState* state = settings->SyncState()) {
            state->SetIsUserLoaded(false);
            state->SetIsFirstSyncDone(false);
            state->SetIsUpdateInProgress(false);
            state->SetIsClassMappingsLoaded(false);
            state->SetIsValueListsDownloaded(false);
            state->SetIsAreaItemsDownloaded(false);
            state->SetIsProgramsDownloaded(false);
            state->SetIsPhotosDownloaded(false);
            state->SetIsFilesDownloaded(false);
        }
        // The manager is fetched after the reset, since the one from before has been replaced. The
        // sync state is saved on its own, as a separate object that may be missing.
        orm::TObjectManager* manager = application.ObjectManager();
        if (manager) {
            manager->SaveOrUpdate(settings);
            if (TKOSyncState* state = settings->SyncState()) manager->SaveOrUpdate(state);
            manager->Flush();
        }
    }
    startup.CheckAnchorObject();
    // Reached even when there was no database, settings or manager, so the user gets to the
    // Welcome view in those cases too.
    timer->SetEnabled(true);
}

// The timer is switched off first so that one logout leads to one change of view. The presentation
// call comes last because it is asked to remove this screen.
void TControllerAccount::FinishLogout() {
    timer->SetEnabled(false);
    SetControlsEnabled(true);
    application.PresentationController().PresentViewWithRemoveCurrent(TViewEnum::Welcome, true);
}

// ---- frame ------------------------------------------------------------------------------

TAccount::TAccount(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("Account"));
    auto* background = new ui::Rectangle(this);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFF4F7F3);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(this);

    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetParent(this);

    NavigationHeader1 = new ui::Rectangle(this);
    NavigationHeader1->SetName(QStringLiteral("NavigationHeader1"));
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    // The contents are placed to fit the 64 units of height: the buttons end at 12 + 40 = 52 and
    // the subtitle at 36 + 22 = 58. The right button ends at 666 + 90 = 756, which mirrors the
    // left margin of 12 on a width of 768.
    NavigationHeader1->SetHeight(64);
    NavigationHeader1->SetFillColor(0xFFFFFFFF);
    NavigationHeader1->SetStrokeColor(0xFFCCCCCC);
    NavigationHeader1->SetSides(ui::SideBottom);
    NavigationHeader1->SetParent(this);
    btnLeft = MakeButton(this, NavigationHeader1, QStringLiteral("btnLeft"), 12, 12, 90, 40, QStringLiteral("< Back"), 0xFF009900);
    btnRight = MakeButton(this, NavigationHeader1, QStringLiteral("btnRight"), 666, 12, 90, 40, QString(), 0xFF009900);
    lblTitle = MakeText(this, NavigationHeader1, QStringLiteral("lblTitle"), 120, 6, 528, 30, 22, 0xFF222222, QString(),
                        ui::TextAlign::Center);
    lblSubtitle = MakeText(this, NavigationHeader1, QStringLiteral("lblSubtitle"), 120, 36, 528, 22, 14, 0xFF666666, QString(),
                           ui::TextAlign::Center);

    auto* body = new ui::Layout(this);
    body->SetAlign(ui::AlignLayout::Client);
    body->SetParent(this);
    // The column is centred on the same width of 768: 84 + 600 + 84. The paired buttons below
    // share it as 290 + 20 + 290.
    const float x = 84, w = 600;
    Label2 = MakeText(this, body, QStringLiteral("Label2"), x, 12, w, 22, 15, 0xFF555555,
                      QStringLiteral("Your account is provided by"), ui::TextAlign::Center);
    lblCompany = MakeText(this, body, QStringLiteral("lblCompany"), x, 34, w, 26, 18, 0xFF222222, QString(),
                          ui::TextAlign::Center);
    // Makes a caption with its edit directly below and returns the edit. A row takes 20 + 38 = 58
    // units and the rows start 62 apart, leaving a gap of 4: the row at 68 ends at 126 and the
    // next starts at 130. A new row means moving everything under it.
    const auto captioned = [&](const QString& name, const QString& caption, float y) {
        MakeText(this, body, name + QStringLiteral("Caption"), x, y, w, 20, 14, 0xFF333333, caption);
        return MakeEdit(this, body, name, x, y + 20, w, 38);
    };
    edtUsername = captioned(QStringLiteral("edtUsername"), QStringLiteral("Username"), 68);
    edtPassword = captioned(QStringLiteral("edtPassword"), QStringLiteral("Password"), 130);
    edtPassword->SetPassword(true);
    edtExternalUserID = captioned(QStringLiteral("edtExternalUserID"), QStringLiteral("External User ID"), 192);
    edtExternalUserPassword = captioned(QStringLiteral("edtExternalUserPassword"), QStringLiteral("External User Password"), 254);
    edtExternalUserPassword->SetPassword(true);
    edtSiteAssessmentDaysFromNow =
        captioned(QStringLiteral("edtSiteAssessmentDaysFromNow"), QStringLiteral("Site Assessment Days from now"), 316);
    edtSiteAssessmentDaysFromNow->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    edtSiteAssessmentDaysFromNow->SetMaxLength(10);
    // Only digits are let through, so a minus sign cannot be typed. The length limit of ten still
    // allows numbers too large for an int, which StoreLeave handles.
    ui::SetNumberFilter(*edtSiteAssessmentDaysFromNow, QStringLiteral("0123456789"));

    btnChangePassword = MakeButton(this, body, QStringLiteral("btnChangePassword"), x, 384, 290, 44,
                                   QStringLiteral("Update Password"), 0xFF287D25);
    btnLogout = MakeButton(this, body, QStringLiteral("btnLogout"), x + 310, 384, 290, 44, QStringLiteral("Logout"), 0xFFBF4343);
    chbSyncBeforeLogout = new ui::CheckBox(this);
    chbSyncBeforeLogout->SetName(QStringLiteral("chbSyncBeforeLogout"));
    chbSyncBeforeLogout->SetBounds(x + 310, 434, 290, 30);
    chbSyncBeforeLogout->SetText(QStringLiteral("Synchronize before logout"));
    chbSyncBeforeLogout->SetParent(body);
    Label1 = MakeText(this, body, QStringLiteral("Label1"), x, 470, w, 22, 15, 0xFF333333, QStringLiteral("Last Sync Log:"));
    memStatus = MakeMemo(this, body, QStringLiteral("memStatus"), x, 494, w, 330, 13);
    btnCopyToClipboard = MakeButton(this, body, QStringLiteral("btnCopyToClipboard"), x, 834, w, 40,
                                    QStringLiteral("Copy Log to Clipboard"), 0xFF555555);
    lblVersion = MakeText(this, body, QStringLiteral("lblVersion"), x, 884, w, 22, 12, 0xFF777777, QString(),
                          ui::TextAlign::Center);
    // Shares its row with the synchronisation check box: it spans 84 to 384, and the other starts
    // at 394. It is hidden here and again on each entry, so its place stays empty.
    chbEnableOnScreenKeyboard = new ui::CheckBox(this);
    chbEnableOnScreenKeyboard->SetName(QStringLiteral("chbEnableOnScreenKeyboard"));
    chbEnableOnScreenKeyboard->SetBounds(x, 434, 300, 30);
    chbEnableOnScreenKeyboard->SetText(QStringLiteral("Enable On Screen Keyboard (pinch to reduce size)"));
    chbEnableOnScreenKeyboard->SetVisible(false);
    chbEnableOnScreenKeyboard->SetParent(body);

    // Created last, when the controls its methods reach through the view exist.
    controller = std::make_unique<TControllerAccount>(application, *this);
}

// Members are destroyed before the base class, so the controller cancels its job while the base
// part of the frame still exists.
TAccount::~TAccount() = default;

TScreenFactory AccountScreen(TKOApplication& application) {
    return FrameFactory<TAccount>(application);
}
