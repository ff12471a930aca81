// The account screen on the main form against the fake server: the edits saved when
// the screen is left, the password change, and the logout: refused while the server
// cannot be reached, with an upload first (the local data deleted only after the
// file upload finally succeeded and kept no file on the device), and without one.

#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/ApplicationFolders.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "tests/screens/account/support/AccountScreensFixture.h"
#include "tests/support/HandedOutObjects.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

using accounttest::AccountScreensFixture;
using testsupport::LoggedRequest;

class AccountScreen : public AccountScreensFixture {
protected:
    TAccount& View() { return *AccountFrame(); }
    TControllerAccount& Controller() { return View().AccountController(); }
    TKOSettings* Settings() { return app->StartupObject().Settings(); }
    void Enter() {
        TKOSettings* settings = SignIn();
        settings->SetLastSyncLog(QStringLiteral("User: auditor\nDate: earlier"));
        Start();
        ASSERT_EQ(Current(), TViewEnum::Home);
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Account));
        // The probe connects to the fake server instead of a host on the internet.
        Controller().probeTarget.defaultHost = QStringLiteral("127.0.0.1");
        Controller().probeTarget.port = server->Port();
        Controller().probeTarget.configFile.clear();
    }
    void Leave() {
        Tap(View().btnLeft);
        clock.Advance(20);  // the deferred switch's two ticks
    }
    int StoredFiles() {
        orm::TObjectManager* manager = app->ObjectManager();
        std::unique_lock<std::recursive_mutex> lock(manager->Connection().Mutex());
        return int(manager->CreateCriteria<TIBF_File>().ListObjects().size());
    }
    void PutPhoto(const QString& name) {
        QDir().mkpath(GetPhotoFolder());
        QFile photo(GetPhotoFolder() + u'/' + name);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg");
    }
    int PhotoCount() { return int(QDir(GetPhotoFolder()).entryList(QDir::Files).size()); }
};

TEST_F(AccountScreen, ShowsTheAccountAndSavesTheEditsWhenLeft) {
    Enter();
    EXPECT_EQ(View().edtUsername->GetText(), QStringLiteral("auditor"));
    EXPECT_FALSE(View().edtUsername->Enabled());
    EXPECT_EQ(View().edtPassword->GetText(), QStringLiteral("secret"));
    EXPECT_EQ(View().lblCompany->GetText(), QStringLiteral("Efficiency Co"));
    EXPECT_EQ(View().edtSiteAssessmentDaysFromNow->GetText(), QStringLiteral("2"));
    EXPECT_EQ(View().memStatus->GetText(), QStringLiteral("User: auditor\nDate: earlier"));
    EXPECT_TRUE(View().lblVersion->GetText().startsWith(QStringLiteral("URL: ") + server->Address() + QStringLiteral(", Build: ")));
    EXPECT_TRUE(View().chbSyncBeforeLogout->IsChecked());
    Screenshot(QStringLiteral("AccountAccount"));

    TypeInto(View().edtExternalUserID, QStringLiteral("ext42"));
    TypeInto(View().edtExternalUserPassword, QStringLiteral("hidden"));
    TypeInto(View().edtSiteAssessmentDaysFromNow, QStringLiteral("5x"));  // letters are not taken
    EXPECT_EQ(View().edtSiteAssessmentDaysFromNow->GetText(), QStringLiteral("5"));
    Leave();
    EXPECT_EQ(Current(), TViewEnum::Home);
    TKOSettings* settings = Settings();
    EXPECT_EQ(settings->UserData()->externalSystemUserID().ValueOrDefault(), QStringLiteral("ext42"));
    EXPECT_TRUE(settings->UserData()->isExternalSystemUserIDUpdated().ValueOrDefault());
    EXPECT_EQ(settings->UserData()->externalSystemUserPWD().ValueOrDefault(), QStringLiteral("hidden"));
    EXPECT_EQ(settings->SiteAssessmentDaysFromNow().ValueOrDefault(), 5);
    // The external password is kept in the secure store.
    EXPECT_EQ(secrets.Get(QStringLiteral("TKOUserData.externalSystemUserPWD")).value_or(QString()), QStringLiteral("hidden"));

    // Emptied, the download window is stored as 0; the same id leaves the flag set.
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Account));
    TypeInto(View().edtSiteAssessmentDaysFromNow, QString());
    Leave();
    EXPECT_EQ(Settings()->SiteAssessmentDaysFromNow().ValueOrDefault(-1), 0);
    EXPECT_TRUE(Settings()->UserData()->isExternalSystemUserIDUpdated().ValueOrDefault());
}

