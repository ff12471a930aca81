#pragma once
// The welcome screen: the first-run account setup. The user types the service URL,
// user name and password and taps "Finalize Account Setup"; the screen stores them and
// runs the initial synchronisation with the stages that are still missing, shows the
// current step in two glowing step rows and writes a log (empty each time the screen
// is entered, so the stored log is that visit's own); after a complete first
// synchronisation it moves on to the home screen half a second after "Done...". When
// the synchronisation did not store a file, program or report, the second step row
// says which, why and what to do instead, and "Continue" moves on once the user has
// read it; the log ends with the same lines.
// The second step row and the progress panel grow with the row's text (a failure's
// text with "Try again or contact support."); the log below gives way.
//
// Once the program ends (ProgramClosing) no job starts; a running one is cancelled,
// its request in flight abandoned, and waited for.
//
// The service URL must be an https address; http is taken only for a server on this
// device (a loopback host). The password goes to the secure store through the
// settings row and is never logged or written into the log text. Where the secure
// store keeps it for this run only (a desktop without a Secret Service, or one whose
// keyring has no usable login collection or is locked) the user is told so, and why,
// once when signing in; a screen entered without a password waits for it instead of
// synchronising.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "platform/device/SecureStore.h"
#include "sync/SyncJob.h"

#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class TWelcome;
namespace ui {
class Edit;
class FloatAnimation;
class GlowEffect;
class Memo;
class Rectangle;
class Text;
class Timer;
}  // namespace ui

class TControllerWelcome : public TViewControllerBaseImpl {
public:
    // Told when signing in where the password is kept for this run only: what is
    // wrong, then what follows.
    static constexpr const char* kPasswordNotKeptMessage =
        "This device cannot keep your password: no Secret Service (keyring) is running. "
        "It will be asked for at the next start.";
    static constexpr const char* kNoLoginCollectionMessage =
        "This device cannot keep your password: the keyring has no usable login collection. "
        "It will be asked for at the next start.";
    static constexpr const char* kKeyringLockedMessage =
        "This device cannot keep your password: the keyring is locked. "
        "It will be asked for at the next start.";
    static constexpr const char* kKeyringRefusedMessage =
        "This device cannot keep your password: the keyring did not take it (the log says why). "
        "It will be asked for at the next start.";
    // The message for a password that is not kept; empty when it is.
    static QString PasswordNotKeptMessage(device::SecretKeeping keeping);

    TControllerWelcome(TKOApplication& application, TWelcome& view);
    ~TControllerWelcome() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    // The user name and the password as typed (the password to the secure store), saved.
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return canLeave; }

    // The buttons' actions.
    void FinalizeAccountSetup();
    void MoveOn();
    void CopyLog();

    // The stage list the settings' sync state asks for.
    std::vector<TKVESyncStage> InitialStages() const;
    // Empty when the URL may be used, else the message that says why not.
    static QString CheckServiceURL(const QString& url);

    bool IsSynchronizing() const { return syncThread != nullptr; }
    // The program ends: a running job is cancelled and waited for, none starts from
    // now on, and the move to the home screen is dropped.
    void ProgramClosing();
    // Called with each new job before it runs (tests shorten its time-out).
    std::function<void(TKVESyncThread&)> OnJobCreated;

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;
    ui::Timer* delayTimer = nullptr;
    bool enablePerformanceTest = false;
    bool canLeave = true;
    TKVESyncThread* syncThread = nullptr;

private:
    void StartInitialSync();
    void SetStep2Text(const QString& text);
    void FitProgressPanel();
    void SetInputsEnabled(bool on);
    void SetGlowPending();
    void SetGlowActive();
    void StageStart(TKVESyncStage current);
    void StageProgress(TKVESyncStage current, const QString& message);
    void StageEnd(TKVESyncStage current, bool succeeded);
    void Done(TKVESyncThread* job);
    void SaveSettings();

    TKOApplication& application;
    TWelcome& view;
    bool closing = false;
    bool toldPasswordNotKept = false;
};

class TWelcome : public TScreenFrame {
public:
    TWelcome(ui::Component* owner, TKOApplication& application);
    ~TWelcome() override;
    QString ClassName() const override { return QStringLiteral("TWelcome"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerWelcome& WelcomeController() const { return *controller; }
    void ProgramClosing() override { controller->ProgramClosing(); }

    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    ui::Text* Label1 = nullptr;
    ui::Text* Label2 = nullptr;
    ui::Text* lblCompany = nullptr;
    ui::Edit* edtURL = nullptr;
    ui::Edit* edtUsername = nullptr;
    ui::Edit* edtPassword = nullptr;
    TKelvaneButton* btnFinalizeAccountSetup = nullptr;
    ui::Text* Label4 = nullptr;
    ui::Rectangle* rectProgressPanel = nullptr;
    ui::Text* textFinalizeAccountTitle = nullptr;
    ui::Text* lblStep1 = nullptr;
    ui::Text* lblStep2 = nullptr;
    ui::Text* lblStep3 = nullptr;
    ui::Text* lblStep4 = nullptr;
    ui::GlowEffect* effectStep1 = nullptr;
    ui::GlowEffect* effectStep2 = nullptr;
    ui::GlowEffect* effectStep3 = nullptr;
    ui::GlowEffect* effectStep4 = nullptr;
    ui::FloatAnimation* animationStep1 = nullptr;
    ui::FloatAnimation* animationStep2 = nullptr;
    TKelvaneButton* btnContinue = nullptr;
    ui::Memo* memStatus = nullptr;
    TKelvaneButton* btnCopyToClipboard = nullptr;
    ui::Memo* memPerformance = nullptr;
    ui::Text* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerWelcome> controller;
};

// The factory that puts the welcome screen on its tab.
TScreenFactory WelcomeScreen(TKOApplication& application);
