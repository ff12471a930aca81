#include "platform/log/Log.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class WorkerFixture : public ::testing::Test {
protected:
    testsupport::LogCapture log;
    void TearDown() override {
        EXPECT_TRUE(testsupport::PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
    }
};

}  // namespace

TEST_F(WorkerFixture, BodyRunsOffTheMainThreadAndCompletionOnIt) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> bodyOffMain{false};
    bool completedOnMain = false, completed = false;
    TWorkerThread* started = TWorkerThreads::ScheduleThread(
        [&](TWorkerThread* self) { bodyOffMain = self != nullptr && std::this_thread::get_id() != mainId; },
        [&](rtl::TObject* sender) {
            completedOnMain = std::this_thread::get_id() == mainId && sender != nullptr;
            completed = true;
        });
    EXPECT_NE(started, nullptr);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return completed; }));
    EXPECT_TRUE(bodyOffMain);
    EXPECT_TRUE(completedOnMain);
}

TEST_F(WorkerFixture, EscapingExceptionIsLoggedAndCompletionStillRuns) {
    bool completed = false;
    TWorkerThreads::ScheduleThread([](TWorkerThread*) { throw rtl::Exception(QStringLiteral("disk full")); },
                                   [&](rtl::TObject*) { completed = true; });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return completed; }));
    const QStringList logged = log.Lines();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("[EXCEPT] Exception in worker thread: disk full")));
}

TEST_F(WorkerFixture, EitherMethodMayBeEmpty) {
    bool completed = false;
    TWorkerThreads::ScheduleThread(nullptr, [&](rtl::TObject*) { completed = true; });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return completed; }));

    std::atomic<bool> ran{false};
    TWorkerThreads::ScheduleThread([&](TWorkerThread*) { ran = true; }, nullptr);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return ran.load() && TWorkerThread::RunningCount() == 0; }));
}
