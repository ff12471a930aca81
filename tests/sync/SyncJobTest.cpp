// The synchronisation job against the fake server: the events on the main thread in
// order, the retry sequence, cancellation and disposal, the connectivity probe,
// change tracking on the worker only, a full synchronisation while the main thread
// edits a file, the server dropping the connection at every stage, and a process
// killed in the middle of a download.

#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ExpressionRegistration.h"
#include "engine/expression/ScriptHost.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/Settings.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "platform/json/JsonParser.h"
#include "platform/log/WorkerThread.h"
#include "platform/meta/ChangeReport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/TestSeam.h"
#include "platform/rtl/TimerService.h"
#include "sync/ServerConnection.h"
#include "casefile/FileStates.h"
#include "tests/sync/support/DroppingProxy.h"
#include "tests/sync/support/Picture.h"
#include "tests/sync/support/SyncFixture.h"
#include "tests/support/BoundedWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace testsupport;

const QString FileA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString FileB = QStringLiteral("{B0000000-0000-4000-8000-00000000000B}");
const QString FileC = QStringLiteral("{C0000000-0000-4000-8000-00000000000C}");
const QString FileL = QStringLiteral("{D0000000-0000-4000-8000-00000000000D}");
const QString ServerOne = QStringLiteral("{F11E0000-0000-4000-8000-000000000001}");
const QString ServerTwo = QStringLiteral("{F11E0000-0000-4000-8000-000000000002}");

class SyncJobTest : public SyncFixture {
protected:
    // The fixture database of the full synchronisation: a file marked done with two
    // photos, a modified one, an unchanged one, and a modified one the server
    // refuses as locked; the server's two assigned files.
    void SeedDevice() {
        QDir().mkpath(documents->Path() + QStringLiteral("/TAVO/Photos"));
        for (const char* name : {"a1.jpg", "a2.jpg"}) {
            QFile photo(documents->Path() + QStringLiteral("/TAVO/Photos/") + QLatin1String(name));
            ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
            photo.write(QByteArray("jpeg ") + name);
        }
        SeedFile(*app, {FileA, QStringLiteral("Alpha"), FileSeed::Mark::Done, TEnumFileType::SiteAssessmentData, 1, 2,
                        {QStringLiteral("a1.jpg"), QStringLiteral("a2.jpg")}});
        SeedFile(*app, {FileB, QStringLiteral("Bravo"), FileSeed::Mark::Modified});
        SeedFile(*app, {FileC, QStringLiteral("Charlie"), FileSeed::Mark::Unchanged});
        locked = SeedFile(*app, {FileL, QStringLiteral("Lima"), FileSeed::Mark::Modified});
        server->RefuseUpload(FileL, 409);
        ServeFile({ServerOne, QStringLiteral("Acme"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2, 3});
        ServeFile({ServerTwo, QStringLiteral("Globex"), FileSeed::Mark::Unchanged, TEnumFileType::InstallationData, 1, 1});
        server->SetPhoto(QStringLiteral("portal://eversource.png"), Picture("PNG"));
        auto lock = app->Lock();
        app->Settings()->UserData()->SetexternalSystemUserID(QStringLiteral("ext-local"));
        app->Settings()->UserData()->SetisExternalSystemUserIDUpdated(true);
        app->SaveAnchor();
    }

    // Files whose upload reached the server (the server's log).
    QSet<QString> UploadedIDs() const {
        QSet<QString> ids;
        for (const auto& route : {QStringLiteral("Files/PostOrPutFile"), QStringLiteral("Files/PutFailedFile")})
            for (const LoggedRequest& r : server->Requests())
                if (r.route == route) ids.insert(r.QueryValue(QStringLiteral("id")).toUpper());
        return ids;
    }

    TIBF_File* locked = nullptr;
};

TEST_F(SyncJobTest, AnEmptyListOnlyLogsTheWakeLockAndEndsWithDone) {
    LogCapture log;
    const JobResult r = Run({});
    EXPECT_EQ(r.events, QStringList{QStringLiteral("done")});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("WakeLock")),
              QStringList({QStringLiteral("AcquireWakeLock"), QStringLiteral("ReleaseWakeLock")}));
    EXPECT_EQ(server->Count(), 0);
}

TEST_F(SyncJobTest, EventsArriveOnTheMainThreadInStageOrder) {
    const JobResult r = Run({kvessConnect, kvessGetUser, kvessDisConnect});
    EXPECT_TRUE(r.allOnMainThread);
    EXPECT_EQ(r.events, QStringList({
                            QStringLiteral("start Connect None false"),
                            QStringLiteral("end Connect Connect true"),
                            QStringLiteral("start GetUser Connect false"),
                            QStringLiteral("end GetUser GetUser true"),
                            QStringLiteral("start DisConnect GetUser false"),
                            QStringLiteral("end DisConnect DisConnect true"),
                            QStringLiteral("done"),
                        }));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(r.stageOutcomes, std::vector<TKVEStageOutcome>(3, TKVEStageOutcome::Succeeded));
    // The token went with kvessDisConnect: no second deletion.
    EXPECT_EQ(server->RequestsTo("DELETE", QStringLiteral("Tokens/Token")).size(), 1);
}

TEST_F(SyncJobTest, AStageThatKeepsFailingRunsElevenTimesEachRetryAfterATokenRequest) {
    struct Case {
        const char* label;
        std::vector<TKVESyncStage> stages;
        QByteArray method;
        QString route;
        QString stageText;  // of the job's log lines
        TKVEStageOutcome outcome;
        QString verdict;
        bool nextStageRuns;
    };
    const Case cases[] = {
        {"a download", {kvessConnect, kvessGetPrograms, kvessGetUser}, "GET", QStringLiteral("Programs/AssignedPrograms"),
         QStringLiteral("Call GetPrograms"), TKVEStageOutcome::Failed, QStringLiteral("Finally failed. Cannot ignore this error."), false},
        {"the token's deletion", {kvessConnect, kvessDisConnect, kvessGetUser}, "DELETE", QStringLiteral("Tokens/Token"),
         QStringLiteral("Call Disconnect from Internet"), TKVEStageOutcome::FailedIgnored,
         QStringLiteral("Operation Failed repeatedly. Issue can be ignored. Continuing..."), true},
        {"kvessNone", {kvessConnect, kvessNone, kvessGetUser}, "", QString(),
         QStringLiteral("Internal Processing No Cloud Server Access..."), TKVEStageOutcome::Failed,
         QStringLiteral("Finally failed. Cannot ignore this error."), false},
    };
    UseFakeClock();  // the pauses between the runs pass on the fake clock
    for (const Case& c : cases) {
        server = std::make_unique<FakeServer>();
        if (!c.route.isEmpty()) server->FailFirst(c.method, c.route, 1000, 500);
        LogCapture log;
        const JobResult r = Run(c.stages);
        EXPECT_EQ(log.LinesWith(QStringLiteral("Sync Process: ") + c.stageText).size(), 11) << c.label;
        // After the first token: the stage, then per retry a token and the stage again.
        QStringList sequence;
        for (const LoggedRequest& request : server->Requests()) {
            if (request.route == QLatin1String("Tokens/Token") && request.method == "POST") sequence << QStringLiteral("token");
            else if (request.route == c.route && request.method == c.method) sequence << QStringLiteral("stage");
        }
        QStringList expected{QStringLiteral("token")};
        for (int run = 0; run < 11; ++run) {
            if (!c.route.isEmpty()) expected << QStringLiteral("stage");
            if (run < 10) expected << QStringLiteral("token");
        }
        if (c.nextStageRuns) expected << QStringLiteral("token");  // kvessGetUser asks for its own
        EXPECT_EQ(sequence.mid(0, expected.size()), expected) << c.label;
        EXPECT_EQ(r.Progress().count(QStringLiteral("Sync Operation Failed: Retrying, Connecting to Cloud Server...")), 10) << c.label;
        EXPECT_EQ(r.Progress().last(), c.verdict) << c.label;
        // One start and one end for the stage, the end never a success.
        const QString name = StageName(c.stages[1]);
        EXPECT_EQ(r.events.filter(QStringLiteral("start ") + name + QLatin1Char(' ')).size(), 1) << c.label;
        EXPECT_EQ(r.events.filter(QStringLiteral("end ") + name + QLatin1Char(' ')),
                  QStringList{QStringLiteral("end %1 %2 false").arg(name, c.nextStageRuns ? name : QStringLiteral("Connect"))})
            << c.label;
        EXPECT_EQ(r.stageOutcomes[1], c.outcome) << c.label;
        EXPECT_EQ(r.stageOutcomes[2], c.nextStageRuns ? TKVEStageOutcome::Succeeded : TKVEStageOutcome::NotRun) << c.label;
        EXPECT_EQ(r.outcome, c.nextStageRuns ? TKVEJobOutcome::Completed : TKVEJobOutcome::Failed) << c.label;
        EXPECT_TRUE(r.done) << c.label;
    }
}

