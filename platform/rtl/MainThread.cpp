#include "platform/rtl/MainThread.h"

#include "platform/rtl/TimerService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace rtl {
namespace {

// Completion of one Synchronize call, waited for by the calling worker. Only the
// failure's message is handed back: an exception object shared by two threads could
// be freed on either, while the other still reads it.
struct SyncWait {
    bool done = false;
    bool stopped = false;  // dropped unrun: the main thread stopped
    bool failed = false;
    QString message;
};

struct Call {
    std::function<void()> fn;
    std::shared_ptr<SyncWait> wait;  // set for Synchronize
};

struct State {
    std::mutex mutex;
    std::condition_variable queued;  // a call arrived (main thread waits in CheckSynchronize)
    std::condition_variable done;    // a synchronized call finished or was dropped (workers wait)
    std::deque<Call> calls;
    bool stopped = false;
    std::atomic<int> holds{0};       // the event loop leaves the calls alone (changed on the main thread)
    std::function<void(const std::exception&)> exceptionHandler;
    QObject* context = nullptr;      // lives on the main thread; target of the wake-up posts
};

State& S() {
    static State state;
    return state;
}

std::atomic<std::thread::id> g_mainThread{};

const QString& StoppedMessage() {
    static const QString message = QStringLiteral("The main thread has stopped taking calls; the call did not run");
    return message;
}

void RunQueuedCalls();

// Makes the Qt event loop drain the queue on its next turn.
void WakeEventLoop() {
    State& s = S();
    if (s.context && QCoreApplication::instance())
        QMetaObject::invokeMethod(s.context, [] { RunQueuedCalls(); }, Qt::QueuedConnection);
}

// Queues the call; false (the call untouched) once the main thread has stopped.
bool Enqueue(Call& call) {
    {
        std::lock_guard lock(S().mutex);
        if (S().stopped) return false;
        S().calls.push_back(std::move(call));
    }
    S().queued.notify_all();
    WakeEventLoop();
    return true;
}

void ReportQueuedException(const std::exception& e) {
    std::function<void(const std::exception&)> handler;
    {
        std::lock_guard lock(S().mutex);
        handler = S().exceptionHandler;
    }
    if (handler)
        handler(e);
    else
        qWarning("Exception in queued main-thread call: %s", e.what());
}

void RunOne(Call& call) {
    if (call.wait) {
        bool failed = false;
        QString message;
        try {
            call.fn();
        } catch (const std::exception& e) {
            failed = true;
            message = MessageOf(e);
        } catch (...) {
            failed = true;
            message = QStringLiteral("unknown exception");
        }
        {
            std::lock_guard lock(S().mutex);
            call.wait->failed = failed;
            call.wait->message = std::move(message);
            call.wait->done = true;
        }
        S().done.notify_all();
        return;
    }
    try {
        call.fn();
    } catch (const std::exception& e) {
        ReportQueuedException(e);
    } catch (...) {
        ReportQueuedException(std::runtime_error("unknown exception"));
    }
}

// Releases the waiters of calls that will not run, then frees the calls (outside the
// lock: freeing a function may free what it holds, which may queue again).
void Drop(std::deque<Call>& dropped) {
    if (dropped.empty()) return;
    {
        std::lock_guard lock(S().mutex);
        for (Call& call : dropped)
            if (call.wait) call.wait->stopped = true;
    }
    S().done.notify_all();
    dropped.clear();
}

// Runs the calls that are queued now; calls queued meanwhile wait for the next turn.
// A call that stops the main thread leaves the rest of the batch unrun.
int RunBatch() {
    std::deque<Call> batch;
    {
        std::lock_guard lock(S().mutex);
        batch.swap(S().calls);
    }
    int ran = 0;
    while (!batch.empty()) {
        if (MainThread::IsStopped()) break;
        Call call = std::move(batch.front());
        batch.pop_front();
        RunOne(call);
        ++ran;
    }
    Drop(batch);
    return ran;
}

// The event loop's turn: nothing while the queue is held.
void RunQueuedCalls() {
    if (S().holds > 0) return;
    RunBatch();
}

}  // namespace

void MainThread::Initialize() {
    g_mainThread.store(std::this_thread::get_id());
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.stopped = false;
    }
    if (!s.context) {
        // Owned for the life of the process; never deleted because queued lambdas may still target it.
        static QObject context;
        s.context = &context;
    }
}

bool MainThread::IsMainThread() {
    return std::this_thread::get_id() == g_mainThread.load();
}

void MainThread::Synchronize(std::function<void()> fn) {
    if (!fn) return;
    if (IsMainThread()) {
        fn();
        return;
    }
    auto wait = std::make_shared<SyncWait>();
    Call call{std::move(fn), wait};
    if (!Enqueue(call)) throw EMainThreadStopped(StoppedMessage());
    std::unique_lock lock(S().mutex);
    S().done.wait(lock, [&] { return wait->done || wait->stopped; });
    if (!wait->done) throw EMainThreadStopped(StoppedMessage());
    if (wait->failed) throw EMainThreadCallFailed(wait->message);
}

void MainThread::Queue(std::function<void()> fn) {
    if (!fn) return;
    Call call{std::move(fn), nullptr};
    if (IsMainThread()) {
        RunOne(call);
        return;
    }
    Enqueue(call);  // dropped when stopped: `call` goes with this frame
}

void MainThread::ForceQueue(std::function<void()> fn) {
    if (!fn) return;
    Call call{std::move(fn), nullptr};
    Enqueue(call);
}

bool MainThread::CheckSynchronize(int timeoutMs) {
    if (!IsMainThread()) return false;
    if (timeoutMs > 0) {
        std::unique_lock lock(S().mutex);
        S().queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [] { return !S().calls.empty() || S().stopped; });
    }
    return RunBatch() > 0;
}

int MainThread::PendingCount() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().calls.size());
}

void MainThread::Hold() {
    if (IsMainThread()) ++S().holds;
}

void MainThread::Release() {
    if (!IsMainThread() || S().holds == 0) return;
    if (--S().holds == 0 && PendingCount() > 0) WakeEventLoop();
}

bool MainThread::IsHeld() { return S().holds > 0; }

void MainThread::Breathe() {
    static int64_t last = 0;
    if (S().holds.load(std::memory_order_relaxed) == 0 || !IsMainThread()) return;
    const int64_t now = Clock().MonotonicMs();
    // A clock put in place since (a test's) starts anew.
    if (now >= last && now - last < kBreatheMs) return;
    last = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void MainThread::Stop() {
    std::deque<Call> dropped;
    {
        std::lock_guard lock(S().mutex);
        S().stopped = true;
        dropped.swap(S().calls);
    }
    S().queued.notify_all();
    Drop(dropped);
}

bool MainThread::IsStopped() {
    std::lock_guard lock(S().mutex);
    return S().stopped;
}

void MainThread::SetExceptionHandler(std::function<void(const std::exception&)> handler) {
    std::lock_guard lock(S().mutex);
    S().exceptionHandler = std::move(handler);
}

}  // namespace rtl
