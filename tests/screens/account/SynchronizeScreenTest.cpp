// The synchronisation screen on the main form against the fake server: what entering
// it shows and computes, the stage lists of its buttons with the files' skip
// switches, a "Sync All" run with its step, progress and log texts, the end texts of
// completed and failed jobs, Cancel with its watchdog, and the refusal to be left
// while a job runs.

#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/ProgramCaches.h"
#include "app/StartupObject.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "screens/account/SynchronizeScreen.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/account/support/AccountScreensFixture.h"
#include "tests/support/HandedOutObjects.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoredFileBuilder.h"

#include <chrono>
#include <iostream>

namespace {

using accounttest::AccountScreensFixture;

class SynchronizeScreen : public AccountScreensFixture {
protected:
    TSynchronize& View() { return *SynchronizeFrame(); }
    TControllerSynchronize& Controller() { return View().SynchronizeController(); }
    // Signed in, on the home screen, then on the synchronisation screen.
    void Enter() {
        SignIn();
        Start();
        ASSERT_EQ(Current(), TViewEnum::Home);
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    }
    bool WaitForJob() {
        return Pump([this] { return Controller().syncThread == nullptr; }) &&
               Pump([] { return !TKVESyncThread::HasActiveWorker(); });
    }
    QStringList Log() { return View().memLog->Lines(); }
};

TEST(SynchronizeDoneFiles, TheConfirmationSentenceNamesTheNumber) {
    const QString tail =
        QStringLiteral(" marked as Done with Kelvane Energy Efficiency Cloud, and back up all other files that you are working on.");
    EXPECT_EQ(TControllerSynchronize::DoneFilesSentence(0),
              QStringLiteral("There are no Done files to sync with Kelvane Energy Efficiency Cloud."));
    EXPECT_EQ(TControllerSynchronize::DoneFilesSentence(1), QStringLiteral("You are about to sync one file") + tail);
    EXPECT_EQ(TControllerSynchronize::DoneFilesSentence(4), QStringLiteral("You are about to sync four files") + tail);
    EXPECT_EQ(TControllerSynchronize::DoneFilesSentence(7), QStringLiteral("You are about to sync 7 files") + tail);
}

TEST_F(SynchronizeScreen, WithoutFilesThePhotoButtonIsHiddenAndNoDoneFileIsAnnounced) {
    Enter();
    EXPECT_FALSE(View().btnGetPhotos->Visible());
    EXPECT_TRUE(View().btnSyncAll->Visible());
    EXPECT_TRUE(View().btnSyncFiles->Visible());
    EXPECT_FALSE(View().btnUpdatePrograms->Visible());
    EXPECT_EQ(View().memConfirm->Line(0), QStringLiteral("There are no Done files to sync with Kelvane Energy Efficiency Cloud."));
    EXPECT_EQ(View().memConfirm->LineCount(), 3);
    EXPECT_TRUE(Controller().CanLeaveView());
}

TEST_F(SynchronizeScreen, EnteringComputesEachFilesResultsAndKeepsThoseOfAnUnreadableFile) {
    SignIn();
    TIBF_File* good = AddFile(QStringLiteral("Acme"), true);
    TIBF_File* unreadable = AddFile(QStringLiteral("Broken"));
    unreadable->SetFileProposals(QStringLiteral("this is no JSON"));
    unreadable->SetProposalResults(QStringLiteral("{\"items\":[]} kept"));
    app->SaveAnchor();
    Start();
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    EXPECT_TRUE(good->ProposalResults().HasValue());
    EXPECT_FALSE(good->ProposalResults().ValueOrDefault().isEmpty());
    EXPECT_EQ(unreadable->ProposalResults().ValueOrDefault(), QStringLiteral("{\"items\":[]} kept"));
    EXPECT_EQ(Controller().numberOfClosedFiles, 1);
    ASSERT_EQ(Controller().completedCases.size(), 2u);
    EXPECT_EQ(Controller().completedCases[0], good);
    EXPECT_TRUE(View().btnGetPhotos->Visible());
    EXPECT_EQ(View().memConfirm->Line(0),
              QStringLiteral("You are about to sync one file marked as Done with Kelvane Energy Efficiency Cloud, and back "
                             "up all other files that you are working on."));
    Screenshot(QStringLiteral("AccountSynchronizeEntered"));
}

TEST_F(SynchronizeScreen, SyncAllRunsItsStagesShowsTheTextsAndEndsOnSyncComplete) {
    SignIn();
    AddFile(QStringLiteral("Acme"), true);
    Start();
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    EXPECT_EQ(Controller().SyncAllStages(),
              (std::vector<TKVESyncStage>{kvessConnect, kvessGetUser, kvessPostPhotos, kvessPostFiles,
                                          kvessPostUploadActivities, kvessGetDefinitions, kvessGetPrograms, kvessGetFiles,
                                          kvessPostDownloadActivities, kvessUpdateAreaItems, kvessGetLogos, kvessUpdateUser,
                                          kvessDisConnect}));
    Tap(View().btnSyncAll);
    EXPECT_FALSE(Controller().CanLeaveView());
    EXPECT_FALSE(View().btnSyncAll->Visible());
    EXPECT_TRUE(View().btnCancel->Visible());
    // The screen is not left while the job runs, and a second start only says so.
    EXPECT_FALSE(app->PresentationController().PresentView(TViewEnum::Home));
    Controller().SyncAll();
    ASSERT_TRUE(WaitForJob());

    EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(View().tcPages->ActiveTab(), View().tiComplete);
    EXPECT_EQ(View().lblComplete->GetText(), QStringLiteral("Sync Complete"));
    EXPECT_TRUE(Controller().CanLeaveView());
    Screenshot(QStringLiteral("AccountSynchronizeComplete"));
    const QStringList log = Log();
    EXPECT_EQ(log.count(QStringLiteral("The previous sync is still finishing. Please wait a moment and try again.")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("User: auditor")));
    EXPECT_TRUE(log.contains(QStringLiteral("Connecting to Cloud API - Step (1 of 13)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Closing Kelvane Cloud API Connection - Step (13 of 13)")));
    const auto stamped = [&log](const QString& text) {
        return std::any_of(log.begin(), log.end(), [&](const QString& line) {
            return line.startsWith(QLatin1Char('[')) && line.endsWith(QStringLiteral("] ") + text);
        });
    };
    EXPECT_TRUE(stamped(QStringLiteral("Connected to server : ")));
    EXPECT_TRUE(stamped(QStringLiteral("Uploading Files finished")));
    EXPECT_TRUE(stamped(QStringLiteral("Getting Files finished")));
    EXPECT_TRUE(stamped(QStringLiteral("Disconnected from server")));
    TKOSettings* settings = app->StartupObject().Settings();
    EXPECT_EQ(settings->LastSyncLog().ValueOrDefault(), View().memLog->GetText());
    EXPECT_FALSE(View().memLog->GetText().contains(QStringLiteral("secret")));
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), 1);

    Tap(View().btnClose);
    clock.Advance(20);  // the deferred switch's two ticks
    EXPECT_EQ(Current(), TViewEnum::Home);
}

