// The welcome screen on the main form against the fake server, driven through the
// window as a user meets it: the first start shows it; the address, user name and
// password are typed and "Finalize Account Setup" is tapped; the initial
// synchronisation downloads the definitions, programs, catalogue, files and logos with
// its step rows and log; half a second after "Done..." the home screen follows.

#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "platform/ui/TextLayout.h"
#include "sync/SyncJob.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/account/support/AccountScreensFixture.h"
#include "tests/support/LogCapture.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

using accounttest::AccountScreensFixture;
using testsupport::FakeServer;

class WelcomeScreen : public AccountScreensFixture {
protected:
    TWelcome& View() { return *WelcomeFrame(); }
    void Fill(const QString& url, const QString& user, const QString& password) {
        TypeInto(View().edtURL, url);
        TypeInto(View().edtUsername, user);
        TypeInto(View().edtPassword, password);
    }
    bool WaitForJob() {
        return Pump([this] { return !View().WelcomeController().IsSynchronizing(); }) &&
               Pump([] { return !TKVESyncThread::HasActiveWorker(); });
    }
    TKOSettings* Settings() { return app->StartupObject().Settings(); }
};

TEST_F(WelcomeScreen, FirstStartSignInDownloadsEverythingAndMovesOnToHome) {
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_FALSE(View().rectProgressPanel->Visible());
    EXPECT_TRUE(View().WelcomeController().CanLeaveView());
    // Without config.xml no address is known: the field is empty and shows its prompt.
    EXPECT_EQ(View().edtURL->GetText(), QString());
    EXPECT_EQ(View().edtURL->TextPrompt(), QStringLiteral("https://"));
    Screenshot(QStringLiteral("AccountWelcomeFirstStart"));

    Fill(server->Address(), QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password));
    EXPECT_EQ(View().edtURL->GetText(), server->Address());
    EXPECT_EQ(View().edtUsername->GetText(), QStringLiteral("auditor"));
    EXPECT_EQ(View().edtPassword->GetText(), QStringLiteral("secret"));
    Screenshot(QStringLiteral("AccountWelcomeTyped"));
    Tap(View().btnFinalizeAccountSetup);
    EXPECT_TRUE(View().rectProgressPanel->Visible());
    EXPECT_FALSE(View().btnFinalizeAccountSetup->Enabled());
    EXPECT_FALSE(View().WelcomeController().CanLeaveView());
    ASSERT_TRUE(WaitForJob());

    EXPECT_EQ(View().lblStep2->GetText(), QStringLiteral("Done..."));
    EXPECT_EQ(View().lblStep1->GetText(), QStringLiteral("Processing step 9 of 9"));
    EXPECT_FALSE(View().lblStep3->Visible());
    Screenshot(QStringLiteral("AccountWelcomeDone"));
    const QStringList log = View().memStatus->Lines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("User: auditor"));
    EXPECT_EQ(log[1], QStringLiteral("URL: ") + server->Address());
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("Date: ")));
    // Each stage's step line and start text, and its end text, in the job's order.
    QStringList expected;
    const QStringList starts{"Connecting to server...", "Getting User Data...", "Getting Definitions...",
                             "Getting Programs...", "Getting Catalog Items...", "Getting Files...",
                             "Posting Download Activities...", "Getting Logos...", "Disconnecting from server..."};
    const QStringList ends{"Connected to server", "Getting User Data finished", "Getting Definitions finished",
                           "Getting Programs finished", "Getting Catalog Items finished", "Getting Files finished",
                           "Posting Download Activities finished", "Getting Logos finished", "Disconnected from server"};
    qsizetype at = 3;
    for (int i = 0; i < starts.size(); ++i) {
        const qsizetype step = log.indexOf(QStringLiteral("Processing step %1 of 9").arg(i + 1), at);
        ASSERT_GE(step, 0) << "no step " << i + 1;
        EXPECT_EQ(log.value(step + 1), starts[i]);
        const qsizetype end = log.indexOf(ends[i], step);
        EXPECT_GT(end, step) << qPrintable(ends[i]);
        at = step + 1;
    }
    // The password reaches neither the log nor the stored log.
    EXPECT_FALSE(View().memStatus->GetText().contains(QStringLiteral("secret")));
    TKOSettings* settings = Settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->PortalURL(), server->Address());
    EXPECT_EQ(settings->Username(), QStringLiteral("auditor"));
    EXPECT_EQ(settings->Password(), QStringLiteral("secret"));
    EXPECT_TRUE(settings->SyncState()->IsFirstSyncDone());
    EXPECT_EQ(settings->LastSyncLog().ValueOrDefault(), View().memStatus->GetText());
    EXPECT_EQ(settings->SiteAssessmentDaysFromNow().ValueOrDefault(), 2);
    EXPECT_EQ(LocalFiles().size(), 2);
    EXPECT_EQ(server->RequestsTo("GET", QStringLiteral("Files/AssignedFiles")).size(), 1);

    clock.Advance(499);
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    clock.Advance(1);
    EXPECT_EQ(Current(), TViewEnum::Home);
    Screenshot(QStringLiteral("AccountWelcomeHome"));
}

