#pragma once
// Requests carried out a fixed time after they were made, each on its own: a request
// made while others wait joins the queue behind them, and every request runs once,
// after its own delay, in the order made. The item list screen defers through it what
// must not run inside the event that asks for it (freeing a pop-up from its own close
// event, closing the count dialog): one timer whose tick each request replaced lost
// the first of two requests made within the delay and left its pop-up on screen.
//
// Each waiting request holds one one-shot timer of the timer service (the fake clock
// in tests); a request that has run holds none. Main thread only.

#include "platform/rtl/TimerService.h"

#include <cstdint>
#include <deque>
#include <functional>

class TDeferredRequests {
public:
    explicit TDeferredRequests(int delayMs) : m_delayMs(delayMs) {}
    // Requests still waiting are dropped.
    ~TDeferredRequests();
    TDeferredRequests(const TDeferredRequests&) = delete;
    TDeferredRequests& operator=(const TDeferredRequests&) = delete;

    int DelayMs() const { return m_delayMs; }
    // Runs `request` once, DelayMs after now, after the requests made before it.
    void Post(std::function<void()> request);
    // Requests waiting.
    int PendingCount() const { return int(m_waiting.size()); }
    // Drops every waiting request.
    void Clear();

private:
    void Fire(uint64_t serial);

    struct Waiting {
        uint64_t serial;
        rtl::TimerId timer;
        std::function<void()> request;
    };
    int m_delayMs;
    uint64_t m_lastSerial = 0;
    std::deque<Waiting> m_waiting;
};
