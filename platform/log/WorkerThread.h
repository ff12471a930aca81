#pragma once
// Long work on a self-disposing worker thread whose completion handler runs on
// the main thread. An exception escaping the work is logged, never rethrown.

#include "platform/rtl/Object.h"

#include <atomic>
#include <functional>
#include <thread>

class TWorkerThread;

// The work: called once on the worker thread with the thread that runs it.
using TWorkerMethod = std::function<void(TWorkerThread* threadReference)>;
// The completion handler: called on the main thread with the thread as sender.
using TNotifyEvent = std::function<void(rtl::TObject* Sender)>;

class TWorkerThread : public rtl::TObject {
public:
    // Starts the thread at once. Either method may be empty. The object frees
    // itself after the completion handler has returned; the pointer is valid only
    // until then.
    static TWorkerThread* Create(TWorkerMethod workerMethod, TNotifyEvent DoOnTerminate);

    TWorkerMethod workerMethod;
    TNotifyEvent OnTerminate;

    // Asks the work to end early; the work polls Terminated.
    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }

    // Number of worker threads that have not yet freed themselves (tests, shutdown).
    static int RunningCount();

private:
    TWorkerThread(TWorkerMethod method, TNotifyEvent onTerminate);
    ~TWorkerThread() override;
    void Execute();
    void Run();

    std::atomic<bool> FTerminated{false};
};

class TWorkerThreads {
public:
    static TWorkerThread* ScheduleThread(TWorkerMethod workerMethod, TNotifyEvent DoOnTerminate);
};