// A file the server sends that does not read: the first synchronisation completes
// without it, and before the home screen the second step row says which file was not
// stored, why and what to do; "Continue" goes on when the user has read it (no timer
// does), and the log, stored too, ends with the same line.
TEST_F(WelcomeScreen, AFileNotStoredIsSaidBeforeHomeAndContinueGoesOn) {
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    // The first file's reply, once: no JSON object.
    server->Script("GET", QStringLiteral("Files/File"), {200, "[]"});
    Fill(server->Address(), QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());

    const QString line = QStringLiteral("file {F11E0000-0000-4000-8000-000000000001} [Acme] is not stored: the reply with the "
                                        "file cannot be read: it is not a JSON object. This device has no copy of it; the "
                                        "program's operator must correct the file on the server.");
    EXPECT_EQ(View().lblStep2->GetText(), QStringLiteral("Done, but not everything was stored. One item was not stored.\r\n- ") +
                                              line + QStringLiteral("\r\nTap Continue to go on to your projects."));
    EXPECT_TRUE(View().btnContinue->Visible());
    EXPECT_FALSE(View().WelcomeController().CanLeaveView());
    // Nothing of the panel or the button is covered: the log starts below both.
    EXPECT_GE(View().btnContinue->Position().y,
              View().rectProgressPanel->Position().y + View().rectProgressPanel->Height());
    EXPECT_GE(View().memStatus->Position().y, View().btnContinue->Position().y + View().btnContinue->Height());
    Screenshot(QStringLiteral("AccountWelcomeNotStored"));
    const QStringList log = View().memStatus->Lines();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("One item was not stored."));
    EXPECT_EQ(log.last(), QStringLiteral("Not stored: ") + line);
    EXPECT_EQ(Settings()->LastSyncLog().ValueOrDefault(), View().memStatus->GetText());
    EXPECT_TRUE(Settings()->SyncState()->IsFirstSyncDone());
    EXPECT_EQ(LocalFiles().size(), 1);

    // No timer moves on while the user reads; "Continue" does.
    clock.Advance(5000);
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    Tap(View().btnContinue);
    ASSERT_TRUE(Pump([this] { return Current() == TViewEnum::Home; }, 5000));
    EXPECT_FALSE(View().btnContinue->Visible());
}

