// A quit from outside the window: SIGTERM, SIGINT and SIGHUP sent to the process close the
// shown window as the window manager's close does (the form's OnClose, once), on a
// later turn of the event loop; a window busy with the start-up closes once that is
// over; a signal after the window closed changes nothing; once the watch goes, the
// signals reach the handlers they had before.

#include "platform/ui/QuitSignals.h"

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

    QuitSignalsWindow() {
        t.form.OnClose = [this](rtl::TObject*) { ++closes; };
        host.Show();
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
        host.Widget()->show();
        QuitSignals watch(host);
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(closes, 0) << "the handler only tells the event loop";
        EXPECT_TRUE(testsupport::PumpUntil([&] { return closes == 1; }));
        EXPECT_FALSE(host.Widget()->isVisible());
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

}  // namespace
