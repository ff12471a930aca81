// The screen fixture's end-of-test check: a test that leaves a dialog unanswered, a
// timer armed or a main-thread call queued fails in TearDown, and leaves nothing
// behind for the next test.

#include "platform/rtl/MainThread.h"
#include "platform/ui/Timer.h"
#include "tests/support/ScreenFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

namespace {

using screentest::ScreenFixture;

// Runs the fixture's end-of-test check with its failures caught, then expects exactly
// the failure the test announced (none when it announced none).
class LeftBehind : public ScreenFixture {
protected:
    void TearDown() override {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            ScreenFixture::TearDown();
        }
        if (expected.empty()) {
            EXPECT_EQ(failures.size(), 0) << (failures.size() ? failures.GetTestPartResult(0).message() : "");
        } else {
            ASSERT_EQ(failures.size(), 1) << "the fixture let the test pass";
            EXPECT_EQ(failures.GetTestPartResult(0).type(), ::testing::TestPartResult::kNonFatalFailure);
            EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr(expected));
        }
        // Whatever was left is gone: nothing fires in the next test.
        EXPECT_EQ(rtl::MainThread::PendingCount(), 0);
        if (leftTimer) {
            EXPECT_FALSE(rtl::TimerService::Instance().IsActive(leftTimer));
        }
        EXPECT_EQ(closed, closedAtEnd);
    }

    // Shows a confirmation the way a screen asks one.
    void Confirm(const QString& text) {
        ui::Dialogs::Service().MessageDialog(text, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbOK,
                                          [this](ui::TModalResult) { ++closed; });
    }

    std::string expected;
    rtl::TimerId leftTimer = 0;
    int closed = 0;
    int closedAtEnd = 0;
};

TEST_F(LeftBehind, ADialogLeftUnansweredFailsTheTest) {
    Confirm(QStringLiteral("Do you want to delete the Project and all its content?"));
    expected = "1 dialog(s) unanswered, 0 expected: \"Do you want to delete the Project and all its content?\"";
}

TEST_F(LeftBehind, ADialogLeftOnPurposeIsExpected) {
    Confirm(QStringLiteral("Leave?"));
    ExpectPendingDialogs(1);
}

TEST_F(LeftBehind, AnAnsweredDialogWhoseAnswerRanLeavesNothing) {
    Confirm(QStringLiteral("Leave?"));
    dialogs.AnswerPending(ui::mrOk);
    ASSERT_TRUE(Drain());
    closedAtEnd = 1;
}

TEST_F(LeftBehind, AnAnswerThatNeverRanFailsTheTest) {
    Confirm(QStringLiteral("Leave?"));
    dialogs.AnswerPending(ui::mrOk);  // delivered in a later turn, which the test never gives
    expected = "1 main-thread call(s) queued";
    closedAtEnd = 1;  // run when the test is over, while its screens still exist
}

TEST_F(LeftBehind, ATimerLeftArmedFailsTheTest) {
    auto* timer = new ui::Timer(form.get());
    timer->SetInterval(500);
    timer->OnTimer = [timer](rtl::TObject*) { timer->SetEnabled(false); };
    timer->SetEnabled(true);
    clock.Advance(499);
    expected = "1 timer(s) armed";
}

TEST_F(LeftBehind, ATimerOfTheServiceLeftArmedIsStoppedAfterFailing) {
    leftTimer = rtl::TimerService::Instance().Start(1000, false, [this] { ++closed; });
    expected = "1 timer(s) armed";
}

TEST_F(LeftBehind, ATimerThatFiredLeavesNothing) {
    auto* timer = new ui::Timer(form.get());
    timer->SetInterval(500);
    timer->OnTimer = [timer](rtl::TObject*) { timer->SetEnabled(false); };
    timer->SetEnabled(true);
    clock.Advance(500);
}

TEST_F(LeftBehind, AQueuedCallFailsTheTest) {
    rtl::MainThread::ForceQueue([this] { ++closed; });
    expected = "1 main-thread call(s) queued";
    closedAtEnd = 1;
}

TEST_F(LeftBehind, SeveralKindsAreReportedTogether) {
    Confirm(QStringLiteral("Leave?"));
    leftTimer = rtl::TimerService::Instance().Start(10, true, [] {});
    const QString pending = PendingWork();
    EXPECT_TRUE(pending.contains(QStringLiteral("1 dialog(s) unanswered"))) << pending.toStdString();
    EXPECT_TRUE(pending.contains(QStringLiteral("1 timer(s) armed"))) << pending.toStdString();
    expected = "1 timer(s) armed";
}

}  // namespace