// Files whose area or item history cannot be read (written straight into the store)
// stop neither the start nor the screen: its entry and "Close This Window" rehash the
// files, each skipping those two (one line each) and leaving them as stored.
TEST_F(SynchronizeScreen, EnteringAndClosingSkipTheFilesWhoseHistoriesCannotBeRead) {
    SignIn();
    testsupport::StoredFileBuilder files(*app);
    const testsupport::StoredFile areaBroken =
        files.File(QStringLiteral("Area broken")).Stage(1, rtl::NowUtc()).Area(QStringLiteral("Hall"), 2).Save();
    const testsupport::StoredFile itemBroken =
        files.File(QStringLiteral("Item broken")).Stage(1, rtl::NowUtc()).Area(QStringLiteral("Shop"), 2).Save();
    AddFile(QStringLiteral("Acme"), true);
    const auto sql = [this](const QString& statement) { return app->Database()->SQLiteAdapter()->QueryText(statement); };
    const QString cut = QStringLiteral(R"({"stages":[)");
    sql(QStringLiteral("UPDATE IBF_AREA SET HISTORY = '%1' WHERE IBF_Area_ID = '%2'").arg(cut, areaBroken.areas[0]->ID.ToString()));
    sql(QStringLiteral("UPDATE IBF_AREA_ITEM SET HISTORY = '[[[[x' WHERE IBF_AreaItem_ID = '%1'")
            .arg(itemBroken.items[1]->ID.ToString()));
    const auto stored = [&sql] {
        return sql(QStringLiteral("SELECT group_concat(HISTORY, '|') FROM (SELECT HISTORY FROM IBF_AREA UNION ALL "
                                  "SELECT HISTORY FROM IBF_AREA_ITEM)"));
    };
    const QString before = stored();
    ASSERT_TRUE(before.contains(cut)) << before.toStdString();
    const QString areaLine = QStringLiteral("Rehash Files: file %1 is skipped, its history of area %2 [%3] cannot be read: ")
                                 .arg(areaBroken.file->ID.ToString(), areaBroken.areas[0]->ID.ToString(),
                                      areaBroken.areas[0]->Name());
    const QString itemLine = QStringLiteral("Rehash Files: file %1 is skipped, its history of item %2 [%3] cannot be read: ")
                                 .arg(itemBroken.file->ID.ToString(), itemBroken.items[1]->ID.ToString(),
                                      itemBroken.items[1]->Name());
    const auto skipped = [&](const testsupport::LogCapture& log) {
        return QList<qsizetype>{log.LinesWith(areaLine).size(), log.LinesWith(itemLine).size()};
    };

    {
        testsupport::LogCapture log;
        Restart();  // the start reads the store as written
        Start();
        EXPECT_EQ(Current(), TViewEnum::Home);
        EXPECT_EQ(skipped(log), (QList<qsizetype>{1, 1}));
    }
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
        EXPECT_EQ(skipped(log), (QList<qsizetype>{1, 1}));
        EXPECT_EQ(Controller().completedCases.size(), 3u);
    }
    // A job that keeps the files (a "Sync All" would send them and, unassigned, let
    // them go) brings the screen to "Close This Window".
    ASSERT_TRUE(View().btnGetPhotos->Visible());
    Tap(View().btnGetPhotos);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(View().lblComplete->GetText(), QStringLiteral("Sync Complete"));
    {
        testsupport::LogCapture log;
        Tap(View().btnClose);
        clock.Advance(20);  // the deferred switch's two ticks
        EXPECT_EQ(Current(), TViewEnum::Home);
        EXPECT_EQ(skipped(log), (QList<qsizetype>{1, 1}));
    }
    EXPECT_EQ(stored(), before);
}

