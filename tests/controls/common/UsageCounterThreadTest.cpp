// The usage counter on the fake clock: it counts from its start value once a second
// of the process clock, starts only once, continues from 0 after a reset, and stops
// at once when it is freed in the middle of a second.

#include "controls/common/UsageCounterThread.h"

#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"

#include <gtest/gtest.h>

namespace {

struct UsageCounter : ::testing::Test {
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};

    // The thread counted and asks for its next second (a call queued for the main
    // thread, which arms the timer).
    static void AwaitNextPause() { ASSERT_TRUE(rtl::MainThread::CheckSynchronize(10000)); }
};

TEST_F(UsageCounter, CountsEachSecondFromItsStartValue) {
    TUsageCounterThread counter;
    EXPECT_EQ(counter.UsageCounter(), 0);
    counter.Initialize(5);
    AwaitNextPause();
    EXPECT_EQ(counter.UsageCounter(), 6);
    clock.Advance(999);
    EXPECT_EQ(counter.UsageCounter(), 6);
    clock.Advance(1);
    AwaitNextPause();
    EXPECT_EQ(counter.UsageCounter(), 7);
    // Started once: a second start value changes nothing.
    counter.Initialize(100);
    clock.Advance(1000);
    AwaitNextPause();
    EXPECT_EQ(counter.UsageCounter(), 8);
}

TEST_F(UsageCounter, AResetCountsOnFromZero) {
    TUsageCounterThread counter;
    counter.Initialize(41);
    AwaitNextPause();
    counter.ResetUsageCounter();
    EXPECT_EQ(counter.UsageCounter(), 0);
    clock.Advance(1000);
    AwaitNextPause();
    EXPECT_EQ(counter.UsageCounter(), 1);
}

TEST_F(UsageCounter, FreedInTheMiddleOfASecondItStopsAtOnce) {
    const int timersBefore = rtl::TimerService::Instance().ActiveCount();
    {
        TUsageCounterThread counter;
        counter.Initialize(0);
        AwaitNextPause();
        EXPECT_EQ(rtl::TimerService::Instance().ActiveCount(), timersBefore + 1);
        clock.Advance(500);
    }
    EXPECT_EQ(rtl::TimerService::Instance().ActiveCount(), timersBefore);
    // A counter that never started ends as well.
    TUsageCounterThread idle;
    idle.Terminate();
    EXPECT_TRUE(idle.Terminated());
}

}  // namespace
