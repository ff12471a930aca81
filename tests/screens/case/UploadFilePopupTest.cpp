// The upload pop-up of the project overview against the fake server: the five lines
// and nothing run when the server cannot be reached; a run's step and stage texts, the
// log kept in the settings and the download window; a file the server takes gone with
// the project list presented, a file it refuses read again as a fresh object and the
// overview re-entered, while report requests never reach the forgotten file; a photo
// stage that fails shows the job's error and the file stays; a change made on the
// overview before the upload sent stamped.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/DynamicUIConfiguration.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonParser.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/AuditStepInfoPopup.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/UploadFilePopup.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/screens/case/support/CaseScreensFixture.h"
#include "tests/support/HandedOutObjects.h"
#include "tests/sync/support/FakeServer.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// What the pop-up showed at each event of its job.
struct RunRecord {
    QList<QPair<TKVESyncStage, QString>> steps;      // stage started, the step label then
    QList<QPair<TKVESyncStage, QString>> endings;    // stage ended, the progress label then
    QStringList errors;                              // the job's error text at each failed ending
    double window = -1;                              // the job's download window
};

class UploadFile : public casetest::CaseScreensFixture {
protected:
    TCaseData* View() const { return Frame<TCaseData>(TViewEnum::CaseData); }
    TControllerCaseData& Ctl() const { return View()->CaseDataController(); }
    TSubControllerUploadFile* Popup() const { return dynamic_cast<TSubControllerUploadFile*>(Ctl().tempSubController.get()); }

    // Stores a file in progress, changed since it was last sent (an upload sends it),
    // whose overview shows the upload button, with `photos` photo notes, and opens its
    // overview.
    TIBF_File* OpenUploadable(int photos = 0) {
        StartSignedIn();
        TIBF_File* file = files->File(QStringLiteral("Acme"))
                              .State(TEnumFileState::InProgress)
                              .FileNotes(photos, 0)
                              .DynamicUI([](JSONDynamicUIConfiguration& c) { c.isFileUploadButtonEnabled = true; })
                              .Save()
                              .file;
        GetFileState(file)->SetIsModified(true);
        SaveSettingsRow();
        app->SetCurrentFile(file);
        app->PresentationController().PresentView(TViewEnum::CaseData);
        clock.Advance(TControllerCaseData::kTimerMs);
        return file;
    }

    // Points the overview's upload pop-ups at `port` on this machine and records what
    // each job's pop-up shows; the job does not retry.
    void Connect(int port) {
        TUploadFileConnection& connection = Ctl().uploadConnection;
        connection.probeTarget.defaultHost = QStringLiteral("127.0.0.1");
        connection.probeTarget.port = port;
        connection.probeTarget.configFile.clear();
        connection.OnJobCreated = [this](TKVESyncThread& job) {
            record.window = job.DaysAfterToday();
            job.maxRetryCount = 0;
            job.OnStageStart = [this, start = job.OnStageStart](rtl::TObject* s, TKVESyncStage l, TKVESyncStage c, bool f) {
                start(s, l, c, f);
                record.steps.append({c, Popup()->view->lblStep->GetText()});
                if (c == screenshotAt) Screenshot(QStringLiteral("overview_upload_popup_running"));
            };
            job.OnStageEnd = [this, &job, end = job.OnStageEnd](rtl::TObject* s, TKVESyncStage l, TKVESyncStage c, bool ok) {
                end(s, l, c, ok);
                record.endings.append({c, Popup()->view->lblProgress->GetText()});
                if (!ok) record.errors << job.errorString;
            };
        };
    }

    TSubControllerUploadFile* TapUpload() {
        Tap(View()->SideBarCaseData1->btnUploadFile);
        return Popup();
    }
    bool RunToEnd(TSubControllerUploadFile* popup) {
        return Pump([&] { return popup->view->btnDone->Enabled(); }, 60000);
    }
    void TapDone(TSubControllerUploadFile* popup) {
        Tap(popup->view->btnDone);
        clock.Advance(TControllerCaseData::kTimerMs);
    }

