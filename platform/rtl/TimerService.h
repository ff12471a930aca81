#pragma once
// Time sources and timers. All code asks the process clock for the time and the
// timer service for timers, so tests can swap in a fake clock and step time.
//
// Timers fire on the main thread. With the real clock the service arms one Qt timer
// for the next due entry; with a fake clock, FakeClock::Advance fires every timer
// that falls due, in due order, on the calling (main) thread. While the service is
// held (the program's start-up, which lets the window repaint meanwhile) no timer
// fires; those that fell due fire once it is released.

#include "platform/rtl/DateTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace rtl {

class IClock {
public:
    virtual ~IClock() = default;
    virtual TDateTime NowLocal() const = 0;
    virtual TDateTime NowUtc() const = 0;
    virtual int64_t MonotonicMs() const = 0;
};

class RealClock final : public IClock {
public:
    TDateTime NowLocal() const override;
    TDateTime NowUtc() const override;
    int64_t MonotonicMs() const override;
};

// A clock that stands still until advanced. Local time equals UTC plus a fixed offset.
class FakeClock final : public IClock {
public:
    explicit FakeClock(TDateTime startLocal = 45000.5, double utcOffsetHours = 0.0);
    TDateTime NowLocal() const override;
    TDateTime NowUtc() const override;
    int64_t MonotonicMs() const override;
    void SetNowLocal(TDateTime local);
    // Moves time forward and fires the timers that fall due, in order.
    void Advance(int64_t ms);

private:
    // Read by other threads (the log stamps its lines with the time), moved by the
    // thread that drives the clock.
    std::atomic<int64_t> m_ms{0};  // monotonic milliseconds since creation
    std::atomic<TDateTime> m_startLocal;
    double m_offsetDays;
};

// The process clock (a RealClock unless replaced).
IClock& Clock();
// Installs a clock for the scope and restores the previous one (tests).
class ClockScope {
public:
    explicit ClockScope(IClock& clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    IClock* m_previous;
};

using TimerId = int;

class TimerService {
public:
    static TimerService& Instance();

    // Starts a timer that fires after `intervalMs` (again every `intervalMs` when
    // `repeat`). Call on the main thread. Returns its id (> 0).
    TimerId Start(int intervalMs, bool repeat, std::function<void()> callback);
    // Stops a timer; unknown or already stopped ids are ignored. Safe inside its callback.
    void Stop(TimerId id);
    bool IsActive(TimerId id) const;
    int ActiveCount() const;

    // Fires every timer due at the clock's current time (used by FakeClock::Advance
    // and by the real-clock Qt timer). Returns how many callbacks ran.
    int ProcessDue();
    // Monotonic time at which the next timer falls due, or -1 when none is active.
    int64_t NextDueMs() const;

    // Holds every timer until the matching Release (holds nest): ProcessDue fires
    // nothing meanwhile, and a fake clock only moves. Main thread only.
    void Hold();
    void Release();
    bool IsHeld() const;

    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;
    ~TimerService();

private:
    TimerService();
    struct Impl;
    std::unique_ptr<Impl> d;
    void Rearm();
};

}  // namespace rtl
