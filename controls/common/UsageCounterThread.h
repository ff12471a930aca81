#pragma once
// A thread that counts the seconds of use: once started with a start value it adds
// one every second until it is terminated. The count is kept under a lock that the
// readers take as well. The second between two counts is a one-shot timer on the
// main thread's timer service, so the count follows the process clock (a fake clock
// in tests) and termination cuts a pause short.

#include "platform/rtl/Object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TUsageCounterThread : public rtl::TObject {
public:
    static constexpr int CountIntervalMs = 1000;

    // Created suspended; the owner frees it (termination does not).
    TUsageCounterThread();
    // Terminates the thread and waits for it.
    ~TUsageCounterThread() override;
    TUsageCounterThread(const TUsageCounterThread&) = delete;
    TUsageCounterThread& operator=(const TUsageCounterThread&) = delete;

    // Only while still suspended: the count starts at `startValue` and the thread
    // starts. Call on the main thread.
    void Initialize(int startValue);
    void ResetUsageCounter();
    int UsageCounter() const;

    void Terminate();
    bool Terminated() const { return FTerminated.load(); }

private:
    struct Pause;
    void Execute();
    // Waits one count interval; false when terminated meanwhile.
    bool Sleep();

    int FUsageCounter = 0;
    mutable std::mutex FCriticalSection;
    std::atomic<bool> FTerminated{false};
    bool FStarted = false;
    std::shared_ptr<Pause> FPause;
    std::thread FThread;
};