    static void WritePhoto(const QString& name) {
        const QString path = TPhotosEncodeDecode::PhotoFilePath(QStringLiteral("mobile://") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile photo(path);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg of " + name.toLatin1());
    }

    RunRecord record;
    // The stage at whose start the pop-up is photographed (none: no picture).
    TKVESyncStage screenshotAt = kvessNone;
};

TEST_F(UploadFile, AnUnreachableServerGivesFiveLinesAndRunsNothing) {
    TIBF_File* file = OpenUploadable();
    TKOSettings* settings = app->StartupObject().Settings();
    const rtl::TDateTime lastSync = settings->LastSync();
    const auto lastLog = settings->LastSyncLog();
    Connect(1);  // nothing listens on port 1
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->view->memStatus->Lines(),
              (QStringList{"Could not connect to the kelvane server.", "Fix the problem, leave this screen with Done.",
                           "Then try again.", "Error message was:.", "No internet connection."}));
    EXPECT_EQ(popup->view->lblStep->GetText(), QStringLiteral("downloading"));
    EXPECT_EQ(popup->view->lblProgress->GetText(), QStringLiteral("Uploading file"));
    EXPECT_EQ(popup->syncThread, nullptr);
    EXPECT_EQ(record.window, -1) << "no job was made";
    EXPECT_EQ(server->Count(), 0);
    EXPECT_TRUE(popup->view->btnDone->Enabled());
    TapDone(popup);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(app->CurrentFile(), file);
    EXPECT_EQ(app->StartupObject().Settings(), settings) << "the settings were not read again";
    EXPECT_EQ(settings->LastSync(), lastSync);
    EXPECT_EQ(settings->LastSyncLog(), lastLog);
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_TRUE(Settle());
}

// The server takes the file: it leaves the device, and Done presents the project list.
TEST_F(UploadFile, AFileTheServerTakesIsGoneAndTheProjectListFollows) {
    TIBF_File* file = OpenUploadable();
    const QString id = file->ID.ToString();
    ASSERT_NE(app->currentRESTData(), nullptr);
    Connect(server->Port());
    screenshotAt = kvessPostCurrentFile;
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->view->btnDone->Enabled()) << "Done waits for the job";
    ASSERT_TRUE(RunToEnd(popup));

    EXPECT_EQ(record.window, 2) << "the settings' default window";
    ASSERT_EQ(record.steps.size(), 7);
    EXPECT_EQ(record.steps.first(), qMakePair(kvessConnect, QStringLiteral("Processing step 1 of 7")));
    EXPECT_EQ(record.steps.last(), qMakePair(kvessDisConnect, QStringLiteral("Processing step 7 of 7")));
    ASSERT_EQ(record.endings.size(), 7);
    EXPECT_EQ(record.endings[2], qMakePair(kvessPostCurrentFile, QStringLiteral("Uploading File finished...\r\n")));
    EXPECT_EQ(record.endings.last(), qMakePair(kvessDisConnect, QStringLiteral("Disconnected from server\r\n")));
    EXPECT_TRUE(record.errors.isEmpty());
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), 1);

    TKOSettings* settings = app->StartupObject().Settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_GT(settings->LastSync(), 0);
    const QStringList lines = settings->LastSyncLog().ValueOrDefault(QString()).split(QRegularExpression("\r?\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("User: ") + settings->Username());
    EXPECT_EQ(lines[1], QStringLiteral("URL: ") + settings->PortalURL());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Date: "))) << lines[2].toStdString();
    // The model on the forgotten file was withdrawn with it, and the file is gone.
    EXPECT_EQ(app->currentRESTData(), nullptr);
    EXPECT_EQ(app->CurrentFile(), nullptr);
    EXPECT_EQ(app->ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(id)), nullptr);

    TapDone(popup);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_TRUE(Settle());
}