// The job's end reads the store anew: the file that was open and the hand-over fields
// pointing into it are forgotten before the object manager frees them, so reading what
// the application hands out touches no freed object.
TEST_F(SynchronizeScreen, TheEndOfAJobLeavesNothingOfTheFreedStoreHandedOut) {
    SignIn();
    TIBF_File* file = AddFile(QStringLiteral("Acme"));
    auto* area = new TIBF_Area();
    area->SetName(QStringLiteral("Kitchen"));
    area->Set_File(file);
    file->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetName(QStringLiteral("Desk lamp"));
    item->SetArea(area);
    area->AreaItems()->Add(item);
    app->SaveAnchor();
    // The program the job brings has a measure library.
    const QString programID = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");
    server->SetFixture(QStringLiteral("Programs/Program/") + programID,
                       R"({"title":"Lighting","description":"Program Lighting","measures":{"items":[{"id":"m1"}]}})");
    Start();
    app->SetCurrentFile(file);
    app->currentArea = area;
    app->currentAreaItem = item;
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    Tap(View().btnSyncAll);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Completed);
    for (const QString& line : testsupport::ReadHandedOutObjects(*app))
        EXPECT_TRUE(line.startsWith(QStringLiteral("user ")) || line.startsWith(QStringLiteral("anchor ")))
            << line.toStdString();
    // The user stays: the programs' caches are filled again at once.
    EXPECT_EQ(app->Caches().programsMeasures().count(rtl::TGUID::FromString(programID)), 1u);
}

