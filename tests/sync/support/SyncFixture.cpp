/*
 * Runs synchronisation jobs against the fake server and a test application, and reads back what
 * they stored. NewJob() makes a job, Start() connects handlers that write its events and final
 * state into a JobResult, and Wait() pumps the main thread until the job and its worker have
 * ended; Run() does all three. With a fake clock, Wait() also jumps over the job's pauses and
 * notes their lengths. The Stored functions open a second manager on the application's database,
 * so they see what was written there and not the objects the application has loaded.
 */
#include "tests/sync/support/SyncFixture.h"

#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/WorkerThread.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MainThread.h"
#include "sync/ServerConnection.h"

namespace testsupport {

// The names become part of the event texts. They must hold no spaces, because Progress() takes the
// first space after the stage name as the start of the message.
QString StageName(TKVESyncStage stage) {
    switch (stage) {
    case kvessNone: return QStringLiteral("None");
    case kvessConnect: return QStringLiteral("Connect");
    case kvessGetUser: return QStringLiteral("GetUser");
    case kvessGetDefinitions: return QStringLiteral("GetDefinitions");
    case kvessGetValueListItems: return QStringLiteral("GetValueListItems");
    case kvessGetAreaItems: return QStringLiteral("GetAreaItems");
    case kvessGetPrograms: return QStringLiteral("GetPrograms");
    case kvessGetFiles: return QStringLiteral("GetFiles");
    case kvessGetSpecificFile: return QStringLiteral("GetSpecificFile");
    case kvessGetPhotos: return QStringLiteral("GetPhotos");
    case kvessUpdateAreaItems: return QStringLiteral("UpdateAreaItems");
    case kvessUpdateValueLists: return QStringLiteral("UpdateValueLists");
    case kvessPostFiles: return QStringLiteral("PostFiles");
    case kvessPostCurrentFile: return QStringLiteral("PostCurrentFile");
    case kvessPostPhotos: return QStringLiteral("PostPhotos");
    case kvessPostCurrentFilePhotos: return QStringLiteral("PostCurrentFilePhotos");
    case kvessRehashFiles: return QStringLiteral("RehashFiles");
    case kvessDisConnect: return QStringLiteral("DisConnect");
    case kvessPostDownloadActivities: return QStringLiteral("PostDownloadActivities");
    case kvessPostUploadActivities: return QStringLiteral("PostUploadActivities");
    case kvessGetLogos: return QStringLiteral("GetLogos");
    case kvessUpdateUser: return QStringLiteral("UpdateUser");
    case kvessSendEmail: return QStringLiteral("SendEmail");
    }
    // Reached only by a value without a case above. As the switch has no default, compilers can
    // warn when a new stage is left out.
    return QString::number(int(stage));
}

// Cuts the message out of each progress event, in order. In "progress GetFiles File 2 of 3 true"
// the search for a space starts at 9, the length of "progress ", and finds it at 17, so the
// message starts at 18. It ends before the last space, which leaves "File 2 of 3"; spaces within a
// message are therefore kept.
QStringList JobResult::Progress() const {
    QStringList messages;
    for (const QString& event : events) {
        if (!event.startsWith(QLatin1String("progress "))) continue;
        // "progress <stage> <message> <flag>"
        const qsizetype from = event.indexOf(QLatin1Char(' '), 9) + 1;
        messages << event.mid(from, event.lastIndexOf(QLatin1Char(' ')) - from);
    }
    return messages;
}

SyncFixture::SyncFixture()
    : documents(std::make_unique<TempDocuments>()),
      server(std::make_unique<FakeServer>()),
      app(std::make_unique<SyncTestApplication>()) {}

SyncFixture::~SyncFixture() {
    // A job still running (a test that failed before its job ended; its proxy, gone with
    // the test's body, let its request go) ends here, within a bound, instead of going on
    // over the next test's store or holding up the test program's end.
    if (!PumpUntil([] { return TWorkerThread::RunningCount() == 0; }, 60000))
        ADD_FAILURE() << "waited 60 s for the synchronisation jobs to end after the test, in vain";
    // The scope was made from a reference to fakeClock, so it must go while the clock still
    // exists. The rest is released in the reverse of the order in which Reset() makes it.
    m_clockScope.reset();
    app.reset();
    server.reset();
    documents.reset();
}

// Releases the old application, server and documents before making new ones, so the two sets never
// exist side by side. It does not wait for jobs: a running job holds a pointer to the old
// application, so it must have ended. Clock and recorded pauses are kept.
void SyncFixture::Reset() {
    app.reset();
    server.reset();
    documents.reset();
    documents = std::make_unique<TempDocuments>();
    server = std::make_unique<FakeServer>();
    app = std::make_unique<SyncTestApplication>();
}

// The returned job is a bare pointer. Once started, it is deleted by the OnDone handler or frees
// itself after a cancellation. An empty address or password stands for the fake server's own, so
// an empty password cannot be tested through this.
TKVESyncThread* SyncFixture::NewJob(const QString& address, const QString& password) {
    auto* job = new TKVESyncThread(address.isEmpty() ? server->Address() : address, QString::fromLatin1(FakeServer::UserName),
                                   password.isEmpty() ? QString::fromLatin1(FakeServer::Password) : password, app.get());
    job->Connection().Client().SetTimeoutMs(TimeoutMs);
    return job;
}

// Connects the handlers and starts the job. They keep a reference to result, which must outlive
// the job; the hook is copied.
void SyncFixture::Start(TKVESyncThread* job, const std::vector<TKVESyncStage>& stages, JobResult& result, const Hook& hook) {
    // The event is added before the hook runs, so a hook finds its own event at the end of the
    // list. Once an event has come from another thread, allOnMainThread stays false.
    auto record = [&result, job, hook](const QString& event) {
        result.allOnMainThread = result.allOnMainThread && rtl::MainThread::IsMainThread();
        result.events << event;
        if (hook) hook(*job, event);
    };
    auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The text names the current stage before the last one, the reverse of the parameters: "start
    // GetFiles Connect true" is the start of GetFiles after Connect.
    job->OnStageStart = [record, flag](rtl::TObject*, TKVESyncStage last, TKVESyncStage current, bool ok) {
        record(QStringLiteral("start %1 %2 %3").arg(StageName(current), StageName(last), flag(ok)));
    };
    job->OnStageEnd = [record, flag](rtl::TObject*, TKVESyncStage last, TKVESyncStage current, bool ok) {
        record(QStringLiteral("end %1 %2 %3").arg(StageName(current), StageName(last), flag(ok)));
    };
    job->OnStageProgress = [record, flag](rtl::TObject*, TKVESyncStage current, const QString& message, bool ok) {
        record(QStringLiteral("progress %1 %2 %3").arg(StageName(current), message, flag(ok)));
    };
    // Copies everything out of the job, because the job is gone by the time the test looks at the
    // result.
    auto capture = [&result](TKVESyncThread* j) {
        result.outcome = j->Outcome();
        result.stageOutcomes.clear();
        for (int i = 0; i < j->StagesCount(); ++i) result.stageOutcomes.push_back(j->StageOutcome(i));
        result.success = j->Success();
        result.errorString = j->errorString;
        result.notifications = j->notificationMessages;
        result.fileIDs = j->fileIDs;
        result.fileStates = j->fileStates;
        result.fileTypes = j->fileTypes;
        result.keptFileIDs = j->keptFileIDs;
        result.timings = j->Timings();
    };
    // The order matters: the state is captured first, so the hook called for "done" can already
    // read it, and the hook still gets a live job. The delete comes last because it also destroys
    // this handler and what it has captured.
    job->OnDone = [record, capture, &result](rtl::TObject* sender) {
        auto* j = static_cast<TKVESyncThread*>(sender);
        capture(j);
        record(QStringLiteral("done"));
        result.done = true;
        delete j;
    };
    job->OnCancelled = [record, capture, &result](rtl::TObject* sender) {
        capture(static_cast<TKVESyncThread*>(sender));
        record(QStringLiteral("cancelled"));
        result.cancelled = true;  // the job frees itself
    };
    job->SetStages(stages);
    // Comes after all the handlers and stages are set, so that no event is lost.
    job->Execute();
}

// True only if the job has reported its end and the worker threads are gone as well. Each of the
// two waits has its own timeoutMs, so the whole may take twice as long.
bool SyncFixture::Wait(const JobResult& result, int timeoutMs) {
    rtl::TimerService& timers = rtl::TimerService::Instance();
    const bool finished = PumpUntil(
        [&] {
            // A pause the job waits on: its timer is the only one running here.
            if (fakeClock && timers.ActiveCount() > 0 && !(result.done || result.cancelled)) {
                // Moves the clock by exactly the time left until the timer is due: due at 5000
                // with the clock at 3000 gives a step of 2000, which is also recorded in pauses.
                // The pause thus takes no real time, and a test can check its length.
                const int64_t step = timers.NextDueMs() - fakeClock->MonotonicMs();
                pauses.push_back(step);
                fakeClock->Advance(step);
            }
            return result.done || result.cancelled;
        },
        timeoutMs);
    // The worker thread frees itself right after the completion handler.
    return PumpUntil([] { return TWorkerThread::RunningCount() == 0; }, timeoutMs) && finished;
}

bool SyncFixture::Pump(const std::function<bool()>& done, int timeoutMs) { return PumpUntil(done, timeoutMs); }

// Starts the fake clock at the present time. The clock is made first, since the scope refers to
// it.
void SyncFixture::UseFakeClock() {
    fakeClock = std::make_unique<rtl::FakeClock>(rtl::Now());
    m_clockScope = std::make_unique<rtl::ClockScope>(*fakeClock);
}

// configure runs before Start(), which then sets all the job's stage and completion handlers
// itself. Handlers set in configure would be replaced, so events must be watched through the hook.
JobResult SyncFixture::Run(const std::vector<TKVESyncStage>& stages, const Hook& hook,
                           const std::function<void(TKVESyncThread&)>& configure, const QString& address) {
    JobResult result;
    TKVESyncThread* job = NewJob(address);
    if (configure) configure(*job);
    Start(job, stages, result, hook);
    EXPECT_TRUE(Wait(result)) << "the job did not finish";
    return result;
}

QStringList SyncFixture::LocalFileIDs() const {
    QStringList ids;
    for (TIBF_File* file : app->LocalFiles()) ids << file->ID.ToString();
    return ids;
}

void SyncFixture::ServeFile(const FileSeed& seed) { server->SetFileText(seed.id, FileGraphText(seed)); }

// Puts the files into the assigned list and serves each one's text, so that a listed file can also
// be fetched. The fileId values count from 1, and no seeds give "[]". Ids and companies are pasted
// in unescaped, so they must hold no quotes.
void SyncFixture::AssignFiles(const QList<FileSeed>& seeds) {
    QByteArray list = "[";
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        list += QStringLiteral(R"(%1{"id":"%2","fileInfo":{"fileId":"%3","fileType":"SiteAssessmentData"},"clientInfo":{"company":"%4"}})")
                    .arg(i ? QStringLiteral(",") : QString(), seeds[i].id, QString::number(i + 1), seeds[i].company)
                    .toUtf8();
        ServeFile(seeds[i]);
    }
    server->SetFixture(QStringLiteral("Files/AssignedFiles"), list + "]");
}