// What was changed on the overview goes to the server stamped: a to-do completed on a
// new file that was never changed makes it a file in progress before the upload sends
// it (leaving the overview later would stamp it only on the device).
TEST_F(UploadFile, AChangeMadeOnTheOverviewIsStampedBeforeTheUploadSendsTheFile) {
    StartSignedIn();
    TIBF_File* file = files->File(QStringLiteral("Acme"))
                          .DynamicUI([](JSONDynamicUIConfiguration& c) { c.isFileUploadButtonEnabled = true; })
                          .Save()
                          .file;
    auto* todo = new TIBF_ToDo();
    todo->SetIsAuditStep(rtl::Nullable<bool>(false));
    todo->SetTask(QStringLiteral("Check attic"));
    todo->SetBacklink(file);
    file->ToDo()->Add(todo);
    app->SaveAnchor();
    ASSERT_EQ(file->FileState(), TEnumFileState::New);
    ASSERT_FALSE(IsFileModified(file));
    app->SetCurrentFile(file);
    app->PresentationController().PresentView(TViewEnum::CaseData);
    clock.Advance(TControllerCaseData::kTimerMs);

    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, QStringLiteral("ButtonRight")));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    auto* edit = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
    ASSERT_NE(edit, nullptr);
    Tap(edit->view->chbCompleted);
    Tap(edit->view->btnDone);
    EXPECT_TRUE(Settle());

    Connect(server->Port());
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(RunToEnd(popup));
    EXPECT_TRUE(record.errors.isEmpty()) << record.errors.join(QStringLiteral(" | ")).toStdString();
    const auto posted = server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile"));
    ASSERT_EQ(posted.size(), 1);
    const std::unique_ptr<json::Node> sent = json::ParseUtf8(posted[0].body);
    const json::Object* graph = sent ? sent->AsObject() : nullptr;
    ASSERT_NE(graph, nullptr);
    const json::Node* state = graph->Find(u"FileState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->ValueText(), QStringLiteral("InProgress"));
    TapDone(popup);
    EXPECT_TRUE(Settle());
}

// The overview's own probe target names no host: with the server reachable and no
// public host (as on this machine), the probe connects to the server itself and the
// upload runs.
TEST_F(UploadFile, WithoutAPublicHostTheProbeReachesTheServerItselfAndTheUploadRuns) {
    TIBF_File* file = OpenUploadable();
    const rtl::TGUID id = file->ID;
    Connect(server->Port());
    Ctl().uploadConnection.probeTarget = TKVESyncThread::DefaultProbeTarget();
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->view->memStatus->Lines().contains(QStringLiteral("No internet connection.")))
        << popup->view->memStatus->GetText().toStdString();
    ASSERT_NE(popup->syncThread, nullptr) << "the job runs";
    ASSERT_TRUE(RunToEnd(popup));
    EXPECT_TRUE(record.errors.isEmpty()) << record.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), 1);
    EXPECT_EQ(app->ObjectManager()->Find<TIBF_File>(id), nullptr) << "the server took the file";
    TapDone(popup);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_TRUE(Settle());
}