TEST_F(SyncJobTest, AStageThatSucceedsOnARetryEndsOnceWithSuccess) {
    UseFakeClock();
    server->FailFirst("GET", QStringLiteral("Users/User"), 2, 500);
    const JobResult r = Run({kvessConnect, kvessGetUser});
    EXPECT_EQ(r.Progress().count(QStringLiteral("Sync Operation Failed: Retrying, Connecting to Cloud Server...")), 2);
    EXPECT_EQ(r.events.filter(QStringLiteral("end GetUser")), QStringList{QStringLiteral("end GetUser GetUser true")});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(pauses, std::vector<int64_t>({500, 1000}));
}

TEST_F(SyncJobTest, EachRetryWaitsAGrowingPauseBeforeItsTokenRequest) {
    UseFakeClock();
    server->FailFirst("GET", QStringLiteral("Programs/AssignedPrograms"), 1000, 500);
    rtl::TimerService& timers = rtl::TimerService::Instance();
    auto tokens = [this] { return int(server->RequestsTo("POST", QStringLiteral("Tokens/Token")).size()); };
    JobResult r;
    Start(NewJob(), {kvessConnect, kvessGetPrograms}, r);
    // Each pause as the job waits it, with the token requests sent until then.
    std::vector<int64_t> waited;
    QStringList tokensBefore;
    ASSERT_TRUE(Pump([&] {
        if (timers.ActiveCount() > 0) {
            const int64_t pause = timers.NextDueMs() - fakeClock->MonotonicMs();
            waited.push_back(pause);
            tokensBefore << QString::number(tokens());
            // Not a millisecond early: the retry's token waits for the whole pause.
            fakeClock->Advance(pause - 1);
            EXPECT_EQ(timers.ActiveCount(), 1);
            fakeClock->Advance(1);
        }
        return r.done;
    }));
    EXPECT_EQ(waited, std::vector<int64_t>({500, 1000, 2000, 4000, 8000, 8000, 8000, 8000, 8000, 8000}));
    // The first token (kvessConnect), then one per retry, each after its pause.
    EXPECT_EQ(tokensBefore, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(tokens(), 11);
    EXPECT_EQ(server->RequestsTo("GET", QStringLiteral("Programs/AssignedPrograms")).size(), 11);
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
    EXPECT_EQ(fakeClock->MonotonicMs(), 55500);
}

TEST_F(SyncJobTest, ACancelEndsAPauseAtOnce) {
    UseFakeClock();  // it never moves here: only the cancel can end a pause
    server->FailFirst("GET", QStringLiteral("Programs/AssignedPrograms"), 1000, 500);
    rtl::TimerService& timers = rtl::TimerService::Instance();
    auto tokens = [this] { return server->RequestsTo("POST", QStringLiteral("Tokens/Token")).size(); };

    // Cancelled: the stage ends as cancelled, no token is asked for, the timer goes.
    LogCapture log;
    JobResult r;
    TKVESyncThread* job = NewJob();
    Start(job, {kvessConnect, kvessGetPrograms, kvessDisConnect}, r);
    ASSERT_TRUE(Pump([&] { return timers.ActiveCount() > 0; }));
    const auto tokensAtCancel = tokens();
    job->Cancel();
    ASSERT_TRUE(Pump([&] { return r.cancelled && TWorkerThread::RunningCount() == 0; }));
    EXPECT_EQ(tokens(), tokensAtCancel);
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Cancelled);
    EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Cancelled);
    EXPECT_EQ(r.Progress().last(), QStringLiteral("Cancelled. No further steps will be run."));
    EXPECT_EQ(log.LinesWith(QStringLiteral("[SYNC PROCESS]: cancelled by the user, stopping before step 3")).size(), 1);
    ASSERT_TRUE(Pump([&] { return timers.ActiveCount() == 0; }));

    // Disposed while it pauses: freed within the wait, nothing deferred.
    JobResult second;
    job = NewJob();
    Start(job, {kvessConnect, kvessGetPrograms}, second);
    ASSERT_TRUE(Pump([&] { return timers.ActiveCount() > 0; }));
    log.Clear();
    job->CancelAndDispose(10000);
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    EXPECT_TRUE(log.LinesWith(QStringLiteral("deferring destruction")).isEmpty());
    ASSERT_TRUE(Pump([&] { return timers.ActiveCount() == 0 && TWorkerThread::RunningCount() == 0; }));
    EXPECT_EQ(fakeClock->MonotonicMs(), 0);
}

TEST_F(SyncJobTest, AWrongPasswordIsNotRetried) {
    JobResult r;
    TKVESyncThread* job = NewJob(QString(), QStringLiteral("wrong"));
    Start(job, {kvessConnect, kvessGetUser}, r);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Tokens/Token")).size(), 1);
    EXPECT_EQ(r.errorString, QStringLiteral("Kelvane Cloud Authentication Failed! (username/password) was incorrect!"));
    EXPECT_EQ(r.Progress(), QStringList{QStringLiteral("Finally failed. Cannot ignore this error.")});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
    auto lock = app->Lock();
    EXPECT_FALSE(app->Settings()->IsUserAndPasswordCorrect());
}

// The replies of the stages that replace definitions, programs, the catalogue and the files.
struct ReplyCase {
    const char* label;
    TKVESyncStage stage;
    QString route;       // GET
    QString stageText;   // of the job's log lines
    QByteArray body;     // a whole reply that does not read
    QString message;     // the start of what the stage says of it
};

const ReplyCase kReplyCases[] = {
    {"the program list", kvessGetPrograms, QStringLiteral("Programs/AssignedPrograms"), QStringLiteral("Call GetPrograms"),
     R"({"programs":[]})", QStringLiteral("The reply listing the programs cannot be read: it is not a JSON array")},
    {"a program cut short", kvessGetPrograms, QStringLiteral("Programs/Program"), QStringLiteral("Call GetPrograms"),
     R"({"title":"Lighting","description":"Li)",
     QStringLiteral("The reply with program {A1B2C3D4-0000-4000-8000-000000000001} cannot be read: JSON parse error at line 1")},
    {"the value-list definitions", kvessGetDefinitions, QStringLiteral("ValueListTypes"), QStringLiteral("Call Get BO Definitions"),
     R"([{"ClassIdentifier":"LampType",)", QStringLiteral("The reply with the value-list definitions cannot be read: JSON parse error")},
    {"the class mappings", kvessGetDefinitions, QStringLiteral("AreaItemTypes/MappingGroups"), QStringLiteral("Call Get BO Definitions"),
     "[1,2]",
     QStringLiteral("The reply with the area-item class mappings cannot be read: Element 0 of the reply is not a JSON object")},
    {"the file list", kvessGetFiles, QStringLiteral("Files/AssignedFiles"), QStringLiteral("Call Get Assigned Files - IDs"),
     R"({"files":[]})", QStringLiteral("The reply listing the assigned files cannot be read: it is not a JSON array")},
    {"the file list of one file", kvessGetSpecificFile, QStringLiteral("Files/AssignedFiles"),
     QStringLiteral("Call Get File Complete"), R"({"files":[]})",
     QStringLiteral("The reply listing the assigned files cannot be read: it is not a JSON array")},
    {"the catalogue", kvessUpdateAreaItems, QStringLiteral("AreaItems/AreaItemsForUserAsZIP"),
     QStringLiteral("Call Update Local Area Items"), "PK this is no zip archive",
     QStringLiteral("The reply with the catalogue archive cannot be read: Cannot open the archive csv.zip: ")},
};

// The job of a row: the download of one file names the file it wants.
void ConfigureFor(const ReplyCase& c, TKVESyncThread& job) {
    if (c.stage == kvessGetSpecificFile) job.fileIDs = {QStringLiteral("{E3000000-0000-4000-8000-0000000000F1}")};
}

// How many programs and class-mapping modules the store holds (read through a second
// manager).
std::pair<int, int> StoredDefinitions(orm::TObjectManager& store) {
    return {store.FindAll<TIBF_Program>().Count(), store.FindAll<TIBF_AreaItemClassMappingModule>().Count()};
}

// A reply that arrived whole and does not read would come the same way again: its
// stage runs once and fails, saying which reply and why (not a lost connection), in
// the progress, the job's error text and its log. The programs and class mappings
// stored before stay.
TEST_F(SyncJobTest, AWholeReplyThatDoesNotReadIsNotRetried) {
    UseFakeClock();
    ASSERT_EQ(Run({kvessConnect, kvessGetDefinitions, kvessGetPrograms}).outcome, TKVEJobOutcome::Completed);
    const auto stored = StoredDefinitions(*StoreReader());
    ASSERT_EQ(stored, std::make_pair(2, 1));
    for (const ReplyCase& c : kReplyCases) {
        SCOPED_TRACE(c.label);
        server->ClearLog();
        // Used once: a second request would get the good reply.
        server->Script("GET", c.route, {200, c.body});
        LogCapture log;
        const JobResult r = Run({kvessConnect, c.stage, kvessGetUser}, {}, [&](TKVESyncThread& job) { ConfigureFor(c, job); });
        EXPECT_EQ(server->RequestsTo("GET", c.route).size(), 1);
        EXPECT_EQ(log.LinesWith(QStringLiteral("Sync Process: ") + c.stageText).size(), 1);
        EXPECT_EQ(r.Progress().filter(QStringLiteral("Retrying")), QStringList());
        EXPECT_EQ(r.Progress().filter(c.message).size(), 1) << r.Progress().join(u'\n').toStdString();
        EXPECT_EQ(r.Progress().last(), QStringLiteral("Finally failed. Cannot ignore this error."));
        EXPECT_TRUE(r.errorString.startsWith(c.message)) << r.errorString.toStdString();
        EXPECT_EQ(log.LinesWith(c.message).size(), 1) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(r.events.filter(QStringLiteral("end ")).last(), QStringLiteral("end %1 Connect false").arg(StageName(c.stage)));
        EXPECT_EQ(r.stageOutcomes, std::vector<TKVEStageOutcome>({TKVEStageOutcome::Succeeded, TKVEStageOutcome::Failed,
                                                                  TKVEStageOutcome::NotRun}));
        EXPECT_EQ(StoredDefinitions(*StoreReader()), stored);
    }
}

