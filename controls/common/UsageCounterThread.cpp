/*
 * Raises a counter at a fixed interval on its own thread until terminated. For each pause the
 * worker queues a call that starts a timer on the main thread, then waits until the timer or
 * Terminate wakes it, so counting advances only while the main thread handles its queue. The
 * counter and the pause have separate locks.
 */
#include "controls/common/UsageCounterThread.h"

#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"

#include <condition_variable>

// What a pause shares with the main thread, which arms its timer: it outlives the
// thread object while a queued call or a timer still refers to it.
struct TUsageCounterThread::Pause {
    std::mutex lock;
    std::condition_variable wake;
    bool elapsed = false;
    bool terminated = false;
    rtl::TimerId timer = 0;
};

TUsageCounterThread::TUsageCounterThread() : FPause(std::make_shared<Pause>()) {}

TUsageCounterThread::~TUsageCounterThread() {
    // Must come before the join, which would otherwise wait for a loop that has no reason to end.
    Terminate();
    if (FThread.joinable()) FThread.join();
}

void TUsageCounterThread::Initialize(int startValue) {
    if (FStarted) return;
    FStarted = true;
    {
        std::lock_guard<std::mutex> guard(FCriticalSection);
        FUsageCounter = startValue;
    }
    FThread = std::thread([this] { Execute(); });
}

void TUsageCounterThread::ResetUsageCounter() {
    std::lock_guard<std::mutex> guard(FCriticalSection);
    FUsageCounter = 0;
}

int TUsageCounterThread::UsageCounter() const {
    std::lock_guard<std::mutex> guard(FCriticalSection);
    return FUsageCounter;
}

void TUsageCounterThread::Terminate() {
    FTerminated.store(true);
    rtl::TimerId timer = 0;
    {
        std::lock_guard<std::mutex> guard(FPause->lock);
        // Set under the lock so that the worker cannot miss it between testing and waiting.
        FPause->terminated = true;
        timer = std::exchange(FPause->timer, 0);
    }
    FPause->wake.notify_all();
    // The timer service belongs to the main thread.
    if (!timer) return;
    if (rtl::MainThread::IsMainThread()) rtl::TimerService::Instance().Stop(timer);
    else rtl::MainThread::Queue([timer] { rtl::TimerService::Instance().Stop(timer); });
}

void TUsageCounterThread::Execute() {
    while (!Terminated()) {
        {
            std::lock_guard<std::mutex> guard(FCriticalSection);
            // Counting comes before the pause: started at 5, the counter goes to 6 without waiting
            // for an interval.
            ++FUsageCounter;
        }
        if (!Terminated() && !Sleep()) break;
    }
}

bool TUsageCounterThread::Sleep() {
    std::shared_ptr<Pause> pause = FPause;
    {
        std::lock_guard<std::mutex> guard(pause->lock);
        // Left set from the last pause, this would end the new one at once.
        pause->elapsed = false;
    }
    rtl::MainThread::Queue([pause] {
        std::lock_guard<std::mutex> guard(pause->lock);
        // The queued call may run after Terminate, which then found no timer to stop; none is
        // started.
        if (pause->terminated) return;
        pause->timer = rtl::TimerService::Instance().Start(CountIntervalMs, false, [pause] {
            {
                std::lock_guard<std::mutex> inner(pause->lock);
                pause->elapsed = true;
                pause->timer = 0;
            }
            pause->wake.notify_all();
        });
    });
    std::unique_lock<std::mutex> guard(pause->lock);
    // The condition also covers a wake that came before the wait began.
    pause->wake.wait(guard, [&] { return pause->elapsed || pause->terminated; });
    return !pause->terminated;
}