struct InputCase {
    const char* name;
    const char* url;  // "@" stands for the fake server's address
    const char* user;
    const char* password;
    QStringList messages;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

const QString kHttpsOnly =
    QStringLiteral("The Service URL must be a secure address starting with https:// (http:// only for a server on this device).");

const InputCase kInputs[] = {
    {"Empty", "", "", "", {"Password or Username is missing!", "Service URL is missing! Contact support!"}},
    {"NoPassword", "@", "auditor", "", {"Password or Username is missing!"}},
    {"NoUser", "@", "", "secret", {"Password or Username is missing!"}},
    {"NoURL", "", "auditor", "secret", {"Service URL is missing! Contact support!"}},
    {"PlainHttpToAnotherHost", "http://example.com", "auditor", "secret", {kHttpsOnly}},
    {"NoScheme", "example.com", "auditor", "secret", {kHttpsOnly}},
    {"FtpScheme", "ftp://example.com", "auditor", "secret", {kHttpsOnly}},
    {"LookalikeLoopback", "http://127.0.0.1.example.com", "auditor", "secret", {kHttpsOnly}},
};

class WelcomeInput : public WelcomeScreen, public ::testing::WithParamInterface<InputCase> {};

TEST_P(WelcomeInput, RefusesIncompleteOrInsecureInputAndStartsNothing) {
    const InputCase& c = GetParam();
    Start();
    const QString storedURL = Settings()->PortalURL();
    const QString url = QString::fromLatin1(c.url) == QLatin1String("@") ? server->Address() : QString::fromLatin1(c.url);
    Fill(url, QString::fromLatin1(c.user), QString::fromLatin1(c.password));
    Tap(View().btnFinalizeAccountSetup);
    EXPECT_EQ(dialogs.Texts(), c.messages);
    EXPECT_FALSE(View().WelcomeController().IsSynchronizing());
    EXPECT_TRUE(View().btnFinalizeAccountSetup->Enabled());
    EXPECT_FALSE(View().rectProgressPanel->Visible());
    EXPECT_EQ(server->Count(), 0);
    EXPECT_EQ(Settings()->PortalURL(), storedURL);
}

INSTANTIATE_TEST_SUITE_P(Table, WelcomeInput, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(WelcomeServiceURL, TakesHttpsAndHttpOnlyForLoopbackHosts) {
    for (const char* good : {"https://cloud.example.com", "HTTPS://cloud.example.com/api", "http://127.0.0.1:8080",
                             "http://localhost:31000", "http://[::1]:9000"})
        EXPECT_TRUE(TControllerWelcome::CheckServiceURL(QString::fromLatin1(good)).isEmpty()) << good;
    for (const char* bad : {"http://cloud.example.com", "http://128.0.0.1", "https://", "cloud.example.com"})
        EXPECT_EQ(TControllerWelcome::CheckServiceURL(QString::fromLatin1(bad)), kHttpsOnly) << bad;
}

// A failure's whole text stays readable: the second step row and the panel grow with
// it (the last line "Try again or contact support." included) and the log gives way.
TEST_F(WelcomeScreen, AFailureShowsItsWholeTextInTheGrowingProgressPanel) {
    Start();
    // Nothing listens on port 1 of this device: the connection is refused at once.
    Fill(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("auditor"), QStringLiteral("secret"));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    ui::Text* row = View().lblStep2;
    ui::Rectangle* panel = View().rectProgressPanel;
    const QString failure = row->GetText();
    ASSERT_TRUE(failure.startsWith(QStringLiteral("Failed: No Connection "))) << failure.toStdString();
    ASSERT_TRUE(failure.endsWith(QStringLiteral("\r\nTry again or contact support."))) << failure.toStdString();
    const QImage image = Screenshot(QStringLiteral("AccountWelcomeConnectionFailed"));

    // Every line laid out and none cut: the last one is the advice, inside the row.
    const ui::TextLayout& layout = row->Layout();
    ASSERT_FALSE(layout.Lines().empty());
    EXPECT_EQ(layout.Lines().back().text, QStringLiteral("Try again or contact support."));
    EXPECT_LE(layout.TextSize().height, row->Height());
    EXPECT_GT(row->Height(), 64.0f);  // taller than the row's own height
    // The row inside the panel, the panel above the log.
    EXPECT_LE(row->Position().y + row->Height(), panel->Height());
    EXPECT_EQ(panel->Height(),
              View().textFinalizeAccountTitle->Height() + View().lblStep1->Height() + row->Height() + 15);
    const ui::RectF panelRect = panel->AbsoluteRect();
    EXPECT_LT(panelRect.bottom, View().memStatus->AbsoluteRect().top);
    // Drawn: the advice's line leaves ink in the panel's lower part, below the row's
    // former height.
    const ui::RectF rowRect = row->AbsoluteRect();
    EXPECT_FALSE(uitest::InkBox(image, QRectF(rowRect.left, rowRect.top + 64, rowRect.right - rowRect.left,
                                              rowRect.bottom - rowRect.top - 64),
                                0xFFFFFFFF)
                     .isEmpty());

    // A short text again: the row keeps its own height.
    Fill(server->Address(), QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(row->GetText(), QStringLiteral("Done..."));
    EXPECT_EQ(row->Height(), 64.0f);
    EXPECT_LT(panel->AbsoluteRect().bottom, View().memStatus->AbsoluteRect().top);
    Settle();
}

// Closing the window ends the program: on the home screen it goes back to nothing, so
// the welcome screen below does not start its synchronisation on the way out, and
// nothing entered afterwards starts one.
TEST_F(WelcomeScreen, ClosingTheWindowOnTheHomeScreenStartsNoJob) {
    TKOSettings* settings = SignIn();
    settings->SyncState()->SetIsFirstSyncDone(false);
    settings->SyncState()->SetIsFilesDownloaded(false);
    app->ObjectManager()->SaveOrUpdate(settings);
    app->ObjectManager()->Flush();
    Start();
    ASSERT_TRUE(WaitForJob());
    clock.Advance(500);
    ASSERT_EQ(Current(), TViewEnum::Home);
    const int requests = server->Count();

    host->Widget()->close();
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_FALSE(View().WelcomeController().IsSynchronizing());
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    // A screen change that still comes (a queued call) enters the welcome screen
    // without a job.
    ASSERT_TRUE(app->PresentationController().Back());
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_FALSE(View().WelcomeController().IsSynchronizing());
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    EXPECT_EQ(server->Count(), requests);
}

// A job that runs when the window closes is cancelled and waited for: when the close
// returns, no worker is left to use the application on its way out, and the move to
// the home screen is dropped.
TEST_F(WelcomeScreen, ClosingTheWindowWhileAJobRunsCancelsItAndWaitsForIt) {
    TKOSettings* settings = SignIn();
    settings->SyncState()->SetIsFirstSyncDone(false);
    settings->SyncState()->SetIsFilesDownloaded(false);
    app->ObjectManager()->SaveOrUpdate(settings);
    app->ObjectManager()->Flush();
    testsupport::LogCapture log;
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    ASSERT_TRUE(View().WelcomeController().IsSynchronizing());

    host->Widget()->close();
    EXPECT_FALSE(View().WelcomeController().IsSynchronizing());
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.Cancel: cancellation requested")).size(), 1);
    EXPECT_TRUE(log.LinesWith(QStringLiteral("Exception in TKVESyncThread")).isEmpty());
    clock.Advance(1000);
    EXPECT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
}

TEST_F(WelcomeScreen, AWrongPasswordFailsOnConnectAndLetsTheUserTryAgain) {
    Start();
    Fill(server->Address(), QStringLiteral("auditor"), QStringLiteral("wrong"));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    // The token request's own text follows "No Connection ".
    const QString failure = View().lblStep2->GetText();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Failed: No Connection Kelvane Cloud Authentication Failed!"))) << qPrintable(failure);
    EXPECT_TRUE(failure.endsWith(QStringLiteral("\r\nTry again or contact support."))) << qPrintable(failure);
    Screenshot(QStringLiteral("AccountWelcomeWrongPassword"));
    EXPECT_TRUE(View().btnFinalizeAccountSetup->Enabled());
    EXPECT_TRUE(View().edtPassword->Enabled());
    EXPECT_FALSE(View().WelcomeController().CanLeaveView());
    EXPECT_FALSE(Settings()->SyncState()->IsFirstSyncDone());
    EXPECT_EQ(View().memStatus->Lines().filter(QStringLiteral("Failed: Kelvane Cloud Authentication Failed!")).size(), 1);
    EXPECT_EQ(Settings()->LastSyncLog().ValueOrDefault(), View().memStatus->GetText());
    clock.Advance(1000);
    EXPECT_EQ(Current(), TViewEnum::Welcome);

    // Corrected, the same screen signs in.
    TypeInto(View().edtPassword, QStringLiteral("secret"));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(View().lblStep2->GetText(), QStringLiteral("Done..."));
    clock.Advance(500);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

struct StageListCase {
    const char* name;
    std::function<void(TKOSyncState&)> set;
    std::vector<TKVESyncStage> stages;
};

void PrintTo(const StageListCase& c, std::ostream* os) { *os << c.name; }

class WelcomeStages : public WelcomeScreen, public ::testing::WithParamInterface<StageListCase> {};

TEST_P(WelcomeStages, ListsOnlyTheMissingStages) {
    Start();
    TKOSyncState* state = Settings()->SyncState();
    GetParam().set(*state);
    EXPECT_EQ(View().WelcomeController().InitialStages(), GetParam().stages);
}

const StageListCase kStageLists[] = {
    {"Nothing",
     [](TKOSyncState&) {},
     {kvessConnect, kvessGetUser, kvessGetDefinitions, kvessGetPrograms, kvessGetAreaItems, kvessGetFiles,
      kvessPostDownloadActivities, kvessGetLogos, kvessDisConnect}},
    {"Everything",
     [](TKOSyncState& s) {
         s.SetIsUserLoaded(true);
         s.SetIsClassMappingsLoaded(true);
         s.SetIsProgramsDownloaded(true);
         s.SetIsAreaItemsDownloaded(true);
         s.SetIsFilesDownloaded(true);
         s.SetIsLogosDownloaded(true);
     },
     {kvessConnect, kvessDisConnect}},
    {"UserLoadedFalseAndLogosWithoutValue",
     [](TKOSyncState& s) {
         s.SetIsUserLoaded(false);
         s.SetIsClassMappingsLoaded(true);
         s.SetIsProgramsDownloaded(true);
         s.SetIsAreaItemsDownloaded(true);
         s.SetIsFilesDownloaded(true);
     },
     {kvessConnect, kvessGetUser, kvessGetLogos, kvessDisConnect}},
    {"OnlyFilesMissing",
     [](TKOSyncState& s) {
         s.SetIsUserLoaded(true);
         s.SetIsClassMappingsLoaded(true);
         s.SetIsProgramsDownloaded(true);
         s.SetIsAreaItemsDownloaded(true);
         s.SetIsLogosDownloaded(true);
     },
     {kvessConnect, kvessGetFiles, kvessPostDownloadActivities, kvessDisConnect}},
};

INSTANTIATE_TEST_SUITE_P(Table, WelcomeStages, ::testing::ValuesIn(kStageLists),
                         [](const ::testing::TestParamInfo<StageListCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The log is each visit's own: after a first sign-in, a logout from the account screen
// (with the synchronisation before it) brings the screen back with an empty log, and the
// second sign-in shows and stores only its own synchronisation.
TEST_F(WelcomeScreen, TheLogStartsEmptyOnEachEntryAndStoresOnlyItsOwnSynchronisation) {
    Start();
    Fill(server->Address(), QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    clock.Advance(500);
    ASSERT_EQ(Current(), TViewEnum::Home);
    ASSERT_TRUE(View().memStatus->GetText().startsWith(QStringLiteral("User: auditor")));

    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Account));
    TControllerAccount& account = AccountFrame()->AccountController();
    // The probe connects to the fake server instead of a host on the internet.
    account.probeTarget.defaultHost = QStringLiteral("127.0.0.1");
    account.probeTarget.port = server->Port();
    account.probeTarget.configFile.clear();
    ASSERT_TRUE(AccountFrame()->chbSyncBeforeLogout->IsChecked());
    dialogs.Script({ui::mrOk});
    Tap(AccountFrame()->btnLogout);
    ASSERT_TRUE(Pump([&] { return account.syncThread != nullptr; }, 5000));
    ASSERT_TRUE(Pump([&] { return !TKVESyncThread::HasActiveWorker() && account.syncThread == nullptr; }));
    clock.Advance(100);
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_EQ(View().memStatus->GetText(), QString());
    Screenshot(QStringLiteral("AccountWelcomeAfterLogout"));

    Fill(server->Address(), QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password));
    Tap(View().btnFinalizeAccountSetup);
    ASSERT_TRUE(WaitForJob());
    const QStringList log = View().memStatus->Lines();
    EXPECT_EQ(log.value(0), QStringLiteral("User: auditor"));
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^User: "))).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(Settings()->LastSyncLog().ValueOrDefault(), View().memStatus->GetText());
    clock.Advance(500);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

TEST_F(WelcomeScreen, ConfirmedCredentialsStartTheSynchronisationAtOnceAndTheLogCanBeCopied) {
    TKOSettings* settings = SignIn();
    TKOSyncState* state = settings->SyncState();
    state->SetIsFirstSyncDone(false);
    state->SetIsFilesDownloaded(false);
    app->ObjectManager()->SaveOrUpdate(settings);
    app->ObjectManager()->Flush();
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_TRUE(View().WelcomeController().IsSynchronizing());
    EXPECT_FALSE(View().edtUsername->Enabled());
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(View().lblStep2->GetText(), QStringLiteral("Done..."));
    // Only the missing stages ran: connect, the files and their activities, disconnect.
    EXPECT_EQ(View().lblStep1->GetText(), QStringLiteral("Processing step 4 of 4"));
    Tap(View().btnCopyToClipboard);
    EXPECT_EQ(clipboard.GetText(), View().memStatus->GetText());
    clock.Advance(500);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

// Confirmed credentials whose password was not kept from the last start (no Secret
// Service): the screen waits for it instead of sending an empty one, and the typed
// password finishes the setup.
TEST_F(WelcomeScreen, ConfirmedCredentialsWithoutAPasswordWaitForItToBeTyped) {
    TKOSettings* settings = SignIn();
    settings->SyncState()->SetIsFirstSyncDone(false);
    settings->SyncState()->SetIsFilesDownloaded(false);
    settings->SetPassword(QString());
    app->ObjectManager()->SaveOrUpdate(settings);
    app->ObjectManager()->Flush();
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    EXPECT_FALSE(View().WelcomeController().IsSynchronizing());
    EXPECT_FALSE(View().rectProgressPanel->Visible());
    EXPECT_EQ(View().edtUsername->GetText(), QStringLiteral("auditor"));
    EXPECT_EQ(View().edtPassword->GetText(), QString());
    EXPECT_EQ(server->Count(), 0);
    TypeInto(View().edtPassword, QString::fromLatin1(FakeServer::Password));
    Tap(View().btnFinalizeAccountSetup);
    // The store of this test keeps the password for the run only: told once.
    EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(TControllerWelcome::kPasswordNotKeptMessage)});
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(View().lblStep2->GetText(), QStringLiteral("Done..."));
    clock.Advance(500);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

}  // namespace