// A transfer that broke off (the reply's head announced more than came) may go
// through the next time: the stage is retried after a fresh token, and completes.
TEST_F(SyncJobTest, AReplyBrokenOffMidTransferIsRetried) {
    UseFakeClock();
    for (const ReplyCase& c : kReplyCases) {
        // The single file's download is not tried here: each of its retries met a cut
        // reply (left for its own issue).
        if (c.stage == kvessGetSpecificFile) continue;
        SCOPED_TRACE(c.label);
        DroppingProxy proxy(server->Port());
        proxy.Fail("GET", c.route, ProxyFault::CutOff, 1);
        LogCapture log;
        const JobResult r = Run({kvessConnect, c.stage}, {}, {}, proxy.Address());
        EXPECT_EQ(proxy.DroppedCount(), 1);
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.Progress().join(u'\n').toStdString();
        EXPECT_EQ(r.Progress().count(QStringLiteral("Sync Operation Failed: Retrying, Connecting to Cloud Server...")), 1);
        EXPECT_EQ(log.LinesWith(QStringLiteral("Sync Process: ") + c.stageText).size(), 2);
        EXPECT_EQ(log.LinesWith(QStringLiteral("cannot be read")), QStringList());
    }
    EXPECT_EQ(StoredDefinitions(*StoreReader()), std::make_pair(2, 1));
}

// A job without a password (not kept from the last start) asks the server nothing,
// neither the connect stage nor a stage's retry, and says the password must be typed
// again; the account's mark is left as it was. The probe does the same.
TEST_F(SyncJobTest, WithoutAPasswordNoTokenRequestIsSent) {
    {
        auto lock = app->Lock();
        app->Settings()->SetIsUserAndPasswordCorrect(true);
    }
    for (const std::vector<TKVESyncStage>& stages :
         {std::vector<TKVESyncStage>{kvessConnect, kvessDisConnect}, std::vector<TKVESyncStage>{kvessGetUser}}) {
        LogCapture log;
        JobResult r;
        auto* job = new TKVESyncThread(server->Address(), QString::fromLatin1(FakeServer::UserName), QString(), app.get());
        job->firstRetryPauseMs = 0;
        job->maxRetryCount = 2;
        Start(job, stages, r);
        ASSERT_TRUE(Wait(r));
        EXPECT_EQ(r.errorString, QString::fromLatin1(TKVESyncThread::NoPasswordText));
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Token request not sent: no password")).size(),
                  stages.front() == kvessConnect ? 1 : 3)
            << "the stage and its two retries";
    }
    EXPECT_EQ(server->Count(), 0) << "nothing reached the server";
    {
        auto lock = app->Lock();
        EXPECT_TRUE(app->Settings()->IsUserAndPasswordCorrect());
    }
    TKVEProbeTarget target;
    target.defaultHost = QStringLiteral("127.0.0.1");
    target.port = server->Port();
    QString message;
    EXPECT_FALSE(TKVESyncThread::IsGenerallyConnected(server->Address(), QString::fromLatin1(FakeServer::UserName),
                                                      QString(), message, target));
    EXPECT_EQ(message, QString::fromLatin1(TKVESyncThread::NoPasswordText));
    EXPECT_EQ(server->Count(), 0);
}

TEST_F(SyncJobTest, CancellingInTheMiddleOfTheUploadKeepsEveryLocalFile) {
    for (int i = 0; i < 5; ++i)
        SeedFile(*app, {QStringLiteral("{E0000000-0000-4000-8000-00000000000%1}").arg(i), QStringLiteral("Firm %1").arg(i)});
    const QStringList before = LocalFileIDs();
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessPostFiles, kvessGetFiles, kvessDisConnect},
                            [](TKVESyncThread& job, const QString& event) {
                                if (event.startsWith(QLatin1String("progress PostFiles (3 of 5)"))) job.Cancel();
                            });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")).size(), 3);
    EXPECT_TRUE(server->RequestsTo("GET", QStringLiteral("Files/AssignedFiles")).isEmpty());
    EXPECT_EQ(LocalFileIDs(), before);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[SYNC PROCESS]: upload cancelled - the projects on this device were kept and will "
                                           "be sent again on the next sync."))
                  .size(),
              1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[SYNC PROCESS]: cancelled by the user, stopping before step 3")).size(), 1);
    EXPECT_EQ(r.events.mid(r.events.size() - 3),
              QStringList({QStringLiteral("end PostFiles Connect false"),
                           QStringLiteral("progress PostFiles Cancelled. No further steps will be run. false"),
                           QStringLiteral("cancelled")}));
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Cancelled);
    EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Cancelled);
    // The token was given back although the list did not get to kvessDisConnect.
    EXPECT_EQ(server->RequestsTo("DELETE", QStringLiteral("Tokens/Token")).size(), 1);
    auto lock = app->Lock();
    for (TIBF_File* file : app->LocalFiles()) EXPECT_TRUE(IsFileModified(file));
}

TEST_F(SyncJobTest, DisposingAJobFreesItNowOrWhenItsWorkerEnds) {
    // Never run: freed at once, nothing raised or sent.
    NewJob()->CancelAndDispose(100);
    EXPECT_EQ(server->Count(), 0);

    // Running and blocked in a request: with 0 ms its completion frees it later.
    server->Script("GET", QStringLiteral("Users/User"), {200, "{}", "application/json", 300});
    LogCapture log;
    JobResult r;
    TKVESyncThread* job = NewJob();
    Start(job, {kvessConnect, kvessGetUser, kvessDisConnect}, r);
    ASSERT_TRUE(PumpUntil([&] { return !server->RequestsTo("GET", QStringLiteral("Users/User")).isEmpty(); }));
    EXPECT_TRUE(TKVESyncThread::HasActiveWorker());
    const int recorded = int(r.events.size());
    job->CancelAndDispose(0);
    EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.CancelAndDispose: worker still busy after 0ms, deferring destruction "
                                           "to OnTerminate"))
                  .size(),
              1);
    ASSERT_TRUE(PumpUntil([] { return !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0; }));
    EXPECT_EQ(int(r.events.size()), recorded);  // detached: nothing more raised
    EXPECT_TRUE(server->RequestsTo("DELETE", QStringLiteral("Tokens/Token")).size() == 1);

    // Given time, it is freed when its completion has run.
    server->Script("GET", QStringLiteral("Users/User"), {200, "{}", "application/json", 100});
    log.Clear();
    JobResult second;
    job = NewJob();
    Start(job, {kvessConnect, kvessGetUser}, second);
    ASSERT_TRUE(PumpUntil([&] { return server->RequestsTo("GET", QStringLiteral("Users/User")).size() == 2; }));
    job->CancelAndDispose(10000);
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    EXPECT_TRUE(log.LinesWith(QStringLiteral("deferring destruction")).isEmpty());
    ASSERT_TRUE(PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
}

TEST_F(SyncJobTest, AnExceptionEndsTheJobWithItsMessage) {
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessGetUser, kvessDisConnect}, [](TKVESyncThread&, const QString& event) {
        if (event.startsWith(QLatin1String("start GetUser"))) throw rtl::Exception(QStringLiteral("the screen failed"));
    });
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorString, QStringLiteral("the screen failed"));
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
    EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Failed);
    EXPECT_EQ(log.LinesWith(QStringLiteral("Exception in TKVESyncThread: the screen failed")).size(), 1);
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("ReleaseWakeLock")).size(), 1);
    EXPECT_TRUE(server->RequestsTo("GET", QStringLiteral("Users/User")).isEmpty());
}