TEST_F(SynchronizeScreen, AFilesSkipSwitchesLeaveStagesOutOfSyncAll) {
    SignIn();
    AddFile(QStringLiteral("Acme"), false,
            QStringLiteral(R"({"skipGetFiles":true,"skipGetUser":true,"bSkipUpdateValueLists":true,)"
                           R"("showSyncFilesButton":false,"syncGetPhotosButtonText":"Photos, please"})"));
    Start();
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    EXPECT_TRUE(Controller().bSkipGetFiles);
    EXPECT_TRUE(Controller().bSkipGetUser);
    EXPECT_TRUE(Controller().bSkipUpdateValueLists);
    EXPECT_FALSE(Controller().bShowSyncFilesButton);
    EXPECT_EQ(View().btnGetPhotos->GetText(), QStringLiteral("Photos, please"));
    EXPECT_EQ(Controller().SyncAllStages(),
              (std::vector<TKVESyncStage>{kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities,
                                          kvessGetDefinitions, kvessGetPrograms, kvessPostDownloadActivities,
                                          kvessUpdateAreaItems, kvessGetLogos, kvessUpdateUser, kvessDisConnect}));
    // The show switches act from the next reset of the buttons on.
    EXPECT_TRUE(View().btnSyncFiles->Visible());
    Tap(View().btnCancel);  // without a job: back
    EXPECT_FALSE(View().btnSyncFiles->Visible());
    clock.Advance(20);  // the deferred switch back
    EXPECT_EQ(Current(), TViewEnum::Home);
}

TEST(SynchronizeStageLists, TheOtherButtonsHaveFixedLists) {
    EXPECT_EQ(TControllerSynchronize::SyncFilesOnlyStages(),
              (std::vector<TKVESyncStage>{kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities,
                                          kvessGetFiles, kvessPostDownloadActivities, kvessDisConnect}));
    EXPECT_EQ(TControllerSynchronize::GetPhotosStages(),
              (std::vector<TKVESyncStage>{kvessConnect, kvessPostPhotos, kvessGetPhotos, kvessDisConnect}));
    EXPECT_EQ(TControllerSynchronize::UpdateProgramsStages(),
              (std::vector<TKVESyncStage>{kvessConnect, kvessGetPrograms, kvessGetLogos, kvessDisConnect}));
}

// ---- the end of a job, by its outcome ----------------------------------------------------------

struct OutcomeCase {
    const char* name;
    std::function<void(testsupport::FakeServer&)> script;
    TKVEJobOutcome outcome;
    const char* pageText;
    const char* absentFinished;  // a "finished" line that must not appear
    // "Sync All" instead of "Sync Files Only"; then one line of the log holds
    // `logLine`, and the programs are asked for `programRequests` times.
    bool syncAll = false;
    const char* logLine = nullptr;
    int programRequests = 0;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class SynchronizeOutcome : public SynchronizeScreen, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SynchronizeOutcome, SaysSyncCompleteOnlyForACompletedJob) {
    const OutcomeCase& c = GetParam();
    Enter();
    c.script(*server);
    // The retries run without their pauses (the fake clock stands still here).
    Controller().OnJobCreated = [](TKVESyncThread& job) {
        job.maxRetryCount = 2;
        job.firstRetryPauseMs = 0;
    };
    Tap(c.syncAll ? View().btnSyncAll : View().btnSyncFiles);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Controller().lastOutcome, c.outcome);
    EXPECT_EQ(View().tcPages->ActiveTab(), View().tiComplete);
    EXPECT_EQ(View().lblComplete->GetText(), QString::fromLatin1(c.pageText));
    EXPECT_TRUE(Controller().CanLeaveView());
    if (c.absentFinished) {
        for (const QString& line : Log())
            EXPECT_FALSE(line.endsWith(QString::fromLatin1(c.absentFinished))) << qPrintable(line);
    }
    if (c.logLine) {
        EXPECT_EQ(Log().filter(QString::fromLatin1(c.logLine)).size(), 1) << Log().join(u'\n').toStdString();
        EXPECT_EQ(server->RequestsTo("GET", QStringLiteral("Programs/Program")).size(), c.programRequests);
        Screenshot(QStringLiteral("AccountSynchronize") + QString::fromLatin1(c.name));
    }
    if (c.outcome != TKVEJobOutcome::Completed) {
        EXPECT_EQ(Log().filter(QStringLiteral("Sync failed: ")).size(), 1);
        if (!c.logLine) Screenshot(QStringLiteral("AccountSynchronizeFailed"));
    }
}

