#include "platform/rtl/MainThread.h"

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

// Completion of one Synchronize call, waited for by the calling worker.
struct SyncWait {
    bool done = false;
    std::exception_ptr error;
};

struct Call {
    std::function<void()> fn;
    std::shared_ptr<SyncWait> wait;  // set for Synchronize
};

struct State {
    std::mutex mutex;
    std::condition_variable queued;  // a call arrived (main thread waits in CheckSynchronize)
    std::condition_variable done;    // a synchronized call finished (workers wait)
    std::deque<Call> calls;
    std::function<void(const std::exception&)> exceptionHandler;
    QObject* context = nullptr;      // lives on the main thread; target of the wake-up posts
};

State& S() {
    static State state;
    return state;
}

std::atomic<std::thread::id> g_mainThread{};

void RunQueuedCalls();

// Makes the Qt event loop drain the queue on its next turn.
void WakeEventLoop() {
    State& s = S();
    if (s.context && QCoreApplication::instance())
        QMetaObject::invokeMethod(s.context, [] { RunQueuedCalls(); }, Qt::QueuedConnection);
}

void Enqueue(Call call) {
    {
        std::lock_guard lock(S().mutex);
        S().calls.push_back(std::move(call));
    }
    S().queued.notify_all();
    WakeEventLoop();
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
        std::exception_ptr error;
        try {
            call.fn();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(S().mutex);
            call.wait->error = error;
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

// Runs the calls that are queued now; calls queued meanwhile wait for the next turn.
int RunBatch() {
    std::deque<Call> batch;
    {
        std::lock_guard lock(S().mutex);
        batch.swap(S().calls);
    }
    for (Call& call : batch) RunOne(call);
    return static_cast<int>(batch.size());
}

void RunQueuedCalls() { RunBatch(); }

}  // namespace

void MainThread::Initialize() {
    g_mainThread.store(std::this_thread::get_id());
    State& s = S();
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
    Enqueue(Call{std::move(fn), wait});
    std::unique_lock lock(S().mutex);
    S().done.wait(lock, [&] { return wait->done; });
    if (wait->error) std::rethrow_exception(wait->error);
}

void MainThread::Queue(std::function<void()> fn) {
    if (!fn) return;
    if (IsMainThread()) {
        Call call{std::move(fn), nullptr};
        RunOne(call);
        return;
    }
    Enqueue(Call{std::move(fn), nullptr});
}

void MainThread::ForceQueue(std::function<void()> fn) {
    if (!fn) return;
    Enqueue(Call{std::move(fn), nullptr});
}

bool MainThread::CheckSynchronize(int timeoutMs) {
    if (!IsMainThread()) return false;
    if (timeoutMs > 0) {
        std::unique_lock lock(S().mutex);
        S().queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !S().calls.empty(); });
    }
    return RunBatch() > 0;
}

int MainThread::PendingCount() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().calls.size());
}

void MainThread::SetExceptionHandler(std::function<void(const std::exception&)> handler) {
    std::lock_guard lock(S().mutex);
    S().exceptionHandler = std::move(handler);
}

}  // namespace rtl