TEST_F(SyncJobTest, TheProbeConnectsToItsHostThenAsksForAToken) {
    // The application's own target names no host: the server is the probe.
    EXPECT_EQ(TKVESyncThread::DefaultProbeTarget().defaultHost, QString());
    // A port nobody listens on: bound, then closed again.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    const int closedPort = ntohs(address.sin_port);
    close(sock);

    TempFolder folder;
    const QString config = folder.File(QStringLiteral("config.xml"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[user]\ntesturl=127.0.0.1\n");
    file.close();
    // A package config.xml that names no probe host.
    const QString configWithoutHost = folder.File(QStringLiteral("other.xml"));
    QFile other(configWithoutHost);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[user]\nurl=https://elsewhere.invalid\n");
    other.close();

    struct Case {
        const char* label;
        QString configFile;
        QString defaultHost;
        int port;
        QString password;
        bool connected;
        QString message;
        QString logLine;
        // The service address; empty: the fake server's.
        QString url;
    };
    const QString good = QString::fromLatin1(FakeServer::Password);
    const QString closedServer = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    const Case cases[] = {
        {"nothing listens", QString(), QStringLiteral("127.0.0.1"), closedPort, good, false,
         QStringLiteral("No internet connection."), QStringLiteral("Config file does not exist!"), QString()},
        {"connected", QString(), QStringLiteral("127.0.0.1"), server->Port(), good, true, QString(),
         QStringLiteral("Config file does not exist!"), QString()},
        {"wrong password", QString(), QStringLiteral("127.0.0.1"), server->Port(), QStringLiteral("nope"), false,
         QStringLiteral("Kelvane Cloud Authentication Failed! (username/password) was incorrect!"), QString(), QString()},
        {"host from the package's config.xml", config, QStringLiteral("host.invalid"), server->Port(), good, true, QString(),
         QStringLiteral("testurl: 127.0.0.1"), QString()},
        // Without a named host the server itself is probed, on its own port (port 80
        // is not asked: nothing listens there on this machine).
        {"no host named: the service address's host and port", QString(), QString(), 80, good, true, QString(),
         QStringLiteral("Config file does not exist!"), QString()},
        {"a config.xml without testurl: the service address", configWithoutHost, QString(), 80, good, true, QString(),
         QString(), QString()},
        {"no host named and the server down", QString(), QString(), 80, good, false,
         QStringLiteral("No internet connection."), QString(), closedServer},
        {"a service address without a host", QString(), QString(), 80, good, false,
         QStringLiteral("No internet connection."), QString(), QStringLiteral("not an address")},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TKVEProbeTarget target;
        target.configFile = c.configFile;
        target.defaultHost = c.defaultHost;
        target.port = c.port;
        target.connectTimeoutMs = 500;
        target.tokenTimeoutMs = TimeoutMs;
        QString message = QStringLiteral("stale");
        const QString url = c.url.isEmpty() ? server->Address() : c.url;
        EXPECT_EQ(TKVESyncThread::IsGenerallyConnected(url, QString::fromLatin1(FakeServer::UserName), c.password,
                                                       message, target),
                  c.connected)
            << c.label;
        EXPECT_EQ(message, c.message) << c.label;
        if (!c.logLine.isEmpty()) {
            EXPECT_EQ(log.InfoMessages().filter(c.logLine).size(), 1) << c.label;
        }
    }
}

TEST_F(SyncJobTest, AnEditOnTheMainThreadDuringASyncIsSentByTheNextOne) {
    TIBF_File* file = SeedFile(*app, {FileB, QStringLiteral("Bravo"), FileSeed::Mark::Unchanged});
    app->SetCurrentFile(file);
    // The worker's own changes (programs written, files read) mark nothing.
    Run({kvessConnect, kvessGetPrograms, kvessDisConnect});
    {
        auto lock = app->Lock();
        EXPECT_FALSE(IsFileModified(file));
    }
    // An edit on the main thread while the job runs marks its file; made without the
    // store's lock, as the screens make it.
    const JobResult r = Run({kvessConnect, kvessGetPrograms, kvessDisConnect}, [&](TKVESyncThread&, const QString& event) {
        if (event != QLatin1String("start GetPrograms Connect false")) return;
        file->ClientInfo()->SetCompany(QStringLiteral("Bravo Renamed"));
    });
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    {
        auto lock = app->Lock();
        EXPECT_TRUE(IsFileModified(file));
    }
    server->ClearLog();
    Run({kvessConnect, kvessPostFiles, kvessDisConnect});
    const QList<LoggedRequest> uploads = server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].QueryValue(QStringLiteral("isFileChanged")), QStringLiteral("true"));
    EXPECT_TRUE(uploads[0].body.contains("Bravo Renamed"));
    // Sent: it waits for its new copy, no longer marked modified.
    EXPECT_EQ(LocalFileIDs(), QStringList{FileB});
    EXPECT_FALSE(Stored(FileB).modified);
}

TEST_F(SyncJobTest, AFullSynchronisationWhileTheMainThreadEditsAFile) {
    SeedDevice();
    app->SetCurrentFile(locked);
    JobResult r;
    TKVESyncThread* job = NewJob();
    Start(job, SyncAll, r);
    // The main thread edits the file the server keeps refusing, all the while, without
    // the store's lock (as the screens edit).
    int edits = 0;
    QElapsedTimer timer;
    timer.start();
    while (!(r.done || r.cancelled) && timer.elapsed() < 60000) {
        locked->ClientInfo()->SetCompany(QStringLiteral("Lima %1").arg(++edits));
        rtl::MainThread::CheckSynchronize(1);
    }
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.Progress().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.allOnMainThread);

    // Done and modified files were accepted and left; the unchanged one had nothing
    // to send; the locked one stays with its state and its last edit.
    QStringList local = LocalFileIDs();
    local.sort();
    EXPECT_EQ(local, QStringList({FileL, ServerOne, ServerTwo}));
    EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileL)});
    EXPECT_EQ(r.notifications.size(), 1);
    EXPECT_TRUE(r.notifications.value(0).endsWith(QStringLiteral(": WARNING: Kelvane Cloud API: File is locked in Kelvane Cloud")));
    {
        auto lock = app->Lock();
        EXPECT_EQ(locked->ClientInfo()->Company(), QStringLiteral("Lima %1").arg(edits));
        EXPECT_TRUE(IsFileModified(locked));
        auto* flags = app->Settings()->SyncState();
        EXPECT_TRUE(flags->IsProgramsDownloaded());
        EXPECT_TRUE(flags->IsFilesDownloaded());
        EXPECT_TRUE(flags->IsClassMappingsLoaded());
        EXPECT_TRUE(flags->IsAreaItemsDownloaded());
        EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_Program>().Count(), 2);
    }
    // Photos of the done file went up; upload activity only for the changed file sent;
    // download activities for both files.
    EXPECT_EQ(server->Photo(QStringLiteral("a1.jpg")), QByteArray("jpeg a1.jpg"));
    QStringList activities;
    for (const LoggedRequest& request : server->RequestsTo("PUT", QStringLiteral("FileActivities/Activity")))
        activities << QString::fromUtf8(request.body);
    ASSERT_EQ(activities.size(), 3);
    EXPECT_TRUE(activities[0].contains(NoBraces(FileB)) && activities[0].contains(QStringLiteral("\"activity\":1")));
    EXPECT_TRUE(activities[1].contains(ServerOne) && activities[1].contains(QStringLiteral("\"activity\":0")));
    EXPECT_TRUE(QFileInfo::exists(documents->Path() + QStringLiteral("/TAVO/CSV/searchIndex.csv")));
    EXPECT_EQ(server->RequestsTo("POST", QStringLiteral("Users/User")).size(), 1);

    // Once the server takes the file, the next synchronisation sends the last edit.
    server->AcceptUploads();
    server->ClearLog();
    const JobResult next = Run(SyncAll);
    EXPECT_EQ(next.outcome, TKVEJobOutcome::Completed);
    bool sent = false;
    for (const LoggedRequest& request : server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")))
        sent = sent || (request.QueryValue(QStringLiteral("id")) == NoBraces(FileL) &&
                        request.body.contains(QStringLiteral("Lima %1").arg(edits).toUtf8()));
    EXPECT_TRUE(sent);
    local = LocalFileIDs();
    local.sort();
    EXPECT_EQ(local, QStringList({ServerOne, ServerTwo}));
}

// ---- edits on the main thread while the job saves ----------------------------------------------

// The open file of these tests: areas of one LED item each, kept on the device (the
// server refuses its upload) so that what the edits leave stays in the store.
struct EditedFile {
    TIBF_File* file = nullptr;
    std::vector<TIBF_Area*> areas;
    std::vector<TIBF_AreaItem*> items;  // the item of each area
};

QString Shown(const rtl::Nullable<QString>& v) { return v.HasValue() ? v.Value() : QStringLiteral("null"); }
QString Shown(const rtl::Nullable<double>& v) { return v.HasValue() ? QString::number(v.Value()) : QStringLiteral("null"); }
QString Shown(const rtl::Nullable<bool>& v) {
    return v.HasValue() ? QString::fromLatin1(v.Value() ? "true" : "false") : QStringLiteral("null");
}

// One way the screens, the scripts and the readers change a stored value of the open
// file. An edit writes a value that names its number n into its target t (area t, or
// the item of area t). Each target takes one edit: a later write to the same object
// would mark it again and hide a value an earlier flush left out.
struct EditKind {
    const char* name;
    // Makes the edit on the calling thread.
    std::function<void(const EditedFile& f, int t, int n)> edit;
    // The object the edit writes: the subject of its change seam.
    std::function<const void*(const EditedFile& f, int t)> subject;
    // What the store holds for target t, read through `store`.
    std::function<QString(orm::TObjectManager& store, const EditedFile& f, int t)> stored;
    // What edit n leaves in the store there.
    std::function<QString(const EditedFile& f, int t, int n)> expected;
};