// The server refuses the file (locked): it stays with its state, is read again as a new
// object with the same id, and Done enters the overview again, which publishes a model
// on the new object. Report requests sent all the while get the file or the no-model
// answer, never a forgotten object (AddressSanitizer and ThreadSanitizer watch).
TEST_F(UploadFile, ARefusedFileIsReadAgainAndReportRequestsNeverReachTheForgottenOne) {
    TIBF_File* file = OpenUploadable();
    const rtl::TGUID id = file->ID;
    const QByteArray idText = id.ToString().toLatin1();
    {
        TKOSettings* settings = app->StartupObject().Settings();
        settings->SetSiteAssessmentDaysFromNow(rtl::Nullable<int32_t>());
        app->ObjectManager()->SaveOrUpdate(settings);
        app->ObjectManager()->Flush();
    }
    server->RefuseUpload(id.ToStringNoBraces(), 409);
    TApplicationReportHost reportHost(*app);
    TReportRESTServer reportServer(&reportHost, 0);
    reportServer.StartServer();
    const int reportPort = reportServer.Port();

    // A client asks for the file over and over until told to stop.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, withFile{0}, withoutModel{0}, busy{0};
    std::mutex othersMutex;
    QStringList others;
    std::thread client([&] {
        while (!stop.load()) {
            // The client waits longer than the server's hand-off deadline, so a main
            // thread busy past it gives the 503 below rather than a client time-out.
            const RawHttpAnswer answer =
                SendRaw(reportPort, BuildRequest(reportPort, "GET", "/report/file", {"Accept: application/json"}, QByteArray()),
                        TReportRESTServer::TLimits{}.handOffTimeoutMs + 5000);
            ++answered;
            if (answer.status == 200 && answer.body.contains(idText)) ++withFile;
            else if (answer.body == QByteArray("{\"file\": \"Not currently loaded\" }")) ++withoutModel;
            // The main thread was busy past the hand-off's deadline (a loaded machine):
            // refused without touching the file, which is an answer too.
            else if (answer.status == 503) ++busy;
            else {
                std::lock_guard lock(othersMutex);
                others << QString::number(answer.status) + QLatin1Char(' ') + QString::fromUtf8(answer.body.left(120));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    Connect(server->Port());
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    const bool ended = RunToEnd(popup);
    // Answers after the job's end (the model withdrawn, the overview not yet entered).
    const int before = withoutModel.load();
    Pump([&] { return withoutModel.load() > before; }, 10000);
    if (ended) TapDone(popup);
    const int afterReentry = withFile.load();
    Pump([&] { return withFile.load() > afterReentry; }, 10000);
    stop = true;
    client.join();
    reportServer.StopServer();
    Drain();  // the hand-off of a request the stop released
    ASSERT_TRUE(ended);

    EXPECT_EQ(record.window, 0) << "no window in the settings";
    ASSERT_EQ(record.steps.size(), 7);
    EXPECT_TRUE(record.errors.isEmpty());
    EXPECT_GT(withFile.load(), afterReentry) << "the overview published the file read again";
    EXPECT_GT(withoutModel.load(), 0);
    EXPECT_TRUE(others.isEmpty()) << others.join(QStringLiteral(" | ")).toStdString() << " of " << answered.load()
                                  << " answers";

    TIBF_File* again = app->CurrentFile();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ID, id);
    EXPECT_EQ(again, app->ObjectManager()->Find<TIBF_File>(id)) << "the object the store holds now";
    EXPECT_EQ(testsupport::ReadHandedOutObjects(*app).first(), QStringLiteral("file ") + id.ToString());
    EXPECT_NE(GetFileState(again), nullptr) << "the file keeps its state";
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    ASSERT_NE(app->currentRESTData(), nullptr);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_TRUE(Settle());
}

// The photos go first: a photo the server refuses ends the job at that stage with
// "Failed: " and the job's error text; the file is not sent and stays open.
TEST_F(UploadFile, AFailingPhotoStageShowsTheJobsError) {
    WritePhoto(QStringLiteral("photo1.jpg"));
    TIBF_File* file = OpenUploadable(1);
    const rtl::TGUID id = file->ID;
    server->FailFirst("PUT", QStringLiteral("Photos/Photo"), 1, 500);
    Connect(server->Port());
    TSubControllerUploadFile* popup = TapUpload();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(RunToEnd(popup));

    ASSERT_EQ(record.errors.size(), 1);
    EXPECT_FALSE(record.errors[0].isEmpty());
    ASSERT_EQ(record.endings.size(), 2);
    EXPECT_EQ(record.endings[1], qMakePair(kvessPostCurrentFilePhotos, QStringLiteral("Failed: ") + record.errors[0]));
    EXPECT_EQ(popup->view->lblProgress->GetText(), QStringLiteral("Failed: ") + record.errors[0]);
    EXPECT_EQ(record.steps.size(), 2) << "no stage after the failed one";
    EXPECT_TRUE(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).isEmpty());
    ASSERT_NE(app->CurrentFile(), nullptr);
    EXPECT_EQ(app->CurrentFile()->ID, id);

    TapDone(popup);
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_NE(app->currentRESTData(), nullptr);
    EXPECT_TRUE(Settle());
}

}  // namespace