namespace {

// Another manager on the application's database file, that has loaded nothing.
std::unique_ptr<orm::TObjectManager> SecondManager(const SyncTestApplication& app) {
    // The application's lock is held only while the file name is read; the new connection is
    // opened without it.
    QString path;
    {
        auto lock = app.Lock();
        path = app.ObjectManager()->Connection().FileName();
    }
    return std::make_unique<orm::TObjectManager>(std::make_shared<orm::TSQLiteConnection>(path));
}

}  // namespace

// Values are copied into StoredFile because the loaded objects belong to the manager, which goes
// at the end of the call. Without an anchor the list is empty, and only the first anchor's files
// are read.
QList<SyncFixture::StoredFile> SyncFixture::StoredFiles() const {
    const std::unique_ptr<orm::TObjectManager> store = SecondManager(*app);
    QList<StoredFile> files;
    const auto anchors = store->FindAll<TIBF_UserExtension>();
    if (anchors.Count() == 0) return files;
    const auto states = store->FindAll<TKOFileState>();
    for (TIBF_File* file : *anchors[0]->TransferFiles()) {
        StoredFile stored;
        stored.id = file->ID.ToString();
        stored.company = file->ClientInfo() ? file->ClientInfo()->Company() : QString();
        for (const TIBF_Area* area : *file->Areas()) stored.areaIDs << area->ID.ToString();
        for (const TKOFileState* state : states) {
            // A state without a file id is compared as the empty GUID. The first state that
            // matches a file is used.
            if (state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) != file->ID) continue;
            stored.hasState = true;
            stored.modified = state->IsModified().ValueOrDefault(false);
            stored.done = state->MarkedAsDone();
            break;
        }
        files << stored;
    }
    return files;
}

// Reads the store anew on every call. The id must be written just as ToString() writes it.
std::optional<SyncFixture::StoredFile> SyncFixture::StoredFileOf(const QString& id) const {
    for (const StoredFile& file : StoredFiles())
        if (file.id == id) return file;
    return std::nullopt;
}

// A missing file is reported as a failure, but the test goes on with a default StoredFile.
SyncFixture::StoredFile SyncFixture::Stored(const QString& id) const {
    if (std::optional<StoredFile> file = StoredFileOf(id)) return *file;
    ADD_FAILURE() << "the store holds no project file " << id.toStdString();
    return {};
}

bool SyncFixture::StoresArea(const QString& id) const {
    // The temporary manager lives until the end of this statement, so the found pointer may be
    // tested here but not kept.
    return SecondManager(*app)->Find<TIBF_Area>(rtl::TGUID::FromString(id)) != nullptr;
}

// The caller owns the manager and must keep it for as long as it uses objects loaded from it.
std::unique_ptr<orm::TObjectManager> SyncFixture::StoreReader() const { return SecondManager(*app); }

}  // namespace testsupport