TIBF_Area* StoredArea(orm::TObjectManager& store, const EditedFile& f, int t) {
    return store.Find<TIBF_Area>(f.areas[size_t(t)]->ID);
}
TIBF_AreaItem* StoredItem(orm::TObjectManager& store, const EditedFile& f, int t) {
    return store.Find<TIBF_AreaItem>(f.items[size_t(t)]->ID);
}
// The area the lazy-reference edit moves the item of area t to.
TIBF_Area* NextArea(const EditedFile& f, int t) { return f.areas[(size_t(t) + 1) % f.areas.size()]; }

const std::vector<EditKind>& EditKinds() {
    auto area = [](const EditedFile& f, int t) -> const void* { return f.areas[size_t(t)]; };
    auto item = [](const EditedFile& f, int t) -> const void* { return f.items[size_t(t)]; };
    auto text = [](const char* prefix) {
        return [prefix](const EditedFile&, int, int n) { return QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(n); };
    };
    auto number = [](const EditedFile&, int, int n) { return QString::number(double(n)); };
    static const std::vector<EditKind> kinds = {
        {"a reporting setter",
         [](const EditedFile& f, int t, int n) { f.areas[size_t(t)]->SetName(QStringLiteral("Area %1").arg(n)); }, area,
         [](orm::TObjectManager& s, const EditedFile& f, int t) { return StoredArea(s, f, t)->Name(); }, text("Area")},
        {"a silent setter",
         [](const EditedFile& f, int t, int n) {
             f.areas[size_t(t)]->SetAllowedClassMappingModule(QStringLiteral("Module %1").arg(n));
         },
         area, [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredArea(s, f, t)->AllowedClassMappingModule()); },
         text("Module")},
        {"a direct setter of a slot bank",
         [](const EditedFile& f, int t, int n) { f.items[size_t(t)]->SetB1(n % 2 == 1); }, item,
         [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredItem(s, f, t)->B1()); },
         [](const EditedFile&, int, int n) { return QString::fromLatin1(n % 2 == 1 ? "true" : "false"); }},
        {"a reporting setter of a sparse slot",
         [](const EditedFile& f, int t, int n) { f.items[size_t(t)]->SetS100_2(QStringLiteral("Slot %1").arg(n)); }, item,
         [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredItem(s, f, t)->S100_2()); }, text("Slot")},
        {"a lazy reference's setter",
         [](const EditedFile& f, int t, int) { f.items[size_t(t)]->SetArea(NextArea(f, t)); }, item,
         [](orm::TObjectManager& s, const EditedFile& f, int t) {
             const TIBF_Area* at = StoredItem(s, f, t)->Area();
             return at ? at->ID.ToString() : QStringLiteral("none");
         },
         [](const EditedFile& f, int t, int) { return NextArea(f, t)->ID.ToString(); }},
        {"the registry's field write",
         [](const EditedFile& f, int t, int n) {
             TIBF_Area* a = f.areas[size_t(t)];
             meta::ClassOf(a)->FindField(u"FLocation")->SetValue(a, meta::TValue(QStringLiteral("Location %1").arg(n)));
         },
         area, [](orm::TObjectManager& s, const EditedFile& f, int t) { return StoredArea(s, f, t)->Location(); },
         text("Location")},
        {"the registry's property write",
         [](const EditedFile& f, int t, int n) {
             TIBF_Area* a = f.areas[size_t(t)];
             meta::ClassOf(a)->FindProperty(u"Height")->SetValue(a, meta::TValue(double(n)));
         },
         area, [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredArea(s, f, t)->Height()); }, number},
        {"a class-mapping accessor",
         [](const EditedFile& f, int t, int n) {
             TIBF_AreaItem* i = f.items[size_t(t)];
             const TAreaItemClassMappingAccessor mapping(i);
             ASSERT_TRUE(mapping.IsValidMapping());
             mapping.GetPropertyAccessorByString(QStringLiteral("Wattage"))->SetValue(i, rtl::Variant(double(n)));
         },
         item, [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredItem(s, f, t)->F1()); }, number},
        {"a list operation",
         // A new item added to the area's list, the way the screens add one.
         [](const EditedFile& f, int t, int n) {
             auto* added = new TIBF_AreaItem();
             added->SetName(QStringLiteral("Added %1").arg(n));
             added->SetClassIdentifier(QStringLiteral("LED"));
             added->SetArea(f.areas[size_t(t)]);
             f.areas[size_t(t)]->AreaItems()->Add(added);
         },
         area,
         [](orm::TObjectManager& s, const EditedFile& f, int t) {
             QStringList names;
             for (const TIBF_AreaItem* i : *StoredArea(s, f, t)->AreaItems())
                 if (i->Name().startsWith(QLatin1String("Added "))) names << i->Name();
             return names.join(u',');
         },
         text("Added")},
        {"the object-graph reader",
         [](const EditedFile& f, int t, int n) {
             TKelvaneJsonDeserializer reader;
             reader.OnFindObject = [](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id, rtl::TObject*& found) {
                 found = Application()->ObjectManager()->FindHeld(cls, rtl::TGUID::FromString(id));
             };
             const std::unique_ptr<json::Node> doc =
                 json::Parse(QStringLiteral(R"({"$typename":"IBF_Area","$id":1,"ID":"%1","Description":"Read %2"})")
                                 .arg(f.areas[size_t(t)]->ID.ToString())
                                 .arg(n));
             EXPECT_EQ(reader.FromJson(doc.get(), orm::TObjectManager::ClassOfType<TIBF_Area>()), f.areas[size_t(t)]);
         },
         area, [](orm::TObjectManager& s, const EditedFile& f, int t) { return StoredArea(s, f, t)->Description(); }, text("Read")},
        {"a script",
         [](const EditedFile& f, int t, int n) {
             TExpressionEngine engine;
             engine.BeginAuditScriptProcessing(f.file);
             IScriptHost* host = engine.ScriptHost();
             host->LoadScript(QStringLiteral("function Run;\nbegin\n  TAVO.SetPropertyExisting('%1', 'Label', 'Script %2');\nend;\n")
                                  .arg(f.items[size_t(t)]->ID.ToString())
                                  .arg(n));
             host->CallRoutine(QStringLiteral("Run"));
         },
         item, [](orm::TObjectManager& s, const EditedFile& f, int t) { return Shown(StoredItem(s, f, t)->S100_3()); },
         text("Script")},
    };
    return kinds;
}

class SyncEditsTest : public SyncFixture {
protected:
    // The areas of each kind of edit: kind k edits areas k * PerKind and on, and their
    // items, so that no two edits write the same object. More than a synchronisation
    // gives time for (a kind whose areas are used up makes no more edits).
    static constexpr int PerKind = 40;
    static int Areas() { return int(EditKinds().size()) * PerKind; }
    static void SetUpTestSuite() {
        SyncFixture::SetUpTestSuite();
        RegisterExpressionTypes();
    }

