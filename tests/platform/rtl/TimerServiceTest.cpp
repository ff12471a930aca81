/*
 * Checks when and in what order TimerService runs its callbacks, first on a fake clock and then
 * from the real Qt event loop. On the fake clock no event loop is needed: Advance moves the time
 * and runs the callbacks that fall due on the way, so the results are exact to the millisecond.
 * All tests share the one TimerService instance, so timers and holds left behind by one test would
 * reach the next. A separate test checks that the real clock follows a change of time zone.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TimerService.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <vector>

using namespace rtl;

class FakeTimers : public ::testing::Test {
protected:
    // Local time in days and the zone's offset from UTC in hours. The clock is declared before the
    // scope that refers to it, so it is destroyed after it.
    FakeClock clock{45000.25, 2.0};
    ClockScope scope{clock};
    TimerService& timers = TimerService::Instance();
    std::vector<TimerId> started;
    // Records the id for TearDown, so tests in this fixture should start timers through here and
    // not on the service directly.
    TimerId Start(int ms, bool repeat, std::function<void()> fn) {
        started.push_back(timers.Start(ms, repeat, std::move(fn)));
        return started.back();
    }
    // The callbacks refer to locals of the test body, which are gone by now, so no timer may
    // outlive the test. Ids that have already fired or been stopped are stopped again.
    void TearDown() override {
        for (TimerId id : started) timers.Stop(id);
    }
};

TEST_F(FakeTimers, ClockGivesLocalAndUtcTime) {
    EXPECT_DOUBLE_EQ(Now(), 45000.25);
    EXPECT_DOUBLE_EQ(NowUtc(), 45000.25 - 2.0 / 24);
    clock.Advance(1500);
    EXPECT_DOUBLE_EQ(Now(), 45000.25 + 1500 / MSecsPerDay);
}

TEST_F(FakeTimers, SingleShotFiresOnceWhenDue) {
    int fired = 0;
    const TimerId id = Start(1000, false, [&] { ++fired; });
    // One millisecond short of due; the next step lands exactly on the due time, which already
    // counts as due.
    clock.Advance(999);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timers.IsActive(id));
    clock.Advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timers.IsActive(id));
    clock.Advance(5000);
    EXPECT_EQ(fired, 1);
}

TEST_F(FakeTimers, RepeatingTimersFireInDueOrderAndSeeTheirDueTime) {
    std::vector<std::pair<char, int64_t>> log;
    Start(10, true, [&] { log.emplace_back('a', clock.MonotonicMs()); });
    Start(25, false, [&] { log.emplace_back('b', clock.MonotonicMs()); });
    const int64_t t0 = clock.MonotonicMs();
    clock.Advance(30);
    // A single step of 30 ms must stop at each due time in turn. The callbacks read 10, 20, 25 and
    // 30 ms rather than the end of the step, and b falls between two turns of a.
    std::vector<std::pair<char, int64_t>> expected{{'a', t0 + 10}, {'a', t0 + 20}, {'b', t0 + 25}, {'a', t0 + 30}};
    EXPECT_EQ(log, expected);
}

TEST_F(FakeTimers, StopInsideItsOwnCallbackAndStartFromACallback) {
    int a = 0, b = 0;
    // Declared ahead because the callback needs its own id. It is captured by reference and read
    // only during Advance, when Start has long stored the result.
    TimerId self = 0;
    self = Start(10, true, [&] {
        ++a;
        timers.Stop(self);
        // Started at 10 ms and due at 15, so it falls within the same Advance and must fire before
        // that call returns.
        Start(5, false, [&] { ++b; });
    });
    clock.Advance(100);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

// While the service is held (the program's start-up), no timer fires however far the
// clock goes; once released, each timer that fell due fires once (a repeating one
// does not catch up on the turns it missed). Holds nest.
TEST_F(FakeTimers, AHeldServiceFiresWhatFellDueOnlyOnceReleased) {
    int once = 0, repeating = 0;
    Start(100, false, [&] { ++once; });
    Start(300, true, [&] { ++repeating; });
    timers.Hold();
    timers.Hold();
    clock.Advance(700);
    EXPECT_EQ(timers.ProcessDue(), 0);
    timers.Release();
    EXPECT_EQ(timers.ProcessDue(), 0) << "held once more";
    EXPECT_EQ(once + repeating, 0);
    timers.Release();
    EXPECT_FALSE(timers.IsHeld());
    // ProcessDue returns the number of callbacks run. The repeating timer missed its turns at 300
    // and 600 ms but counts once, which with the single shot makes two.
    EXPECT_EQ(timers.ProcessDue(), 2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeating, 1);
    clock.Advance(300);
    EXPECT_EQ(repeating, 2);
}

// A timer's callback that moves the clock on (a start-up that takes its time) leaves
// it there.
TEST_F(FakeTimers, ACallbackThatMovesTheClockOnIsNotSetBack) {
    const int64_t t0 = clock.MonotonicMs();
    // The nested step takes the clock from 10 to 510 ms, past the outer target of 20, and the
    // outer Advance must not then set it to its own target.
    Start(10, false, [&] { clock.Advance(500); });
    clock.Advance(20);
    EXPECT_EQ(clock.MonotonicMs(), t0 + 510);
}

TEST(RealTimers, FireFromTheEventLoop) {
    bool fired = false;
    TimerService::Instance().Start(20, false, [&] { fired = true; });
    // Bounds the wait to five seconds, so a timer that never fires fails the test instead of
    // hanging it.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!fired && elapsed.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
}

// The real clock's local time is UTC plus the zone's offset, and a changed zone is
// seen by the very next reading.
TEST(RealClockTest, LocalTimeFollowsTheZoneAtOnce) {
    testsupport::TimeZoneOverride zone;
    // Created once, before the zone changes, so an offset remembered from an earlier reading would
    // show up as a failure.
    const rtl::RealClock clock;
    constexpr double kSecondDays = 1.0 / 86400.0;
    for (const char* name : {"UTC", "America/New_York", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(name);
        zone.SetZone(name);
        // The expected offset comes from the named zone at the present moment, so daylight saving
        // is taken into account.
        const double offsetDays = QTimeZone(QByteArray(name)).offsetFromUtc(QDateTime::currentDateTimeUtc()) / 86400.0;
        const double local = clock.NowLocal();
        const double utc = clock.NowUtc();
        // The two readings are taken one after the other, so they may differ by a little more than
        // the offset; two seconds allow for that and are still far less than the gaps between
        // these zones.
        EXPECT_NEAR(local - utc, offsetDays, 2 * kSecondDays);
    }
}

TEST(RealTimers, AHeldTimerFiresFromTheEventLoopOnceReleased) {
    TimerService& timers = TimerService::Instance();
    bool fired = false;
    timers.Hold();
    // With a delay of zero the timer is due at once, so only the hold can keep it from firing
    // during the five turns below.
    const TimerId id = timers.Start(0, false, [&] { fired = true; });
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(fired);
    timers.Release();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!fired && elapsed.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
    // The callback refers to a local variable, so the timer must be gone before the test returns,
    // even if it never fired.
    timers.Stop(id);
}