TEST_F(AccountScreen, TheSameExternalIDLeavesTheUpdateFlagAsItWas) {
    Enter();
    Leave();
    Settings()->UserData()->SetexternalSystemUserID(QStringLiteral("ext-1"));
    Settings()->UserData()->SetisExternalSystemUserIDUpdated(false);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Account));
    EXPECT_EQ(View().edtExternalUserID->GetText(), QStringLiteral("ext-1"));
    TypeInto(View().edtExternalUserID, QStringLiteral("ext-1"));
    Leave();
    EXPECT_FALSE(Settings()->UserData()->isExternalSystemUserIDUpdated().ValueOrDefault(true));
}

TEST_F(AccountScreen, UpdatePasswordStoresTheNewPasswordInTheSecureStore) {
    Enter();
    TypeInto(View().edtPassword, QStringLiteral("newsecret"));
    Tap(View().btnChangePassword);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Your password has been updated.")});
    EXPECT_EQ(Settings()->Password(), QStringLiteral("newsecret"));
    EXPECT_EQ(secrets.Get(QStringLiteral("TKOSettings.Password")).value_or(QString()), QStringLiteral("newsecret"));
}

// The password typed at the start's prompt is the one the logout's upload sends: the
// job prepared on entering the screen is made again with it.
TEST_F(AccountScreen, APasswordTypedAtTheStartsPromptIsTheOneTheLogoutSends) {
    SignIn();
    Settings()->SetPassword(QString());  // not kept from the last start
    Start();
    ASSERT_EQ(Current(), TViewEnum::Account);
    EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(TControllerAccount::kPasswordNeededMessage)});
    Controller().probeTarget.defaultHost = QStringLiteral("127.0.0.1");
    Controller().probeTarget.port = server->Port();
    Controller().probeTarget.configFile.clear();
    TypeInto(View().edtPassword, QString::fromLatin1(testsupport::FakeServer::Password));
    Tap(View().btnChangePassword);
    server->ClearLog();
    dialogs.Script({ui::mrOk});
    Tap(View().btnLogout);
    ASSERT_TRUE(Pump([this] { return Controller().syncThread && !View().btnLogout->Enabled(); }, 5000));
    ASSERT_TRUE(Pump([this] { return !TKVESyncThread::HasActiveWorker() && Controller().syncThread == nullptr; }));
    clock.Advance(100);
    EXPECT_TRUE(View().memStatus->Lines().contains(QStringLiteral("Synchronization done.")))
        << View().memStatus->GetText().toStdString();
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    // The probe's token request and the job's, each with the typed password.
    const QList<LoggedRequest> tokens = server->RequestsTo("POST", QStringLiteral("Tokens/Token"));
    ASSERT_EQ(tokens.size(), 2);
    for (const LoggedRequest& request : tokens) EXPECT_TRUE(request.body.contains("\"passWord\":\"secret\""));
}

TEST_F(AccountScreen, LogoutWhileTheServerCannotBeReachedDeletesNothing) {
    Enter();
    AddFile(QStringLiteral("Acme"), true);
    PutPhoto(QStringLiteral("p1.jpg"));
    // A port nothing listens on any more.
    auto gone = std::make_unique<testsupport::FakeServer>();
    const int port = gone->Port();
    gone.reset();
    Controller().probeTarget.port = port;
    Tap(View().btnLogout);
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    const QStringList lines = View().memStatus->Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Could not connect to the Kelvane Cloud."));
    EXPECT_EQ(lines[1], QStringLiteral("Error message was:."));
    EXPECT_EQ(lines[2], QStringLiteral("No internet connection."));
    Screenshot(QStringLiteral("AccountLogoutOffline"));
    EXPECT_EQ(StoredFiles(), 1);
    EXPECT_EQ(PhotoCount(), 1);
    EXPECT_EQ(Current(), TViewEnum::Account);
    EXPECT_EQ(Settings()->Username(), QStringLiteral("auditor"));
}