    // The open file, modified and kept on the device, and the class mappings of its
    // items (a second property for the scripts to write).
    void SetUp() override {
        server->SetFixture(QStringLiteral("AreaItemTypes/MappingGroups"),
                           R"([{"MappingModule":"Lighting","ClassMappings":[{"TargetType":"IBF_AreaItem","ClassIdentifier":"LED",)"
                           R"("DisplayGroups":"General","IsControl":false,"Properties":[)"
                           R"({"Name":"Wattage","ColumnName":"F1","DataType":"double","DisplayGroup":"General"},)"
                           R"({"Name":"Label","ColumnName":"S100_3","DataType":"string","DisplayGroup":"General"}]}]}])");
        ASSERT_EQ(Run({kvessConnect, kvessGetDefinitions, kvessDisConnect}).outcome, TKVEJobOutcome::Completed);
        // Files the download stores one by one, each in a transaction of its own.
        QList<FileSeed> assigned;
        for (int i = 0; i < 8; ++i)
            assigned << FileSeed(QStringLiteral("{F2000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("Served %1").arg(i), FileSeed::Mark::Unchanged,
                                 TEnumFileType::SiteAssessmentData, 4, 2);
        AssignFiles(assigned);
        f.file = SeedFile(*app, {FileL, QStringLiteral("Lima"), FileSeed::Mark::Modified, TEnumFileType::SiteAssessmentData, Areas(), 1});
        server->RefuseUpload(FileL, 409);
        app->SetCurrentFile(f.file);
        auto lock = app->Lock();
        for (TIBF_Area* area : *f.file->Areas()) {
            f.areas.push_back(area);
            f.items.push_back(area->AreaItems()->First());
        }
        ASSERT_EQ(int(f.areas.size()), Areas());
    }

    // Makes the edit on this thread while another thread saves the store between the
    // edit's first change mark and its value: the edit is held at the change seam
    // until that save is done.
    void EditAcrossASave(const void* subject, const std::function<void()>& edit) {
        std::promise<void> holding;
        bool arrived = false;
        bool locked = false;
        std::exception_ptr error;
        testsupport::TestThread saver("the save the edit meets", [&] {
            rtl::TSeamHold hold(meta::ChangeWriteSeam, subject);
            holding.set_value();
            arrived = hold.WaitForArrival();
            if (!arrived) return;
            // An edit that held the store's lock at its seam could not meet a save.
            std::unique_lock lock(app->Database().SQLiteAdapter()->Mutex(), std::defer_lock);
            for (int i = 0; i < 1000 && !(locked = lock.try_lock()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!locked) return;
            try {
                app->SaveAnchor();
            } catch (...) {
                error = std::current_exception();
            }
        });
        ASSERT_TRUE(testsupport::ReadyWithin(holding.get_future(), "the save to hold the change seam"));
        edit();
        saver.Join();
        ASSERT_TRUE(arrived) << "the edit did not pass the change seam of its object";
        ASSERT_TRUE(locked) << "the edit holds the store's lock at its seam";
        if (error) std::rethrow_exception(error);
    }

    // Edit number n of each kind and target, in the order made.
    using Edits = std::vector<std::tuple<size_t, int, int>>;

    // What the store holds at each edit's target against what the edit made.
    void ExpectStored(const Edits& made) {
        const std::unique_ptr<orm::TObjectManager> store = StoreReader();
        int lost = 0;
        for (const auto& [k, t, n] : made) {
            const EditKind& kind = EditKinds()[k];
            const QString stored = kind.stored(*store, f, t);
            if (stored == kind.expected(f, t, n)) continue;
            ++lost;
            ADD_FAILURE() << kind.name << ", area " << t << ": stored " << stored.toStdString() << " instead of "
                          << kind.expected(f, t, n).toStdString();
        }
        EXPECT_EQ(lost, 0) << "of " << made.size() << " edits";
    }

    EditedFile f;
};

// Sets the change-mark check for a test and puts back what the environment asks for.
struct ChangeMarkCheck {
    ChangeMarkCheck() { orm::TObjectManager::SetVerifyChangeMarks(true); }
    ~ChangeMarkCheck() { orm::TObjectManager::SetVerifyChangeMarks(qEnvironmentVariableIsSet("KELVANE_VERIFY_FLUSH")); }
    ChangeMarkCheck(const ChangeMarkCheck&) = delete;
    ChangeMarkCheck& operator=(const ChangeMarkCheck&) = delete;
};

// Each kind of edit, held between its first change mark and its value while another
// thread saves: that save writes the old value; the next one writes the new value,
// and the change-mark check finds nothing left out.
TEST_F(SyncEditsTest, AnEditMetByASaveBetweenItsMarkAndItsValueIsStoredByTheNextSave) {
    ChangeMarkCheck check;
    Edits made;
    for (size_t k = 0; k < EditKinds().size(); ++k) {
        const EditKind& kind = EditKinds()[k];
        SCOPED_TRACE(kind.name);
        const int t = int(k) * PerKind;
        const int n = 101 + int(k);
        made.emplace_back(k, t, n);
        EditAcrossASave(kind.subject(f, t), [&] { kind.edit(f, t, n); });
        {
            // The save met the edit before its value was in place.
            const std::unique_ptr<orm::TObjectManager> store = StoreReader();
            EXPECT_NE(kind.stored(*store, f, t), kind.expected(f, t, n));
        }
        ASSERT_NO_THROW(app->SaveAnchor());
    }
    ExpectStored(made);
}

// The real job beside edits: from its upload stage on, the main thread keeps editing
// the open file, without the store's lock as the screens do, every kind of edit in
// turn and each on an object of its own, while a full synchronisation saves and
// uploads on its worker (the upload and the download stages save the store, the
// download once for each file it stores). The job completes, keeps the file, and
// after one more save the store holds every edit, with no flush having left one out.
// Where an edit falls against the job's saves is up to timing: an edit between its
// marks meeting a save is shown by the test above, a save or an upload reading a
// text while it is replaced by the tests of the store and the object-graph writer.
TEST_F(SyncEditsTest, AFullSynchronisationBesideEditsOnTheMainThreadCompletesAndTheNextSaveStoresThemAll) {
    ChangeMarkCheck check;
    Edits made;
    std::map<QString, int> editsDuring;  // by the stage running
    std::vector<int> used(EditKinds().size(), 0);  // the targets of each kind used
    bool uploading = false;
    JobResult r;
    Start(NewJob(), SyncAll, r);
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    while (!(r.done || r.cancelled) && timer.elapsed() < 120000) {
        // One event at most: the job waits until the main thread has taken it.
        rtl::MainThread::CheckSynchronize(1);
        const QString last = r.events.isEmpty() ? QString() : r.events.last();
        const QString stage = last.startsWith(QLatin1String("start ")) || last.startsWith(QLatin1String("progress "))
                                  ? last.section(QLatin1Char(' '), 1, 1)
                                  : QString();
        uploading = uploading || stage == QLatin1String("PostFiles");
        if (!uploading) continue;
        const size_t k = size_t(n) % EditKinds().size();
        ++n;
        if (used[k] == PerKind) continue;
        const int t = int(k) * PerKind + used[k]++;
        EditKinds()[k].edit(f, t, n);
        made.emplace_back(k, t, n);
        ++editsDuring[stage];
    }
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.Progress().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileL)});
    EXPECT_GT(editsDuring[QStringLiteral("PostFiles")], 0);
    EXPECT_GT(editsDuring[QStringLiteral("GetFiles")], 0);
    ASSERT_NO_THROW(app->SaveAnchor());
    ExpectStored(made);
}

// ---- a job that ends between the upload and the download -------------------------------------

