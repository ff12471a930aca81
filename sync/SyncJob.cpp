#include "sync/SyncJob.h"

#include "model/ApplicationServices.h"
#include "platform/log/Log.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"
#include "sync/EmailModel.h"
#include "sync/ServerConnection.h"
#include "sync/StageSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace syncstages;

namespace {

// Jobs whose completion handler has not run yet.
std::atomic<int> g_runningJobs{0};
// The same jobs, for AbandonRunning (changed and read on the main thread).
std::mutex g_runningGuard;
std::set<TKVESyncThread*> g_running;

// A TCP connection to host:port can be opened within the time-out (and is closed at once).
bool CanConnect(const QString& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.isEmpty() || getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, timeoutMs) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

}  // namespace

// The pause before a retry: its timer (on the main thread) or a cancel wakes the worker.
struct TKVESyncThread::TRetryPause {
    std::mutex mutex;
    std::condition_variable wake;
    bool elapsed = false;  // its timer fired
    bool over = false;     // the worker no longer waits
    rtl::TimerId timer = 0;
};

QString KVEStageText(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Connect to Kelvane Cloud");
    case kvessGetUser: return QStringLiteral("Call GetUser");
    case kvessGetDefinitions: return QStringLiteral("Call Get BO Definitions");
    case kvessGetValueListItems: return QStringLiteral("Call Get ValueListItems");
    case kvessGetAreaItems: return QStringLiteral("Call Get Area Items");
    case kvessGetPrograms: return QStringLiteral("Call GetPrograms");
    case kvessGetFiles: return QStringLiteral("Call Get Assigned Files - IDs");
    case kvessGetSpecificFile: return QStringLiteral("Call Get File Complete");
    case kvessGetPhotos: return QStringLiteral("Call Get Photos");
    case kvessUpdateAreaItems: return QStringLiteral("Call Update Local Area Items");
    case kvessUpdateValueLists: return QStringLiteral("Call Update Local Value List Values");
    case kvessPostFiles: return QStringLiteral("Call Post All Local Files to Cloud");
    case kvessPostCurrentFile: return QStringLiteral("Call Post Current File to Cloud");
    case kvessPostPhotos: return QStringLiteral("Call Post Photos to Cloud");
    case kvessPostCurrentFilePhotos: return QStringLiteral("Call Post Current File Photos to Cloud");
    case kvessRehashFiles: return QStringLiteral("Call Rehash Files");
    case kvessDisConnect: return QStringLiteral("Call Disconnect from Internet");
    case kvessPostDownloadActivities: return QStringLiteral("Call Post Download Activities");
    case kvessPostUploadActivities: return QStringLiteral("Call Post Upload Activities");
    case kvessGetLogos: return QStringLiteral("Call Get Logos");
    case kvessUpdateUser: return QStringLiteral("Call Update User");
    case kvessSendEmail: return QStringLiteral("Call Send Email");
    default: return QStringLiteral("Internal Processing No Cloud Server Access...");
    }
}

TKVESyncThread::TKVESyncThread(const QString& url, const QString& username, const QString& pwd,
                               IConnectionServices* services)
    : emailData(std::make_unique<TKVEModel_Email>()),
      url(url),
      username(username),
      pwd(pwd),
      fServices(services),
      tokenObj(std::make_unique<TKVEToken>(url, services)) {
    LogMessage(ltInfo, QStringLiteral("TSyncBase.Create"));
}

// The token was deleted by the worker before the job completed: freeing the job makes
// no request, so the main thread never waits for the server here.
TKVESyncThread::~TKVESyncThread() = default;

void TKVESyncThread::SetStages(const std::vector<TKVESyncStage>& stages) { executionStages = stages; }

void TKVESyncThread::Execute() {
    FStarted = true;
    g_runningJobs.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard guard(g_runningGuard);
        g_running.insert(this);
    }
    threadReference = TWorkerThreads::ScheduleThread([this](TWorkerThread* thread) { Executor(thread); },
                                                     [this](rtl::TObject*) { Completed(); });
}

void TKVESyncThread::Cancel() {
    // Logged once: an abandon at the program's end cancels before the close does.
    if (FCancelled.exchange(1, std::memory_order_acq_rel) == 0)
        LogMessage(ltInfo, QStringLiteral("TKVESyncThread.Cancel: cancellation requested"));
    // A pause before a retry ends at once.
    std::shared_ptr<TRetryPause> pause;
    {
        std::lock_guard guard(FPauseGuard);
        pause = FPause;
    }
    if (pause) {
        { std::lock_guard lock(pause->mutex); }
        pause->wake.notify_all();
    }
}

void TKVESyncThread::Abandon() {
    Cancel();
    LogMessage(ltInfo, QStringLiteral("TKVESyncThread.Abandon: the request in flight is abandoned"));
    tokenObj->Client().Abandon();
}

