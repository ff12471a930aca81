/*
 * Checks worker threads that run a body on their own thread and then a completion on the main
 * thread. The test itself is the main thread, so a completion can run only while the test pumps
 * calls; the tests therefore pump until a flag is set or no worker is left. The log is captured to
 * check what becomes of exceptions.
 */
#include "platform/log/Log.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

class WorkerFixture : public ::testing::Test {
protected:
    testsupport::LogCapture log;
    void TearDown() override {
        // Waits until no worker is running, so that none reaches into the next test or logs after
        // the capture has gone.
        EXPECT_TRUE(testsupport::PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
    }
};

}  // namespace

TEST_F(WorkerFixture, BodyRunsOffTheMainThreadAndCompletionOnIt) {
    const auto mainId = std::this_thread::get_id();
    // Atomic because the worker writes it; the two completion flags are plain, as they are written
    // and read on this thread.
    std::atomic<bool> bodyOffMain{false};
    bool completedOnMain = false, completed = false;
    TWorkerThread* started = TWorkerThreads::ScheduleThread(
        [&](TWorkerThread* self) { bodyOffMain = self != nullptr && std::this_thread::get_id() != mainId; },
        [&](rtl::TObject* sender) {
            completedOnMain = std::this_thread::get_id() == mainId && sender != nullptr;
            completed = true;
        });
    // The pointer is compared with null and not followed, as the thread may end at any time.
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

// The main thread stops while a worker's completion waits for it (the end of the
// program): the worker logs why its completion did not run and ends.
TEST_F(WorkerFixture, AWaitingCompletionIsReleasedWhenTheMainThreadStops) {
    // Takes main-thread calls up again for later tests, also when an ASSERT below leaves this one
    // early.
    struct Restart {
        ~Restart() { rtl::MainThread::Initialize(); }
    } restart;
    bool completed = false;
    TWorkerThreads::ScheduleThread([](TWorkerThread*) {}, [&](rtl::TObject*) { completed = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Sleeps instead of pumping: pumping would run the completion that has to be left waiting.
    // Both loops share one deadline of 5 seconds.
    while (rtl::MainThread::PendingCount() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rtl::MainThread::PendingCount(), 1);
    rtl::MainThread::Stop();
    while (TWorkerThread::RunningCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(TWorkerThread::RunningCount(), 0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[EXCEPT] Exception in worker thread completion: The main thread has stopped "
                                           "taking calls; the call did not run"))
                  .size(),
              1);
}

TEST_F(WorkerFixture, EitherMethodMayBeEmpty) {
    bool completed = false;
    TWorkerThreads::ScheduleThread(nullptr, [&](rtl::TObject*) { completed = true; });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return completed; }));

    std::atomic<bool> ran{false};
    TWorkerThreads::ScheduleThread([&](TWorkerThread*) { ran = true; }, nullptr);
    // With no completion to signal the end, the test waits for the body's flag and for the thread
    // to be gone.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return ran.load() && TWorkerThread::RunningCount() == 0; }));
}
