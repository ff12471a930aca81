// The timer component on the fake clock: fires every interval while enabled, stops
// and restarts as its properties change, and leaves nothing running when freed.

#include "platform/ui/Timer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

struct TimerClock : ::testing::Test {
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
    // Read after the fake clock is in place and before a test creates its timer. Comparing with
    // this count, not with zero, keeps timers already active from mattering.
    int baseline = rtl::TimerService::Instance().ActiveCount();
};

TEST_F(TimerClock, TimerFiresEveryIntervalWhileEnabled) {
    Timer timer;
    // A new timer starts out enabled, as the next test relies on, so it is switched off first.
    timer.SetEnabled(false);
    timer.SetInterval(100);
    std::vector<int64_t> ticks;
    timer.OnTimer = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ticks.push_back(clock.MonotonicMs());
    };
    clock.Advance(500);
    EXPECT_TRUE(ticks.empty());
    const int64_t t0 = clock.MonotonicMs();
    timer.SetEnabled(true);
    clock.Advance(250);
    EXPECT_EQ(ticks, (std::vector<int64_t>{t0 + 100, t0 + 200}));
    // The 50 ms already waited since the second tick still count, so another 50 bring the third
    // tick at t0 + 300.
    timer.SetEnabled(true);  // no restart
    clock.Advance(50);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TimerClock, OneShotPatternDisablesItselfInItsHandler) {
    Timer timer;
    timer.SetInterval(10);
    int fired = 0;
    timer.OnTimer = [&](rtl::TObject*) {
        // The 100 ms advance has room for ten ticks, but disabling inside the handler takes effect
        // before the next one.
        timer.SetEnabled(false);
        ++fired;
    };
    clock.Advance(100);
    EXPECT_EQ(fired, 1);
    timer.SetEnabled(true);
    clock.Advance(9);
    EXPECT_EQ(fired, 1);
    clock.Advance(1);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerClock, IntervalChangeRestartsAndFreeingStops) {
    {
        Timer timer;
        timer.SetInterval(100);
        int fired = 0;
        timer.OnTimer = [&](rtl::TObject*) { ++fired; };
        clock.Advance(90);
        // Of the old 100 ms, 90 have passed. The new 50 start from zero, so 40 more give no tick
        // and the next 10 do.
        timer.SetInterval(50);  // counts from now
        clock.Advance(40);
        EXPECT_EQ(fired, 0);
        clock.Advance(10);
        EXPECT_EQ(fired, 1);
        timer.SetInterval(0);  // no interval: not running
        clock.Advance(1000);
        EXPECT_EQ(fired, 1);
        // Sets the timer running again, so that its destructor has something to stop.
        timer.SetInterval(10);
    }
    EXPECT_EQ(rtl::TimerService::Instance().ActiveCount(), baseline);
}

}  // namespace