void TKVESyncThread::AbandonRunning() {
    std::lock_guard guard(g_runningGuard);
    for (TKVESyncThread* job : g_running) job->Abandon();
}

void TKVESyncThread::Detach() {
    FDetached = true;
    OnDone = nullptr;
    OnCancelled = nullptr;
    OnStageProgress = nullptr;
    OnStageStart = nullptr;
    OnStageEnd = nullptr;
}

bool TKVESyncThread::HasActiveWorker() { return g_runningJobs.load(std::memory_order_acquire) > 0; }

TKVEStageOutcome TKVESyncThread::StageOutcome(int index) const {
    if (index < 0 || index >= int(FStageOutcomes.size())) return TKVEStageOutcome::NotRun;
    return FStageOutcomes[size_t(index)];
}

bool TKVESyncThread::StopRequested() {
    if (!Cancelled()) return false;
    FStageCutShort = true;
    return true;
}

// ---- the pause before a retry --------------------------------------------------------

int TKVESyncThread::RetryPauseMs(int retry) const {
    if (firstRetryPauseMs <= 0) return 0;
    int64_t ms = firstRetryPauseMs;
    for (int i = 0; i < retry && ms < maxRetryPauseMs; ++i) ms *= 2;
    return int(std::min<int64_t>(ms, maxRetryPauseMs));
}

bool TKVESyncThread::PauseBeforeRetry(int ms) {
    if (Cancelled()) return false;
    if (ms <= 0) return true;
    auto pause = std::make_shared<TRetryPause>();
    {
        std::lock_guard guard(FPauseGuard);
        FPause = pause;
    }
    // Timers run on the main thread; what they call holds the pause, never the job,
    // which may be gone when a stopped timer's call is still queued.
    rtl::MainThread::Queue([pause, ms] {
        std::lock_guard lock(pause->mutex);
        if (pause->over) return;
        pause->timer = rtl::TimerService::Instance().Start(ms, false, [pause] {
            {
                std::lock_guard fired(pause->mutex);
                pause->elapsed = true;
            }
            pause->wake.notify_all();
        });
    });
    {
        std::unique_lock lock(pause->mutex);
        pause->wake.wait(lock, [this, &pause] { return pause->elapsed || Cancelled(); });
        pause->over = true;
    }
    {
        std::lock_guard guard(FPauseGuard);
        FPause.reset();
    }
    rtl::MainThread::Queue([pause] {
        if (pause->timer) rtl::TimerService::Instance().Stop(pause->timer);
    });
    return !Cancelled();
}

bool TKVESyncThread::Ignorable(TKVESyncStage stage) const {
    return stage == kvessDisConnect || stage == kvessPostDownloadActivities || stage == kvessPostUploadActivities;
}

// ---- events ----------------------------------------------------------------------

void TKVESyncThread::Raise(const std::function<void()>& call) {
    // The handler runs on the main thread while the worker waits; a detached job
    // raises nothing.
    rtl::MainThread::Synchronize([this, &call] {
        if (!FDetached) call();
    });
}

void TKVESyncThread::StageStart(TKVESyncStage last, bool flag) {
    lastStage = last;
    Raise([this, flag] {
        const TNotifyStage handler = OnStageStart;  // a handler may detach the job
        if (handler) handler(this, lastStage, currentStage, flag);
    });
}

void TKVESyncThread::StageEnd(TKVESyncStage last, bool flag) {
    lastStage = last;
    Raise([this, flag] {
        const TNotifyStage handler = OnStageEnd;
        if (handler) handler(this, lastStage, currentStage, flag);
    });
}

void TKVESyncThread::Progress(const QString& message, bool flag) {
    // A request given up by Abandon failed through no fault of the server: told as such.
    const bool givenUp = !flag && tokenObj->Client().Abandoned() &&
                         message.contains(QLatin1String(net::RestClient::kAbandonedText));
    progressMessage = givenUp ? QStringLiteral("The request in flight was given up.") : message;
    Raise([this, flag] {
        const TNotifyProgressEvent handler = OnStageProgress;
        if (handler) handler(this, currentStage, progressMessage, flag);
    });
}

// ---- the executor (worker thread) ---------------------------------------------------