const OutcomeCase kOutcomes[] = {
    {"AllAnswered", [](testsupport::FakeServer&) {}, TKVEJobOutcome::Completed, "Sync Complete", nullptr},
    {"FileListAlwaysFails",
     [](testsupport::FakeServer& s) { s.FailFirst("GET", QStringLiteral("Files/AssignedFiles"), 100, 500); },
     TKVEJobOutcome::Failed, "Sync Failed", "] Getting Files finished"},
    {"DisconnectFails",
     [](testsupport::FakeServer& s) { s.FailFirst("DELETE", QStringLiteral("Tokens/Token"), 100, 500); },
     TKVEJobOutcome::Completed, "Sync Complete", "] Disconnected from server"},
    // What the server sent wrong is told with its cause: a logo that is no image is not
    // written and the synchronisation goes on; a program reply that arrived whole and
    // does not read is asked for once, and the synchronisation fails naming it.
    {"LogoOfHtml",
     [](testsupport::FakeServer& s) {
         s.SetPhoto(QStringLiteral("portal://eversource.png"), "<!DOCTYPE html><html><body>Moved</body></html>");
     },
     TKVEJobOutcome::Completed, "Sync Complete", nullptr, true,
     "Logo [eversource.png] is not stored: It is not an image: the image reader does not recognise its bytes", 2},
    {"ProgramCutShort",
     [](testsupport::FakeServer& s) {
         s.Script("GET", QStringLiteral("Programs/Program"), {200, R"({"title":"Lighting","description":"Li)"});
     },
     TKVEJobOutcome::Failed, "Sync Failed", "] Getting Programs finished", true,
     "Failed: The reply with program {A1B2C3D4-0000-4000-8000-000000000001} cannot be read: JSON parse error at line 1", 1},
    // A report template that does not unpack costs that report only: the sync completes
    // and its end names the report.
    {"ReportNotUnpacking",
     [](testsupport::FakeServer& s) {
         s.Script("GET", QStringLiteral("Programs/Program"),
                  {200, R"({"title":"Lighting","description":"LED","reports":{"reports":[)"
                        R"({"id":"{D0000000-0000-4000-8000-0000000000AA}","title":"Savings","content":"#not Base64#"}]}})"});
     },
     TKVEJobOutcome::Completed, "Sync Complete, but not everything was stored", nullptr, true,
     "Not stored: report {D0000000-0000-4000-8000-0000000000AA} [Savings] of program "
     "{A1B2C3D4-0000-4000-8000-000000000001} [Lighting] is not stored: its content is not the Base64 of a zlib stream: "
     "Invalid Base64 text. The program is stored without it; the program's operator must correct the report on the server.",
     2},
};

INSTANTIATE_TEST_SUITE_P(Table, SynchronizeOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A file the server sends that does not read: "Sync Files Only" completes without it,
// and the complete page says so above "Close This Window" in place of a plain green
// "Sync Complete": which file, why and what to do; the progress line and the end of
// the log (stored too) say it as well.
TEST_F(SynchronizeScreen, AFileNotStoredIsSaidOnTheCompletePageAndAtTheEndOfTheLog) {
    Enter();
    server->Script("GET", QStringLiteral("Files/File"), {200, "[]"});
    Tap(View().btnSyncFiles);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(View().tcPages->ActiveTab(), View().tiComplete);
    const QString line = QStringLiteral("file {F11E0000-0000-4000-8000-000000000001} [Acme] is not stored: the reply with the "
                                        "file cannot be read: it is not a JSON object. This device has no copy of it; the "
                                        "program's operator must correct the file on the server.");
    EXPECT_EQ(View().lblComplete->GetText(), QStringLiteral("Sync Complete, but not everything was stored"));
    EXPECT_NE(View().lblComplete->Color(), ui::TAlphaColor(0xFF1F5E1D));
    EXPECT_TRUE(View().lblNotStored->Visible());
    EXPECT_EQ(View().lblNotStored->GetText(), QStringLiteral("One item was not stored.\n- ") + line);
    EXPECT_EQ(View().lblProgress->GetText(), QStringLiteral("One item was not stored. See above and the end of the log."));
    // The words stand between the heading and the button.
    EXPECT_GE(View().lblNotStored->Position().y, View().lblComplete->Position().y + View().lblComplete->Height());
    EXPECT_GE(View().btnClose->Position().y, View().lblNotStored->Position().y + View().lblNotStored->Height());
    EXPECT_EQ(Log().last(), QStringLiteral("Not stored: ") + line);
    EXPECT_EQ(app->StartupObject().Settings()->LastSyncLog().ValueOrDefault(), View().memLog->GetText());
    Screenshot(QStringLiteral("AccountSynchronizeNotStored"));

    // The next run that stores everything says plain "Sync Complete" again.
    Tap(View().btnClose);
    clock.Advance(20);  // the deferred switch's two ticks
    ASSERT_EQ(Current(), TViewEnum::Home);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
    Tap(View().btnSyncFiles);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(View().lblComplete->GetText(), QStringLiteral("Sync Complete"));
    EXPECT_FALSE(View().lblNotStored->Visible());
}

// ---- cancel and watchdog --------------------------------------------------------------------------

TEST_F(SynchronizeScreen, CancelStopsTheJobKeepsTheFilesAndGoesBack) {
    Enter();
    server->Script("GET", QStringLiteral("Files/AssignedFiles"), {200, "[]", "application/json", 800});
    Tap(View().btnSyncFiles);
    ASSERT_TRUE(Pump([this] { return server->RequestsTo("GET", QStringLiteral("Files/AssignedFiles")).size() == 1; }));
    Tap(View().btnCancel);
    EXPECT_TRUE(Controller().cancelRequested);
    EXPECT_EQ(View().lblStep->GetText(), QStringLiteral("\r\nCancelling the sync..."));
    EXPECT_FALSE(View().btnCancel->Enabled());
    Controller().CancelPressed();  // a second press is ignored
    EXPECT_EQ(Log().count(QStringLiteral("Cancelling the sync... Stopping the request that is running; nothing more is sent.")),
              1);
    Screenshot(QStringLiteral("AccountSynchronizeCancelling"));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Cancelled);
    EXPECT_EQ(Log().last(),
              QStringLiteral("Sync cancelled. Nothing further was transferred, and the projects on this device were kept."));
    EXPECT_TRUE(Controller().CanLeaveView());
    ASSERT_TRUE(Pump([this] { return app->PresentationController().IsSwitchPending(); }, 5000));
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

// A request the server holds and never answers (the file list, a file's download, the
// upload of a file marked done), cancelled as the user cancels: the request is given up
// at once, so the job ends while the server still holds it (its answer is an hour away
// and the wait for the job far shorter); nothing reaches the server after the Cancel
// (no new token, no upload sent again, no token deletion); the file marked done is on
// the device as it was, still marked; and the next "Sync All" completes.
TEST_F(SynchronizeScreen, CancelGivesUpTheRequestInFlightAndNothingIsSentAfterIt) {
    const struct {
        const char* name;
        QByteArray method;
        QString route;
        bool fileMarkedDone;  // a file marked done waits for its upload
    } cases[] = {
        {"FileList", "GET", QStringLiteral("Files/AssignedFiles"), false},
        {"FileDownload", "GET", QStringLiteral("Files/File"), false},
        {"Upload", "POST", QStringLiteral("Files/PostOrPutFile"), true},
    };
    SignIn();
    Start();
    // The ids of the files on the device, read through a manager of its own.
    const auto storedIDs = [] {
        TLocalDatabase second;
        QStringList ids;
        for (const TIBF_File* file : second.ObjectManager()->FindAll<TIBF_File>()) ids << file->ID.ToString();
        ids.sort();
        return ids;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::TGUID doneID;
        if (c.fileMarkedDone) doneID = AddFile(QStringLiteral("Done Diner"), true)->ID;
        const QStringList before = storedIDs();
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
        server->ClearLog();
        server->Script(c.method, c.route, {200, "[]", "application/json", 3600000});
        Tap(View().btnSyncAll);
        ASSERT_TRUE(Pump([&] { return server->RequestsTo(c.method, c.route).size() == 1; }))
            << "the request to hold never came";
        const int seen = server->Count();
        const auto pressed = std::chrono::steady_clock::now();
        Tap(View().btnCancel);
        ASSERT_TRUE(WaitForJob()) << "the cancelled job did not end while the server held its request";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
        // A figure for the record, not a check.
        RecordProperty(std::string("CancelToEndMs_") + c.name, int(took.count()));
        std::cout << "[ figure ] " << c.name << ": Cancel to the job's end " << took.count() << " ms" << std::endl;
        EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Cancelled);
        EXPECT_EQ(Log().last(),
                  QStringLiteral("Sync cancelled. Nothing further was transferred, and the projects on this device were kept."));
        // The request given up is told as such, not as a failure of the server.
        const QStringList afterCancel = Log().mid(Log().lastIndexOf(QStringLiteral(
            "Cancelling the sync... Stopping the request that is running; nothing more is sent.")));
        EXPECT_EQ(afterCancel.filter(QStringLiteral("The request in flight was given up.")).size(), 1)
            << afterCancel.join(u'\n').toStdString();
        EXPECT_TRUE(afterCancel.filter(QStringLiteral("CRITICAL")).isEmpty()) << afterCancel.join(u'\n').toStdString();
        ASSERT_TRUE(Drain());
        EXPECT_EQ(server->Count(), seen) << "sent after the Cancel: " << server->Last().route.toStdString();
        clock.Advance(20);  // the deferred way back
        EXPECT_EQ(Current(), TViewEnum::Home);
        // The files on the device as they were; the one marked done still marked.
        EXPECT_EQ(storedIDs(), before);
        if (c.fileMarkedDone) {
            TLocalDatabase second;
            bool marked = false;
            for (const TKOFileState* state : second.ObjectManager()->FindAll<TKOFileState>())
                if (state->FileOid().HasValue() && state->FileOid().Value() == doneID) marked = state->MarkedAsDone();
            EXPECT_TRUE(marked);
        }
        // The next synchronisation completes (and uploads the file marked done).
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Synchronize));
        Tap(View().btnSyncAll);
        ASSERT_TRUE(WaitForJob());
        EXPECT_EQ(Controller().lastOutcome, TKVEJobOutcome::Completed) << Log().join(u'\n').toStdString();
        EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), c.fileMarkedDone ? 2 : 0);
        EXPECT_EQ(storedIDs().size(), 2);  // the server's two files
        Tap(View().btnClose);
        clock.Advance(20);
        ASSERT_EQ(Current(), TViewEnum::Home);
    }
}

