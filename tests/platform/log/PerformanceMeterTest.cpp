/*
 * Checks the text a meter reports for its named intervals: total time, number of calls and average
 * in seconds. Where times matter, a fake clock is moved by hand between start and stop, so the
 * expected figures are exact and no test waits. Results are read as one line per name.
 */
#include "platform/log/PerformanceMeter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TimerService.h"

#include <gtest/gtest.h>

TEST(PerfomanceMeter, ReportsTotalsCallsAndAverages) {
    rtl::FakeClock clock;
    rtl::ClockScope scope(clock);
    TPerfomanceMeter meter;
    // Two intervals of 1500 ms add up to 3 seconds in 2 calls, an average of 1.5.
    for (int i = 0; i < 2; ++i) {
        meter.Start(QStringLiteral("JsonDeserializer"));
        clock.Advance(1500);
        meter.Stop(QStringLiteral("JsonDeserializer"));
    }
    // Started but not stopped: the name is listed, yet without a finished interval it counts as
    // not called.
    meter.Start(QStringLiteral("Layout"));
    QStringList lines;
    // Must be gone afterwards: GetResults replaces the list's content and does not append to it.
    lines.append(QStringLiteral("stale"));
    meter.GetResults(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("JsonDeserializer: 00:03.000, Calls: 2, Avg: 1.5000"),
                                  QStringLiteral("Layout: not called")}));
}

TEST(PerfomanceMeter, StopWithoutStartRaisesAndChangesNothing) {
    TPerfomanceMeter meter;
    meter.Start(QStringLiteral("a"));
    try {
        meter.Stop(QStringLiteral("b"));
        FAIL() << "expected an exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TPerfomanceMeter: was not started with name b"));
    }
    QStringList lines;
    meter.GetResults(lines);
    // The failed stop must not have created an entry for "b".
    EXPECT_EQ(lines, QStringList({QStringLiteral("a: not called")}));
    meter.Clear();
    meter.GetResults(lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(PerfomanceMeter, RestartAndRepeatedStopMeasureFromTheLastStart) {
    rtl::FakeClock clock;
    rtl::ClockScope scope(clock);
    TPerfomanceMeter meter;
    meter.Start(QStringLiteral("x"));
    clock.Advance(5000);
    meter.Start(QStringLiteral("x"));  // restarts the interval
    clock.Advance(1000);
    meter.Stop(QStringLiteral("x"));
    clock.Advance(1000);
    meter.Stop(QStringLiteral("x"));  // measures again from the same start: 2 s
    QStringList lines;
    meter.GetResults(lines);
    // The 5 seconds before the restart are dropped; the two stops add 1 and 2 seconds, so the
    // total is 3.
    EXPECT_EQ(lines, QStringList({QStringLiteral("x: 00:03.000, Calls: 2, Avg: 1.5000")}));
}
