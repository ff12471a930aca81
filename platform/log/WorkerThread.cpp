/*
 * Runs a piece of work on a detached thread that owns its own object. Create starts Run, which
 * executes the work, passes the completion handler to the main thread and then deletes the object.
 * Failures in either step are logged, so the deletion is still reached.
 */
#include "platform/log/WorkerThread.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"

namespace {
std::atomic<int> g_running{0};
}

TWorkerThread::TWorkerThread(TWorkerMethod method, TNotifyEvent onTerminate)
    : workerMethod(std::move(method)), OnTerminate(std::move(onTerminate)) {
    // Counted before the thread starts, so RunningCount already includes it when Create returns.
    ++g_running;
}

TWorkerThread::~TWorkerThread() { --g_running; }

int TWorkerThread::RunningCount() { return g_running.load(); }

TWorkerThread* TWorkerThread::Create(TWorkerMethod workerMethod, TNotifyEvent DoOnTerminate) {
    auto* thread = new TWorkerThread(std::move(workerMethod), std::move(DoOnTerminate));
    // The thread owns the object from here on; detached, it frees the object when done.
    std::thread([thread] { thread->Run(); }).detach();
    // Quick work without a handler may have freed the object by now, so nothing here reads it.
    return thread;
}

void TWorkerThread::Execute() {
    // Empty work still gets its completion handler, since Run goes on after this.
    if (!workerMethod) return;
    try {
        workerMethod(this);
    } catch (const rtl::Exception& e) {
        LogMessage(ltExcept, QStringLiteral("Exception in worker thread: ") + e.Message());
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Exception in worker thread: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        LogMessage(ltExcept, QStringLiteral("Exception in worker thread: unknown exception"));
    }
}

void TWorkerThread::Run() {
    Execute();
    if (OnTerminate) {
        // The completion handler runs on the main thread while this thread waits.
        try {
            // An exception leaving a detached thread would end the process, hence the catch.
            rtl::MainThread::Synchronize([this] { OnTerminate(this); });
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Exception in worker thread completion: ") + QString::fromUtf8(e.what()));
        }
    }
    // Must stay last: no member exists afterwards, and the destructor lowers the running count.
    delete this;
}

TWorkerThread* TWorkerThreads::ScheduleThread(TWorkerMethod workerMethod, TNotifyEvent DoOnTerminate) {
    return TWorkerThread::Create(std::move(workerMethod), std::move(DoOnTerminate));
}