TEST_F(SynchronizeScreen, TheWatchdogLeavesAJobThatDoesNotStopToFinishInTheBackground) {
    Enter();
    server->Script("GET", QStringLiteral("Files/AssignedFiles"), {200, "[]", "application/json", 60000});
    Tap(View().btnSyncFiles);
    ASSERT_TRUE(Pump([this] { return server->RequestsTo("GET", QStringLiteral("Files/AssignedFiles")).size() == 1; }));
    Tap(View().btnCancel);
    testsupport::LogCapture logged;
    clock.Advance(TControllerSynchronize::kCancelWatchdogMs - 1);
    EXPECT_NE(Controller().syncThread, nullptr);
    clock.Advance(1);
    EXPECT_EQ(Controller().syncThread, nullptr);
    EXPECT_TRUE(Controller().CanLeaveView());
    EXPECT_EQ(Log().last(), QStringLiteral("Sync cancelled. The last request to the cloud has not come back yet and will "
                                           "finish in the background. Please wait a few seconds before starting another sync."));
    EXPECT_EQ(logged.LinesWith(QStringLiteral(
        "ControllerSynchronize: the sync worker did not stop within 45000ms, leaving it to finish in the background")).size(), 1);
    // A new start while the old worker still runs only says so.
    Controller().SyncAll();
    EXPECT_EQ(Log().last(), QStringLiteral("The previous sync is still finishing. Please wait a moment and try again."));
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

}  // namespace
