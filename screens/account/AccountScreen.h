#pragma once
// The account screen: the signed-in account and the last synchronisation's log; the
// user changes the stored password, the external-system user id and password and the
// site-assessment download window (saved when the screen is left), copies the log and
// logs out. A logout first probes the server; with "Synchronize before logout" it
// uploads photos, files and upload activities with a job and deletes the local data
// only when the job's file upload finally succeeded and left no file on the device
// unsent; it then keeps only the service URL and presents the welcome screen.
// Passwords go to the secure store; none reaches the log or the stored sync log.
// Entered without a password (one not kept from the last start, on a desktop
// without a Secret Service) it asks for it; the start-up opens it then.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "sync/SyncJob.h"

#include <functional>
#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class TAccount;
namespace ui {
class CheckBox;
class Edit;
class Memo;
class Rectangle;
class Text;
class Timer;
}  // namespace ui

class TControllerAccount : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kPasswordNeededMessage =
        "This device does not keep your password between starts. Enter it and tap \"Update Password\".";

    TControllerAccount(TKOApplication& application, TAccount& view);
    ~TControllerAccount() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    // The external system's user and password and the site assessment days, saved.
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return true; }

    void UpdatePassword();
    void CopyLog();
    void Logout();
    // Deletes the photos, the catalogue files and every stored object of the project
    // files and the program library, resets the account state and keeps `serviceURL`.
    void ClearLocalData(const QString& serviceURL, const QString& userName, const QString& password);

    static std::vector<TKVESyncStage> LogoutStages();

    // Where the connectivity probe connects (the application package's setting by
    // default).
    TKVEProbeTarget probeTarget;
    // Called with each new job before it runs (tests shorten its time-out).
    std::function<void(TKVESyncThread&)> OnJobCreated;

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;
    ui::Timer* timer = nullptr;
    int currentFileIndex = 0;
    ui::Timer* deferredCloseTimer = nullptr;
    TKVESyncThread* syncThread = nullptr;
    bool isSuccessSync = false;

private:
    void PrepareLogoutJob();
    void StartLogoutJob();
    void SetControlsEnabled(bool on);
    void Append(const QString& text);
    void StageStart(TKVESyncStage current);
    void StageProgress(TKVESyncStage current, const QString& message);
    void StageEnd(TKVESyncStage current, bool succeeded);
    void Done(TKVESyncThread* job);
    void FinishLogout();
    void SaveSettings();

    TKOApplication& application;
    TAccount& view;
    bool jobStarted = false;
};

class TAccount : public TScreenFrame {
public:
    TAccount(ui::Component* owner, TKOApplication& application);
    ~TAccount() override;
    QString ClassName() const override { return QStringLiteral("TAccount"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerAccount& AccountController() const { return *controller; }

    ui::Rectangle* NavigationHeader1 = nullptr;
    TKelvaneButton* btnLeft = nullptr;
    TKelvaneButton* btnRight = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Text* lblSubtitle = nullptr;
    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    ui::Text* Label2 = nullptr;
    ui::Text* lblCompany = nullptr;
    ui::Edit* edtUsername = nullptr;
    ui::Edit* edtPassword = nullptr;
    ui::Edit* edtExternalUserID = nullptr;
    ui::Edit* edtExternalUserPassword = nullptr;
    ui::Edit* edtSiteAssessmentDaysFromNow = nullptr;
    ui::Text* Label1 = nullptr;
    ui::Memo* memStatus = nullptr;
    TKelvaneButton* btnCopyToClipboard = nullptr;
    TKelvaneButton* btnChangePassword = nullptr;
    TKelvaneButton* btnLogout = nullptr;
    ui::CheckBox* chbSyncBeforeLogout = nullptr;
    ui::Text* lblVersion = nullptr;
    ui::CheckBox* chbEnableOnScreenKeyboard = nullptr;

private:
    std::unique_ptr<TControllerAccount> controller;
};

TScreenFactory AccountScreen(TKOApplication& application);