TEST_F(AccountScreen, LogoutWithoutSynchronisingWarnsThenKeepsOnlyTheServiceURL) {
    Enter();
    AddFile(QStringLiteral("Acme"));
    PutPhoto(QStringLiteral("p1.jpg"));
    Tap(View().chbSyncBeforeLogout);
    EXPECT_FALSE(View().chbSyncBeforeLogout->IsChecked());
    dialogs.Script({ui::mrOk});
    Tap(View().btnLogout);
    ASSERT_TRUE(Pump([this] { return View().AccountController().timer->Enabled(); }, 5000));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Files will not be synchronized!\r\nDo you want to logout?")});
    EXPECT_EQ(dialogs.Records()[0].type, ui::MsgDlgType::Warning);
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), 0);
    clock.Advance(100);
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_EQ(StoredFiles(), 0);
    EXPECT_EQ(PhotoCount(), 0);
    EXPECT_EQ(Settings()->PortalURL(), server->Address());
    EXPECT_TRUE(Settings()->Username().isEmpty());
    EXPECT_TRUE(Settings()->Password().isEmpty());
    EXPECT_FALSE(Settings()->SyncState()->IsFirstSyncDone());
    EXPECT_FALSE(Settings()->IsUserAndPasswordCorrect());
    EXPECT_EQ(WelcomeFrame()->edtURL->GetText(), server->Address());
    EXPECT_TRUE(WelcomeFrame()->edtUsername->GetText().isEmpty());
    // The account screen is not in the history: going back does not lead there.
    EXPECT_FALSE(app->PresentationController().History().contains(TViewEnum::Account));
    Screenshot(QStringLiteral("AccountLogoutWelcome"));
}

// A user works on a file, the screens' hand-over fields pointing into it; the user
// logs out and the fake server's user signs in on the welcome screen and opens a file.
// The application holds nothing of the first user's store: reading what it hands out,
// as the screens do, touches no freed object.
TEST_F(AccountScreen, AnotherUserSignsInAfterALogoutWithNothingOfTheFirstHeld) {
    Enter();
    Settings()->SetUserID(QStringLiteral("{0000000B-0000-0000-0000-00000000000B}"));
    Settings()->SetFullName(QStringLiteral("Blake Before"));
    TIBF_File* file = AddFile(QStringLiteral("Acme"));
    auto* program = new TIBF_Program();
    program->SetTitle(QStringLiteral("Lighting 2024"));
    file->Set_Program(program);
    auto* area = new TIBF_Area();
    area->SetName(QStringLiteral("Kitchen"));
    area->Set_File(file);
    file->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetName(QStringLiteral("Desk lamp"));
    item->SetArea(area);
    area->AreaItems()->Add(item);
    auto* utility = new TIBF_Utility();
    utility->Set_File(file);
    file->Utilities()->Add(utility);
    auto* cost = new TIBF_TieredCost();
    cost->SetUtility(utility);
    utility->TieredCosts()->Add(cost);
    auto* schedule = new TIBF_OperatingSchedule();
    schedule->Set_File(file);
    file->Operating_Schedules()->Add(schedule);
    auto* control = new TIBF_ControlAreaItem();
    control->SetControl(item);
    control->SetAreaItemLinkID(rtl::TGUID::NewGuid());
    item->ControlledItems()->Add(control);
    app->SaveAnchor();
    app->SetCurrentFile(file);
    app->currentArea = area;
    app->currentAreaItem = item;
    app->currentUtility = utility;
    app->currentTieredCost = cost;
    app->currentOperatingSchedule = schedule;
    app->currentControlAreaItem = control;
    ASSERT_EQ(testsupport::ReadHandedOutObjects(*app).size(), 10);

    Tap(View().chbSyncBeforeLogout);
    dialogs.Script({ui::mrOk});
    Tap(View().btnLogout);
    ASSERT_TRUE(Pump([this] { return View().AccountController().timer->Enabled(); }, 5000));
    clock.Advance(100);
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    // Only the settings row and a new, empty anchor row are read anew.
    for (const QString& line : testsupport::ReadHandedOutObjects(*app))
        EXPECT_TRUE(line.startsWith(QStringLiteral("user ")) || line.startsWith(QStringLiteral("anchor "))) << line.toStdString();

    TWelcome& welcome = *WelcomeFrame();
    TypeInto(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName));
    TypeInto(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password));
    Tap(welcome.btnFinalizeAccountSetup);
    ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }));
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    clock.Advance(500);
    ASSERT_EQ(Current(), TViewEnum::Home);
    const QList<TIBF_File*> files = LocalFiles();
    ASSERT_EQ(files.size(), 2);
    app->SetCurrentFile(files[0]);
    QStringList expected{QStringLiteral("file ") + files[0]->ID.ToString()};
    if (const TIBF_Program* program = files[0]->_Program()) expected << QStringLiteral("program ") + program->Title();
    expected << QStringLiteral("user ") + QString::fromLatin1(testsupport::FakeServer::FullName)
             << QStringLiteral("anchor ") + app->StartupObject().AnchorObject()->ID.ToString();
    EXPECT_EQ(testsupport::ReadHandedOutObjects(*app), expected);
    EXPECT_EQ(app->GetUserID(), QString::fromLatin1(testsupport::FakeServer::UserID));
}