void TKVESyncThread::Executor(TWorkerThread*) {
    // Entities the job changes are not the user's edits; edits on other threads are.
    ChangeTrackingSuppression synchronizing(TChangeTrackingReason::Synchronizing);
    FStageOutcomes.assign(executionStages.size(), TKVEStageOutcome::NotRun);
    bool failed = false;
    bool cancelled = false;
    int running = -1;  // the stage running when an exception left the loop
    try {
        LogMessage(ltInfo, QStringLiteral("AcquireWakeLock"));
        lastStage = kvessNone;
        currentStage = kvessNone;
        for (size_t i = 0; i < executionStages.size(); ++i) {
            if (Cancelled()) {
                SyncLog(QStringLiteral("[SYNC PROCESS]: cancelled by the user, stopping before step ") + QString::number(i + 1));
                Progress(QStringLiteral("Cancelled. No further steps will be run."), false);
                cancelled = true;
                break;
            }
            running = int(i);
            currentStage = executionStages[i];
            FcurrentStageIndex = int(i) + 1;
            isSuccess = false;
            FStageCutShort = false;
            StageStart(lastStage, false);
            bool tokenHeld = true;
            for (int attempts = 0, run = 0;; ++attempts) {
                FReplyUnreadable = false;
                FStageAdvanced = false;
                if (tokenHeld) {
                    SyncLog(QStringLiteral("[SYNC PROCESS]: [") + KVENowText() + QStringLiteral("] ... Sync Process: ") +
                            KVEStageText(currentStage));
                    FStageRun = run++;
                    RunStage(currentStage);
                    SyncLog(KVENowText() + QStringLiteral("... Sync Process End: "));
                }
                // A run that got further than the ones before it (each file is given up
                // on after its own tries) has its retries counted anew.
                if (FStageAdvanced) attempts = 0;
                // A reply that arrived whole and does not read would come the same way again.
                if (isSuccess || FStageCutShort || FReplyUnreadable || currentStage == kvessConnect || Cancelled() ||
                    attempts >= maxRetryCount)
                    break;
                // The log says why the step failed.
                SyncLog(KVENowText() + QStringLiteral("... Sync Process Failed this step: ") +
                        (errorString.isEmpty() ? QStringLiteral("the step gave no reason") : errorString));
                Progress(QStringLiteral("Sync Operation Failed: Retrying, Connecting to Cloud Server..."), false);
                // A growing pause gives a connection that comes back a few seconds
                // later a chance; a cancel ends it, and the stage with it.
                if (!PauseBeforeRetry(RetryPauseMs(attempts))) break;
                // The retry's token is no result of the stage. Without one the stage is
                // not sent (the server would refuse it as unauthorised, which would
                // read as a wrong password): the retry fails with the token
                // request's own text, and the next one asks again.
                tokenHeld = RequestToken();
                if (!tokenHeld) Progress(errorString, false);
                isSuccess = false;
            }
            FSuccess = isSuccess && !FStageCutShort;
            if (FStageCutShort || (!isSuccess && Cancelled())) {
                FStageOutcomes[i] = TKVEStageOutcome::Cancelled;
                FSuccess = false;
                StageEnd(lastStage, false);
                continue;  // the check at the top of the loop stops the job
            }
            if (!isSuccess) {
                if (Ignorable(currentStage)) {
                    FStageOutcomes[i] = TKVEStageOutcome::FailedIgnored;
                    Progress(QStringLiteral("Operation Failed repeatedly. Issue can be ignored. Continuing..."), false);
                } else {
                    FStageOutcomes[i] = TKVEStageOutcome::Failed;
                    Progress(QStringLiteral("Finally failed. Cannot ignore this error."), false);
                    StageEnd(lastStage, false);
                    failed = true;
                    break;
                }
            } else {
                FStageOutcomes[i] = TKVEStageOutcome::Succeeded;
            }
            lastStage = currentStage;
            StageEnd(lastStage, isSuccess);
        }
        running = -1;
        LogMessage(ltInfo, QStringLiteral("ReleaseWakeLock"));
    } catch (...) {
        const QString message = tokenObj->Redact(CurrentExceptionMessage());
        failed = true;
        if (running >= 0) FStageOutcomes[size_t(running)] = TKVEStageOutcome::Failed;
        try {
            StageEnd(lastStage, false);
        } catch (...) {
        }
        LogMessage(ltInfo, QStringLiteral("ReleaseWakeLock"));
        FSuccess = false;
        errorString = message;
        LogMessage(ltExcept, QStringLiteral("Exception in TKVESyncThread: ") + message);
    }
    FOutcome = failed ? TKVEJobOutcome::Failed : (cancelled ? TKVEJobOutcome::Cancelled : TKVEJobOutcome::Completed);
    // A token the list did not delete goes now, on this thread.
    if (!FTokenDeleted && !tokenObj->Token().isEmpty()) {
        TStopwatch network(FTimings.network);
        FTokenDeleted = tokenObj->DeleteToken();
    }
}