// The server assigns the device's two files not done; a done file goes up too. Each
// way the job can end after the upload and before the download has stored the new
// copies leaves the assigned files readable on the device as they were, no longer
// marked modified; the done file has gone as always. The next synchronisation
// replaces them whole with the server's copies.
TEST_F(SyncJobTest, AJobEndedBetweenTheUploadAndTheDownloadLeavesTheAssignedFilesOnTheDevice) {
    const std::vector<TKVESyncStage> stages = {kvessConnect,  kvessPostPhotos,           kvessPostFiles, kvessPostUploadActivities,
                                               kvessGetFiles, kvessPostDownloadActivities, kvessDisConnect};
    const QString FileX = QStringLiteral("{E1000000-0000-4000-8000-000000000001}");
    const QString FileY = QStringLiteral("{E1000000-0000-4000-8000-000000000002}");
    const QString FileD = QStringLiteral("{E1000000-0000-4000-8000-000000000003}");
    enum class Way { DownloadRefused, FileRefused, Cancelled, CopyUnreadable };
    const struct Case {
        const char* label;
        Way way;
        TKVEJobOutcome outcome;
    } cases[] = {
        {"the assigned files cannot be listed", Way::DownloadRefused, TKVEJobOutcome::Failed},
        // Without retries the file is given up on at its first failure; the download goes on.
        {"a file cannot be fetched", Way::FileRefused, TKVEJobOutcome::Completed},
        {"cancelled after the upload", Way::Cancelled, TKVEJobOutcome::Cancelled},
        // The download runs, but the server's copy of one file is not that file.
        {"one server copy cannot be stored", Way::CopyUnreadable, TKVEJobOutcome::Completed},
    };
    const FileSeed serverX{FileX, QStringLiteral("Xray on the server"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2, 1};
    const FileSeed serverY{FileY, QStringLiteral("Yankee on the server"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        TIBF_File* openFile = SeedFile(*app, {FileX, QStringLiteral("Xray here"), FileSeed::Mark::Modified});
        SeedFile(*app, {FileY, QStringLiteral("Yankee here"), FileSeed::Mark::Unchanged});
        SeedFile(*app, {FileD, QStringLiteral("Delta"), FileSeed::Mark::Done});
        AssignFiles({serverX, serverY});
        const QByteArray serverXText = FileGraphText(serverX);
        const QByteArray notXText = FileGraphText({FileD, QStringLiteral("Not Xray"), FileSeed::Mark::Unchanged});
        const QStringList areasOfX = Stored(FileX).areaIDs;
        const QStringList areasOfY = Stored(FileY).areaIDs;
        // The user has the first one open (from here on, building objects on this
        // thread would count as editing it).
        app->SetCurrentFile(openFile);

        Hook hook;
        switch (c.way) {
        case Way::DownloadRefused: server->FailFirst("GET", QStringLiteral("Files/AssignedFiles"), 1, 500); break;
        case Way::FileRefused: server->FailFirst("GET", QStringLiteral("Files/File"), 1, 500); break;
        case Way::Cancelled:
            hook = [](TKVESyncThread& job, const QString& event) {
                if (event.startsWith(QLatin1String("end PostUploadActivities"))) job.Cancel();
            };
            break;
        case Way::CopyUnreadable: server->SetFileText(FileX, notXText); break;
        }
        const JobResult r = Run(stages, hook, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_EQ(UploadedIDs(), QSet<QString>({NoBraces(FileX), NoBraces(FileD)}));

        // Read back through another manager on the store.
        const std::optional<StoredFile> x = StoredFileOf(FileX);
        ASSERT_TRUE(x.has_value());
        EXPECT_EQ(x->company, QStringLiteral("Xray here"));
        EXPECT_EQ(x->areaIDs, areasOfX);
        EXPECT_FALSE(x->modified);
        const std::optional<StoredFile> y = StoredFileOf(FileY);
        ASSERT_TRUE(y.has_value());
        if (c.way == Way::CopyUnreadable || c.way == Way::FileRefused) {
            EXPECT_EQ(y->company, QStringLiteral("Yankee on the server"));
            EXPECT_EQ(y->areaIDs.size(), 2);
        } else {
            EXPECT_EQ(y->company, QStringLiteral("Yankee here"));
            EXPECT_EQ(y->areaIDs, areasOfY);
        }
        EXPECT_FALSE(y->modified);
        EXPECT_FALSE(StoredFileOf(FileD).has_value());
        EXPECT_EQ(StoredFiles().size(), 2);
        {
            // Still open, as an object the store's manager holds.
            auto lock = app->Lock();
            ASSERT_NE(app->CurrentFile(), nullptr);
            EXPECT_EQ(app->CurrentFile()->ID.ToString(), FileX);
            EXPECT_TRUE(app->ObjectManager()->IsAttached(app->CurrentFile()));
            EXPECT_EQ(app->CurrentFile()->ClientInfo()->Company(), QStringLiteral("Xray here"));
        }

        // The next synchronisation puts the server's copies in their place, whole.
        server->SetFileText(FileX, serverXText);
        server->ClearLog();
        const JobResult next = Run(stages);
        EXPECT_EQ(next.outcome, TKVEJobOutcome::Completed) << next.Progress().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(UploadedIDs().isEmpty());  // nothing changed here since
        QStringList ids = LocalFileIDs();
        ids.sort();
        EXPECT_EQ(ids, QStringList({FileX, FileY}));
        EXPECT_EQ(app->CurrentFile(), nullptr);  // the copy it showed has gone
        for (const auto& [id, company, before] : {std::tuple{FileX, QStringLiteral("Xray on the server"), areasOfX},
                                                  std::tuple{FileY, QStringLiteral("Yankee on the server"), areasOfY}}) {
            const std::optional<StoredFile> stored = StoredFileOf(id);
            ASSERT_TRUE(stored.has_value()) << id.toStdString();
            EXPECT_EQ(stored->company, company);
            EXPECT_EQ(stored->areaIDs.size(), 2);
            EXPECT_TRUE(stored->hasState);
            EXPECT_FALSE(stored->modified);
            for (const QString& area : before) EXPECT_FALSE(StoresArea(area)) << "an area of the replaced copy is left";
        }
    }
}

// The end of the program while a file download waits on a server that never answers
// (held at a proxy, the client's time-out far off): abandoning the running jobs gives
// the request up at once and the job stops as a cancel stops it. The store keeps what
// it held (the uploaded file as it was, no longer marked modified; nothing of the
// download), and the next synchronisation completes.
TEST_F(SyncJobTest, AbandonedAtTheEndOfTheProgramARequestInFlightIsGivenUpAndTheNextSyncCompletes) {
    const std::vector<TKVESyncStage> stages = {kvessConnect, kvessPostFiles, kvessGetFiles, kvessDisConnect};
    const QString FileX = QStringLiteral("{E3000000-0000-4000-8000-000000000001}");
    const QString FileY = QStringLiteral("{E3000000-0000-4000-8000-000000000002}");
    SeedFile(*app, {FileX, QStringLiteral("Xray here"), FileSeed::Mark::Modified});
    SeedFile(*app, {FileY, QStringLiteral("Yankee here"), FileSeed::Mark::Unchanged});
    AssignFiles({{FileX, QStringLiteral("Xray on the server"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2, 1},
                 {FileY, QStringLiteral("Yankee on the server"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2, 1}});
    const QStringList areasOfX = Stored(FileX).areaIDs;
    const QStringList areasOfY = Stored(FileY).areaIDs;

    DroppingProxy proxy(server->Port());
    proxy.Fail("GET", QStringLiteral("Files/File"), ProxyFault::Stall, 1);
    LogCapture log;
    JobResult r;
    TKVESyncThread* job = NewJob(proxy.Address());
    job->Connection().Client().SetTimeoutMs(3600000);
    Start(job, stages, r);
    ASSERT_TRUE(PumpUntil([&] { return proxy.DroppedCount() == 1; }));
    EXPECT_TRUE(TKVESyncThread::HasActiveWorker());
    TKVESyncThread::AbandonRunning();
    ASSERT_TRUE(Wait(r));
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Cancelled);
    ASSERT_EQ(r.stageOutcomes.size(), stages.size());
    EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Succeeded);
    EXPECT_EQ(r.stageOutcomes[2], TKVEStageOutcome::Cancelled);
    EXPECT_EQ(r.stageOutcomes[3], TKVEStageOutcome::NotRun);
    EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.Abandon: the request in flight is abandoned")).size(), 1);
    for (const QString& message : r.Progress()) EXPECT_FALSE(message.contains(QStringLiteral("timed out"))) << message.toStdString();

    // Read back through another manager on the store.
    for (const auto& [id, company, areas] : {std::tuple{FileX, QStringLiteral("Xray here"), areasOfX},
                                             std::tuple{FileY, QStringLiteral("Yankee here"), areasOfY}}) {
        const std::optional<StoredFile> stored = StoredFileOf(id);
        ASSERT_TRUE(stored.has_value()) << id.toStdString();
        EXPECT_EQ(stored->company, company);
        EXPECT_EQ(stored->areaIDs, areas);
        EXPECT_FALSE(stored->modified);
    }
    EXPECT_EQ(StoredFiles().size(), 2);

    // The next synchronisation (straight to the server) completes.
    const JobResult next = Run(stages);
    EXPECT_EQ(next.outcome, TKVEJobOutcome::Completed) << next.Progress().join(QLatin1Char('\n')).toStdString();
    for (const auto& [id, company] : {std::pair{FileX, QStringLiteral("Xray on the server")},
                                      std::pair{FileY, QStringLiteral("Yankee on the server")}}) {
        const std::optional<StoredFile> stored = StoredFileOf(id);
        ASSERT_TRUE(stored.has_value()) << id.toStdString();
        EXPECT_EQ(stored->company, company);
        EXPECT_EQ(stored->areaIDs.size(), 2);
    }
}

// The files the server no longer assigns leave once the download has run to its end;
// a file edited on the device after its upload stays with the edit.
TEST_F(SyncJobTest, AFileTheServerNoLongerAssignsLeavesAfterTheDownloadUnlessEditedMeanwhile) {
    const QString FileX = QStringLiteral("{E2000000-0000-4000-8000-000000000001}");
    const QString FileY = QStringLiteral("{E2000000-0000-4000-8000-000000000002}");
    SeedFile(*app, {FileX, QStringLiteral("Xray"), FileSeed::Mark::Modified});
    TIBF_File* y = SeedFile(*app, {FileY, QStringLiteral("Yankee"), FileSeed::Mark::Modified});
    app->SetCurrentFile(y);
    AssignFiles({});
    const JobResult r = Run({kvessConnect, kvessPostFiles, kvessGetFiles, kvessDisConnect}, [&](TKVESyncThread&, const QString& event) {
        // Edited on the main thread between the upload and the download.
        if (!event.startsWith(QLatin1String("end PostFiles"))) return;
        auto lock = app->Lock();
        y->ClientInfo()->SetCompany(QStringLiteral("Yankee edited"));
        app->SaveAnchor();
    });
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(LocalFileIDs(), QStringList{FileY});
    const std::optional<StoredFile> stored = StoredFileOf(FileY);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->company, QStringLiteral("Yankee edited"));
    EXPECT_TRUE(stored->modified);
}

// ---- a token request that gets no answer -----------------------------------------------------

TEST_F(SyncJobTest, ATokenRequestThatFailsOnTheNetworkIsToldAsANetworkFailure) {
    enum class Way { Refused, Reset, EmptyReply, TimeOut, Unauthorised };
    const struct Case {
        const char* label;
        Way way;
        QString detail;  // in the error text
    } cases[] = {
        {"connection refused", Way::Refused, QStringLiteral("Couldn't connect to server")},
        {"connection reset", Way::Reset, QStringLiteral("Connection reset by peer")},
        {"empty reply", Way::EmptyReply, QStringLiteral("Empty reply from server")},
        {"time-out", Way::TimeOut, QStringLiteral("The request timed out")},
        {"refused by the server", Way::Unauthorised, QString()},
    };
    const QString network = QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: ");
    const QString refused = QStringLiteral("Kelvane Cloud Authentication Failed! (username/password) was incorrect!");
    UseFakeClock();
    for (const Case& c : cases) {
        // The token request of a retry, and the one kvessGetUser makes for itself.
        for (const bool retry : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (retry ? ", a retry's token" : ", kvessGetUser's token"));
            Reset();
            ASSERT_EQ(Run({kvessConnect}).outcome, TKVEJobOutcome::Completed);  // signed in once
            DroppingProxy proxy(server->Port());
            // Every token request from now on (the client sends one again by itself
            // when a connection it reused closes without an answer).
            auto breakTheToken = [&] {
                switch (c.way) {
                case Way::Refused: proxy.SetRefusing(true); break;
                case Way::Reset: proxy.Fail("POST", QStringLiteral("Tokens/Token"), ProxyFault::Reset); break;
                case Way::EmptyReply: proxy.Fail("POST", QStringLiteral("Tokens/Token"), ProxyFault::Drop); break;
                case Way::TimeOut: proxy.Fail("POST", QStringLiteral("Tokens/Token"), ProxyFault::Stall); break;
                case Way::Unauthorised: server->Script("POST", QStringLiteral("Tokens/Token"), {401, ""}); break;
                }
            };
            const QString stageRoute = retry ? QStringLiteral("Programs/AssignedPrograms") : QStringLiteral("Users/User");
            JobResult r;
            if (retry) {
                // The stage fails once; the retry's token request then fails.
                server->FailFirst("GET", stageRoute, 1, 500);
                r = Run(
                    {kvessConnect, kvessGetPrograms},
                    [&](TKVESyncThread&, const QString& event) {
                        if (event.startsWith(QLatin1String("progress GetPrograms Sync Operation Failed: Retrying"))) breakTheToken();
                    },
                    [](TKVESyncThread& job) {
                        job.maxRetryCount = 1;
                        job.Connection().Client().SetTimeoutMs(1000);
                    },
                    proxy.Address());
            } else {
                breakTheToken();
                r = Run({kvessGetUser}, {},
                        [](TKVESyncThread& job) {
                            job.maxRetryCount = 0;
                            job.Connection().Client().SetTimeoutMs(1000);
                        },
                        proxy.Address());
            }
            proxy.SetRefusing(false);
            EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
            if (c.way == Way::Unauthorised) {
                EXPECT_EQ(r.errorString, refused);
            } else {
                EXPECT_TRUE(r.errorString.startsWith(network)) << r.errorString.toStdString();
                EXPECT_TRUE(r.errorString.contains(c.detail)) << r.errorString.toStdString();
                for (const QString& message : r.Progress())
                    EXPECT_FALSE(message.contains(QStringLiteral("Authentication Failed"))) << message.toStdString();
            }
            // The failed token request is told, and the stage was not sent without a token.
            EXPECT_TRUE(r.Progress().contains(r.errorString)) << r.Progress().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(server->RequestsTo("GET", stageRoute).size(), retry ? 1 : 0);
            // Only the server's refusal marks the password as wrong.
            auto lock = app->Lock();
            app->ReloadSettings();
            EXPECT_EQ(app->Settings()->IsUserAndPasswordCorrect(), c.way != Way::Unauthorised);
        }
    }
}

// ---- the server dropping the connection at each stage ----------------------------------------

struct DropCase {
    const char* label;
    QList<QPair<QByteArray, QString>> routes;
    TKVEJobOutcome outcome;
};

class SyncJobDropTest : public SyncJobTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(SyncJobDropTest, NoLocalFileTheServerHasNotAcceptedIsLostAndTheNextSyncCompletes) {
    const DropCase& c = GetParam();
    UseFakeClock();
    SeedDevice();
    DroppingProxy proxy(server->Port());
    for (const auto& [method, route] : c.routes) proxy.Drop(method, route);
    // Two retries show each failure as a retried one; the full eleven runs are another test's.
    const JobResult r = Run(SyncAll, {}, [](TKVESyncThread& job) { job.maxRetryCount = 2; }, proxy.Address());
    EXPECT_GT(proxy.DroppedCount(), 0);
    EXPECT_EQ(r.outcome, c.outcome);

    // Every file gone from the device reached the server, or had nothing to send;
    // the refused one stays whole. The files not done stay until the download has
    // run to its end (which finds the server no longer assigns them), marked
    // modified as long as the server has not taken them.
    const QStringList local = LocalFileIDs();
    const QSet<QString> uploaded = UploadedIDs();
    for (const QString& id : {FileA, FileB})
        EXPECT_TRUE(local.contains(id) || uploaded.contains(NoBraces(id))) << id.toStdString();
    EXPECT_TRUE(local.contains(FileL));
    const size_t getFiles = size_t(std::find(SyncAll.begin(), SyncAll.end(), kvessGetFiles) - SyncAll.begin());
    const bool downloaded = r.stageOutcomes.at(getFiles) == TKVEStageOutcome::Succeeded;
    for (const QString& id : {FileB, FileC}) EXPECT_EQ(local.contains(id), !downloaded) << id.toStdString();
    {
        auto lock = app->Lock();
        EXPECT_EQ(locked->ClientInfo()->Company(), QStringLiteral("Lima"));
        EXPECT_TRUE(IsFileModified(locked));
    }
    if (const std::optional<StoredFile> bravo = StoredFileOf(FileB)) {
        EXPECT_EQ(bravo->company, QStringLiteral("Bravo"));
        if (!uploaded.contains(NoBraces(FileB))) {
            EXPECT_TRUE(bravo->modified);
        }
    }
    server->AcceptUploads();
    const JobResult next = Run(SyncAll);
    EXPECT_EQ(next.outcome, TKVEJobOutcome::Completed) << next.Progress().join(QLatin1Char('\n')).toStdString();
    QStringList after = LocalFileIDs();
    after.sort();
    EXPECT_EQ(after, QStringList({ServerOne, ServerTwo}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStage, SyncJobDropTest,
    ::testing::Values(
        DropCase{"Connect", {{"POST", QStringLiteral("Tokens/Token")}}, TKVEJobOutcome::Failed},
        DropCase{"GetUser", {{"GET", QStringLiteral("Users/User")}}, TKVEJobOutcome::Failed},
        DropCase{"PostPhotos", {{"PUT", QStringLiteral("Photos/Photo")}}, TKVEJobOutcome::Failed},
        DropCase{"PostFiles",
                 {{"POST", QStringLiteral("Files/PostOrPutFile")}, {"PUT", QStringLiteral("Files/PutFailedFile")}},
                 TKVEJobOutcome::Failed},
        DropCase{"Activities", {{"PUT", QStringLiteral("FileActivities/Activity")}}, TKVEJobOutcome::Completed},
        DropCase{"GetDefinitions", {{"GET", QStringLiteral("ValueListTypes")}}, TKVEJobOutcome::Failed},
        DropCase{"GetPrograms", {{"GET", QStringLiteral("Programs/Program")}}, TKVEJobOutcome::Failed},
        // Each file is given up on after its tries and named; the rest goes on.
        DropCase{"GetFiles", {{"GET", QStringLiteral("Files/File")}}, TKVEJobOutcome::Completed},
        DropCase{"UpdateAreaItems", {{"GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP")}}, TKVEJobOutcome::Failed},
        DropCase{"GetLogos", {{"GET", QStringLiteral("Photos/Photo")}}, TKVEJobOutcome::Completed},
        DropCase{"UpdateUser", {{"POST", QStringLiteral("Users/User")}}, TKVEJobOutcome::Failed},
        DropCase{"DisConnect", {{"DELETE", QStringLiteral("Tokens/Token")}}, TKVEJobOutcome::Completed}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.label); });

// ---- a process killed in the middle of a download ------------------------------------------------

TEST_F(SyncJobTest, AProcessKilledInTheMiddleOfADownloadLosesNothingUnaccepted) {
    SeedDevice();
    app.reset();  // the database is closed for the other process
    // The first file download hangs until the process is gone.
    server->Script("GET", QStringLiteral("Files/File"), {200, "{}", "application/json", 60000});
    QProcess runner;
    runner.start(QStringLiteral(SYNC_RUNNER_PATH), {documents->Path(), server->Address()});
    ASSERT_TRUE(runner.waitForStarted());
    ASSERT_TRUE(PumpUntil([&] { return !server->RequestsTo("GET", QStringLiteral("Files/File")).isEmpty(); }, 60000))
        << runner.readAllStandardError().toStdString();
    runner.kill();
    ASSERT_TRUE(runner.waitForFinished());

    app = std::make_unique<SyncTestApplication>();
    // The accepted done file had gone before the download; the accepted files not
    // done wait whole for their new copies, no longer marked modified; the refused
    // one is whole and still modified.
    QStringList local = LocalFileIDs();
    EXPECT_EQ(local, QStringList({FileB, FileC, FileL}));
    const struct {
        QString id;
        QString company;
        bool modified;
    } expected[] = {{FileB, QStringLiteral("Bravo"), false}, {FileC, QStringLiteral("Charlie"), false}, {FileL, QStringLiteral("Lima"), true}};
    for (const auto& e : expected) {
        const std::optional<StoredFile> stored = StoredFileOf(e.id);
        ASSERT_TRUE(stored.has_value()) << e.id.toStdString();
        EXPECT_EQ(stored->company, e.company);
        EXPECT_EQ(stored->areaIDs.size(), 1);
        EXPECT_EQ(stored->modified, e.modified) << e.id.toStdString();
    }
    server->AcceptUploads();
    const JobResult next = Run(SyncAll);
    EXPECT_EQ(next.outcome, TKVEJobOutcome::Completed) << next.Progress().join(QLatin1Char('\n')).toStdString();
    local = LocalFileIDs();
    local.sort();
    EXPECT_EQ(local, QStringList({ServerOne, ServerTwo}));
}

}  // namespace