// ---- logout with an upload first, by the job's outcome ----------------------------------------

struct LogoutCase {
    const char* name;
    std::function<void(testsupport::FakeServer&, const QString& fileID)> script;
    bool wiped;
};

void PrintTo(const LogoutCase& c, std::ostream* os) { *os << c.name; }

class AccountLogout : public AccountScreen, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(AccountLogout, DeletesTheLocalDataOnlyAfterAFinallySuccessfulFileUpload) {
    const LogoutCase& c = GetParam();
    Enter();
    TIBF_File* file = AddFile(QStringLiteral("Acme"), true);
    PutPhoto(QStringLiteral("p1.jpg"));
    c.script(*server, file->ID.ToString());
    // The retry runs without its pause (the fake clock stands still here).
    Controller().OnJobCreated = [](TKVESyncThread& job) {
        job.maxRetryCount = 1;
        job.firstRetryPauseMs = 0;
    };
    dialogs.Script({ui::mrOk});
    Tap(View().btnLogout);
    ASSERT_TRUE(Pump([this] { return Controller().syncThread && !View().btnLogout->Enabled(); }, 5000));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Do you want to logout?")});
    ASSERT_TRUE(Pump([this] { return !TKVESyncThread::HasActiveWorker() && Controller().syncThread == nullptr; }));
    clock.Advance(100);
    const QStringList lines = View().memStatus->Lines();
    EXPECT_EQ(lines.value(0), QStringLiteral("Start synchronization..."));
    EXPECT_EQ(lines.value(1), QStringLiteral("User: auditor"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Processing step 1 of 5")));
    EXPECT_FALSE(View().memStatus->GetText().contains(QStringLiteral("secret")));
    if (c.wiped) {
        EXPECT_TRUE(lines.contains(QStringLiteral("Synchronization done.")));
        EXPECT_EQ(Current(), TViewEnum::Welcome);
        EXPECT_EQ(StoredFiles(), 0);
        EXPECT_EQ(PhotoCount(), 0);
        EXPECT_TRUE(Settings()->Username().isEmpty());
        EXPECT_EQ(Settings()->PortalURL(), server->Address());
    } else {
        EXPECT_TRUE(lines.contains(QStringLiteral("Synchronization FAILED!")));
        EXPECT_EQ(lines.last(), QStringLiteral("You could either logout without synchronizing, try again or cancel logout"));
        EXPECT_EQ(Current(), TViewEnum::Account);
        EXPECT_EQ(StoredFiles(), 1);
        EXPECT_EQ(PhotoCount(), 1);
        EXPECT_EQ(Settings()->Username(), QStringLiteral("auditor"));
        EXPECT_TRUE(View().btnLogout->Enabled());
        EXPECT_EQ(Settings()->LastSyncLog().ValueOrDefault(), View().memStatus->GetText());
        Screenshot(QStringLiteral("AccountLogoutFailed"));
    }
}

const LogoutCase kLogouts[] = {
    {"Uploaded", [](testsupport::FakeServer&, const QString&) {}, true},
    {"OnlyDisconnectFails",
     [](testsupport::FakeServer& s, const QString&) { s.FailFirst("DELETE", QStringLiteral("Tokens/Token"), 100, 500); }, true},
    {"UploadActivityFails",
     [](testsupport::FakeServer& s, const QString&) {
         s.FailFirst("PUT", QStringLiteral("FileActivities/Activity"), 100, 500);
     },
     true},
    {"FileUploadFails",
     [](testsupport::FakeServer& s, const QString& id) { s.RefuseUpload(id, 500); }, false},
    {"FileRefusedAsLocked",
     [](testsupport::FakeServer& s, const QString& id) { s.RefuseUpload(id, 409); }, false},
    {"TokenRefused",
     [](testsupport::FakeServer& s, const QString&) {
         // The probe's token request passes; every one after it is refused.
         s.Script("POST", QStringLiteral("Tokens/Token"), {200, R"({"token":"t","userID":"u","BearerToken":"b"})"});
         for (int i = 0; i < 10; ++i) s.Script("POST", QStringLiteral("Tokens/Token"), {401, ""});
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Table, AccountLogout, ::testing::ValuesIn(kLogouts),
                         [](const ::testing::TestParamInfo<LogoutCase>& info) { return std::string(info.param.name); });

// ---- the password across two starts ------------------------------------------------------

// A desktop's secure store as the program sees it: a password set in it lasts as
// `keeping` says (across starts when Kept; else for the run, for that reason).
class DesktopSecureStore : public device::MemorySecureStore {
public:
    explicit DesktopSecureStore(device::SecretKeeping keeping)
        : MemorySecureStore(keeping == device::SecretKeeping::Kept ? device::SecretLifetime::Device
                                                                   : device::SecretLifetime::Run),
          m_keeping(keeping) {}
    device::SecretKeeping Keeping(const QString&) const override { return m_keeping; }

private:
    const device::SecretKeeping m_keeping;
};

// One case of the table: the secure store of the desktop, what the user types when a
// password is asked for at the second start (null: nothing, the user goes on), and
// what follows.
struct StartsCase {
    const char* name;
    // Kept: a Secret Service; NoService: none; NoCollection, Locked: a Secret Service
    // whose keyring has no login collection, or a locked one.
    device::SecretKeeping keeping;
    const char* typed;                // at the second start's password prompt
    TViewEnum secondScreen;           // the first screen of the second start
    int tokenRequests;                // the second start's synchronisation sends (connect, user)
    const char* syncText;             // a line the synchronisation's log holds
    bool completed;                   // it ends with "Sync Complete"
};

void PrintTo(const StartsCase& c, std::ostream* os) { *os << c.name; }

const StartsCase kStarts[] = {
    {"SecretServiceKeepsIt", device::SecretKeeping::Kept, nullptr, TViewEnum::Home, 2, "Connected to server : ", true},
    {"NoSecretServiceAskedAgain", device::SecretKeeping::NoService, "secret", TViewEnum::Account, 2,
     "Connected to server : ", true},
    {"NoSecretServiceNothingTyped", device::SecretKeeping::NoService, nullptr, TViewEnum::Account, 0,
     TKVESyncThread::NoPasswordText, false},
    {"NoSecretServiceWrongPasswordTyped", device::SecretKeeping::NoService, "wrong", TViewEnum::Account, 1,
     "Kelvane Cloud Authentication Failed! (username/password) was incorrect!", false},
    {"KeyringWithoutLoginCollectionAskedAgain", device::SecretKeeping::NoCollection, "secret", TViewEnum::Account, 2,
     "Connected to server : ", true},
    {"LockedKeyringAskedAgain", device::SecretKeeping::Locked, "secret", TViewEnum::Account, 2,
     "Connected to server : ", true},
};

class PasswordAcrossStarts : public AccountScreensFixture, public ::testing::WithParamInterface<StartsCase> {
protected:
    // The bytes of every file under the documents folder that hold `text` (UTF-8 or
    // UTF-16), by path.
    QStringList FilesHolding(const QString& text) const {
        QStringList found;
        QDirIterator it(documents->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            if (bytes.contains(text.toUtf8()) || bytes.contains(utf16)) found << path;
        }
        return found;
    }
    int Told(const QString& message) const { return int(dialogs.Texts().count(message)); }
    // Every message that says the password is not kept.
    int ToldNotKept() const {
        return int(dialogs.Texts().filter(QStringLiteral("This device cannot keep your password")).size());
    }
    int TokenRequests() const { return int(server->RequestsTo("POST", QStringLiteral("Tokens/Token")).size()); }
};

// First start: sign in on the welcome screen (a wrong password first, then the right
// one); second start on the same documents folder: the password kept, or asked for on
// the account screen before anything talks to the server; then "Sync All".
TEST_P(PasswordAcrossStarts, TheSecondStartHasThePasswordOrAsksForIt) {
    const StartsCase& c = GetParam();
    const QString password = QString::fromLatin1(testsupport::FakeServer::Password);
    DesktopSecureStore firstStore(c.keeping);
    const bool kept = c.keeping == device::SecretKeeping::Kept;
    const QString notKept = TControllerWelcome::PasswordNotKeptMessage(c.keeping);
    auto firstScope = std::make_unique<device::SecureStoreScope>(&firstStore);

    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    TWelcome& welcome = *WelcomeFrame();
    TypeInto(welcome.edtURL, server->Address());
    TypeInto(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName));
    TypeInto(welcome.edtPassword, QStringLiteral("nope"));
    Tap(welcome.btnFinalizeAccountSetup);
    ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }));
    EXPECT_EQ(welcome.lblStep2->GetText(),
              QStringLiteral("Failed: No Connection Kelvane Cloud Authentication Failed! (username/password) was "
                             "incorrect!\r\nTry again or contact support."));
    TypeInto(welcome.edtPassword, password);
    Tap(welcome.btnFinalizeAccountSetup);
    ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }));
    ASSERT_EQ(welcome.lblStep2->GetText(), QStringLiteral("Done..."));
    clock.Advance(500);
    ASSERT_EQ(Current(), TViewEnum::Home);
    // Told once, when signing in, why the password is not kept and that it will be
    // asked for again; not at the second attempt.
    EXPECT_EQ(kept, notKept.isEmpty());
    EXPECT_EQ(ToldNotKept(), kept ? 0 : 1);
    if (!kept) {
        EXPECT_EQ(Told(notKept), 1);
    }
    EXPECT_EQ(TokenRequests(), 3) << "the wrong password, then the connect and the user stages";

    // The second start: the keyring still holds the password; a store in memory went
    // with the program.
    std::unique_ptr<DesktopSecureStore> secondStore;
    device::ISecureStore* store = &firstStore;
    if (!kept) {
        secondStore = std::make_unique<DesktopSecureStore>(c.keeping);
        store = secondStore.get();
    }
    Restart();
    firstScope.reset();
    firstScope = std::make_unique<device::SecureStoreScope>(store);
    server->ClearLog();
    const int toldBefore = int(dialogs.Texts().size());
    Start();
    ASSERT_EQ(Current(), c.secondScreen);
    EXPECT_EQ(server->Count(), 0) << "nothing talks to the server at the start";
    if (c.secondScreen == TViewEnum::Account) {
        TAccount& account = *AccountFrame();
        EXPECT_EQ(dialogs.Texts().mid(toldBefore), QStringList{QString::fromLatin1(TControllerAccount::kPasswordNeededMessage)});
        EXPECT_EQ(account.edtPassword->GetText(), QString());
        EXPECT_EQ(account.edtUsername->GetText(), QStringLiteral("auditor"));
        EXPECT_EQ(app->PresentationController().History().last(), TViewEnum::Home) << "going back leads home";
        Screenshot(QStringLiteral("AccountPasswordAskedAtStart_") + QString::fromLatin1(c.name));
        if (c.typed) {
            TypeInto(account.edtPassword, QString::fromLatin1(c.typed));
            Tap(account.btnChangePassword);
            EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("Your password has been updated."));
        }
        Tap(account.btnLeft);
        clock.Advance(20);  // the deferred switch's two ticks
        ASSERT_EQ(Current(), TViewEnum::Home);
    } else {
        EXPECT_EQ(int(dialogs.Texts().size()), toldBefore) << "nothing asked";
    }
    EXPECT_EQ(ToldNotKept(), kept ? 0 : 1) << "not told again";

    // The home screen here is a stand-in without buttons: the synchronisation screen
    // is presented as its Sync button would.
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    TSynchronize& sync = *SynchronizeFrame();
    Tap(sync.btnSyncAll);
    ASSERT_TRUE(Pump([&] { return sync.SynchronizeController().syncThread == nullptr; }) &&
                Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    EXPECT_EQ(TokenRequests(), c.tokenRequests);
    for (const LoggedRequest& request : server->RequestsTo("POST", QStringLiteral("Tokens/Token")))
        EXPECT_FALSE(request.body.contains("\"passWord\":\"\"")) << "an empty password is never sent";
    const QString log = sync.memLog->GetText();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.syncText))) << log.toStdString();
    EXPECT_EQ(sync.lblComplete->GetText(), c.completed ? QStringLiteral("Sync Complete") : QStringLiteral("Sync Failed"));
    Screenshot(QStringLiteral("AccountPasswordSync_") + QString::fromLatin1(c.name));

    // The password is written in the clear nowhere on the device: not in the store,
    // the log files or the stored sync logs.
    EXPECT_EQ(FilesHolding(password), QStringList());
    EXPECT_EQ(FilesHolding(QStringLiteral("nope")), QStringList());
    Tap(sync.btnClose);
    clock.Advance(20);
    // The store is gone before the test's stores are.
    Restart();
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordAcrossStarts, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartsCase>& info) { return std::string(info.param.name); });

}  // namespace