void TKVESyncThread::RunStage(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: DoConnect(); break;
    case kvessGetUser: DoGetUser(); break;
    case kvessGetDefinitions: DoGetDefinitions(); break;
    case kvessGetValueListItems:
    case kvessUpdateValueLists: DoGetValueListItems(); break;
    case kvessGetAreaItems:
    case kvessUpdateAreaItems: DoGetAreaItems(); break;
    case kvessGetPrograms: DoGetPrograms(); break;
    case kvessGetFiles: DoGetFiles(); break;
    case kvessGetSpecificFile: DoGetSpecificFile(); break;
    case kvessGetPhotos: DoGetPhotos(); break;
    case kvessPostFiles: DoPostFiles(); break;
    case kvessPostCurrentFile: DoPostCurrentFile(); break;
    case kvessPostPhotos: DoPostPhotos(); break;
    case kvessPostCurrentFilePhotos: DoPostCurrentFilePhotos(); break;
    case kvessRehashFiles: DoRehashFiles(); break;
    case kvessDisConnect: DoDisConnect(); break;
    case kvessPostDownloadActivities: DoPostDownloadActivities(); break;
    case kvessPostUploadActivities: DoPostUploadActivities(); break;
    case kvessGetLogos: DoGetLogos(); break;
    case kvessUpdateUser: DoUpdateUser(); break;
    case kvessSendEmail: DoSendEmail(); break;
    default: isSuccess = false; break;  // kvessNone and unknown values fail
    }
}

// ---- completion (main thread) -------------------------------------------------------

void TKVESyncThread::Completed() {
    FDoneCalled = true;
    g_runningJobs.fetch_sub(1, std::memory_order_acq_rel);
    {
        std::lock_guard guard(g_runningGuard);
        g_running.erase(this);
    }
    if (FDisposing) return;  // CancelAndDispose is waiting for this and frees the job
    if (FSelfFree) {
        delete this;
        return;
    }
    if (Cancelled()) {
        LogMessage(ltInfo, QStringLiteral("TKVESyncThread: worker stopped after cancellation"));
        const TNotifyEvent handler = OnCancelled;
        if (handler) handler(this);
        delete this;
        return;
    }
    const TNotifyEvent handler = OnDone;
    if (!FDetached && handler) handler(this);  // the owner frees the job, as a rule in here
}

void TKVESyncThread::CancelAndDispose(int ms) {
    Cancel();
    Detach();
    if (!FStarted || FDoneCalled) {
        delete this;
        return;
    }
    FDisposing = true;
    const int64_t start = rtl::Clock().MonotonicMs();
    while (!FDoneCalled && rtl::Clock().MonotonicMs() - start < ms) rtl::MainThread::CheckSynchronize(10);
    FDisposing = false;
    if (FDoneCalled) {
        delete this;
        return;
    }
    LogMessage(ltInfo, QStringLiteral("TKVESyncThread.CancelAndDispose: worker still busy after %1ms, deferring destruction to OnTerminate")
                           .arg(ms));
    FSelfFree = true;
}

// ---- the connectivity probe ----------------------------------------------------------

TKVEProbeTarget TKVESyncThread::DefaultProbeTarget() {
    TKVEProbeTarget target;
    QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const qsizetype macOS = folder.indexOf(QLatin1String("/MacOS"));
    if (macOS >= 0) folder.remove(macOS, 6);
    target.configFile = QDir(folder).filePath(QStringLiteral("Resources/Startup/config.xml"));
    return target;
}

bool TKVESyncThread::IsGenerallyConnected(const QString& url, const QString& username, const QString& pwd, QString& message) {
    return IsGenerallyConnected(url, username, pwd, message, DefaultProbeTarget());
}

bool TKVESyncThread::IsGenerallyConnected(const QString& url, const QString& username, const QString& pwd, QString& message,
                                          const TKVEProbeTarget& target) {
    message.clear();
    QString host = target.defaultHost;
    if (!target.configFile.isEmpty() && QFileInfo(target.configFile).isFile()) {
        try {
            host = rtl::TMemIniFile::FromFile(target.configFile)
                       .ReadString(QStringLiteral("user"), QStringLiteral("testurl"), target.defaultHost);
        } catch (const rtl::Exception& e) {
            LogMessage(ltInfo, QStringLiteral("Config file cannot be read: ") + e.Message());
        }
        LogMessage(ltInfo, QStringLiteral("testurl: ") + host);
    } else {
        LogMessage(ltInfo, QStringLiteral("Config file does not exist!"));
    }
    if (pwd.isEmpty()) {
        // Nothing to ask the server with: the password must be typed again first.
        message = QString::fromLatin1(NoPasswordText);
        return false;
    }
    host = host.trimmed();
    int port = target.port;
    if (host.isEmpty()) {
        // No host named: the server itself is the probe.
        const QUrl service(url.trimmed());
        host = service.host();
        port = service.port(service.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    }
    if (!CanConnect(host, port, target.connectTimeoutMs)) {
        message = QStringLiteral("No internet connection.");
        return false;
    }
    TKVEToken token(url);
    token.Client().SetTimeoutMs(target.tokenTimeoutMs);
    int code = 0;
    return token.GetToken(username, pwd, code, message);
}
