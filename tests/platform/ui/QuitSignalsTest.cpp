// A quit from outside the window: SIGTERM, SIGINT and SIGHUP sent to the process close the
// shown window as the window manager's close does (the form's OnClose, once), on a
// later turn of the event loop, and the log names the signal; a window busy with the
// start-up closes once that is over; a signal after the window closed changes nothing;
// a signal ignored before the watch stays ignored; once the watch goes, the signals
// reach the handlers they had before, unless it was held to the end: then they change
// nothing to the end of the process.

#include "platform/ui/QuitSignals.h"

#include "platform/log/Log.h"
#include "platform/ui/Host.h"
#include "tests/platform/ui/support/TestForm.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <csignal>
#include <cstring>

using namespace ui;

namespace {

struct QuitSignalsWindow : ::testing::Test {
    uitest::TestForm t;
    WindowHost host{t.form};
    int closes = 0;

    QStringList logged;

    QuitSignalsWindow() {
        t.form.OnClose = [this](rtl::TObject*) { ++closes; };
        host.Show();
        logging::SetDebugOutputSink([this](const QString& line) { logged << line; });
    }
    ~QuitSignalsWindow() override { logging::SetDebugOutputSink(nullptr); }
    // The log's lines that tell of a quit asked.
    QStringList QuitLines() const {
        QStringList lines;
        for (const QString& line : logged)
            if (line.contains(QStringLiteral("asked to quit"))) lines << line.section(QStringLiteral("] "), 1).section(QStringLiteral(" [ThreadId"), 0, 0);
        return lines;
    }
    // The pipe's byte, written before raise returned, is read on this turn.
    static void TurnTheLoop() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(QuitSignalsWindow, EachSignalClosesTheWindowOnceOnALaterTurn) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        closes = 0;
        logged.clear();
        host.Widget()->show();
        QuitSignals watch(host);
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(closes, 0) << "the handler only tells the event loop";
        EXPECT_TRUE(testsupport::PumpUntil([&] { return closes == 1; }));
        EXPECT_FALSE(host.Widget()->isVisible());
        EXPECT_EQ(QuitLines(), QStringList{QStringLiteral("The program was asked to quit by SIG%1: its window closes")
                                               .arg(QLatin1String(sigabbrev_np(signal)))});
        // The window is closed: another signal changes nothing.
        ASSERT_EQ(::raise(signal), 0);
        TurnTheLoop();
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(QuitSignalsWindow, AWindowBusyWithTheStartUpClosesOnceItIsOver) {
    QuitSignals watch(host);
    {
        WindowBusyScope busy;
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(testsupport::PumpUntil([] { return WindowBusyScope::CloseAsked(); }));
        EXPECT_EQ(closes, 0);
        EXPECT_TRUE(host.Widget()->isVisible());
    }
    EXPECT_TRUE(testsupport::PumpUntil([&] { return closes == 1; }));
    EXPECT_FALSE(host.Widget()->isVisible());
}

volatile sig_atomic_t g_earlierHandled = 0;

TEST_F(QuitSignalsWindow, TheEarlierHandlersAreBackOnceTheWatchGoes) {
    struct sigaction earlier = {};
    struct sigaction mine = {};
    mine.sa_handler = [](int) { g_earlierHandled = 1; };
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &earlier), 0);
    { QuitSignals watch(host); }
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(g_earlierHandled, 1);
    TurnTheLoop();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(host.Widget()->isVisible());
    ::sigaction(SIGTERM, &earlier, nullptr);
}

// Started ignoring a signal (nohup ignores SIGHUP; a shell's background job SIGINT),
// the program keeps ignoring it: raised first, it closes nothing, and the quit a
// watched signal raised after it asks is logged as that signal's. The signal is still
// ignored once the watch goes.
TEST_F(QuitSignalsWindow, ASignalIgnoredFromTheStartStaysIgnored) {
    for (const int ignored : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(ignored));
        const int watched = ignored == SIGTERM ? SIGINT : SIGTERM;
        closes = 0;
        logged.clear();
        host.Widget()->show();
        struct sigaction ignore = {};
        struct sigaction before = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ASSERT_EQ(::sigaction(ignored, &ignore, &before), 0);
        {
            QuitSignals watch(host);
            ASSERT_EQ(::raise(ignored), 0);
            ASSERT_EQ(::raise(watched), 0);
            EXPECT_TRUE(testsupport::PumpUntil([&] { return closes == 1; }));
            EXPECT_EQ(QuitLines(), QStringList{QStringLiteral("The program was asked to quit by SIG%1: its window closes")
                                                   .arg(QLatin1String(sigabbrev_np(watched)))});
        }
        struct sigaction after = {};
        ASSERT_EQ(::sigaction(ignored, &before, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_IGN);
    }
}

// Held to the end (the program's end has begun), the watch closes nothing more, and
// once it goes the signals still end nothing: the process outlives them.
TEST_F(QuitSignalsWindow, HeldToTheEndTheSignalsChangeNothingToTheEndOfTheProcess) {
    struct sigaction before[3] = {};
    const int signals[3] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(::sigaction(signals[i], nullptr, &before[i]), 0);
    {
        QuitSignals watch(host);
        watch.HoldToTheEnd();
        for (const int signal : signals) ASSERT_EQ(::raise(signal), 0);
        TurnTheLoop();
        EXPECT_EQ(closes, 0);
        EXPECT_TRUE(host.Widget()->isVisible());
    }
    for (const int signal : signals) ASSERT_EQ(::raise(signal), 0);  // the test goes on
    TurnTheLoop();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(QuitLines().isEmpty()) << QuitLines().join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &before[i], nullptr);
}

}  // namespace
