#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using rtl::MainThread;

TEST(MainThread, CallsFromTheMainThreadRunAtOnceExceptForceQueue) {
    std::vector<int> order;
    MainThread::Synchronize([&] { order.push_back(1); });
    MainThread::Queue([&] { order.push_back(2); });
    MainThread::ForceQueue([&] { order.push_back(4); });
    order.push_back(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(MainThread::CheckSynchronize());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(MainThread::CheckSynchronize());
}

TEST(MainThread, WorkerCallsRunOnTheMainThreadInOrder) {
    const auto mainId = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> workerDone{false};
    testsupport::TestThread worker("the worker's calls", [&] {
        EXPECT_FALSE(MainThread::IsMainThread());
        MainThread::Queue([&] { EXPECT_EQ(std::this_thread::get_id(), mainId); order.push_back(1); });
        MainThread::Synchronize([&] { EXPECT_EQ(std::this_thread::get_id(), mainId); order.push_back(2); });
        // Synchronize returned, so its call (and the queued one before it) ran.
        EXPECT_EQ(order.size(), 2u);
        workerDone = true;
    });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return workerDone.load(); }));
    worker.Join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// An exception that records the threads its objects were freed on.
class TrackedError : public rtl::Exception {
public:
    using Exception::Exception;
    TrackedError(const TrackedError&) = default;
    ~TrackedError() override {
        std::lock_guard lock(mutex);
        freedOn.push_back(std::this_thread::get_id());
    }
    static inline std::mutex mutex;
    static inline std::vector<std::thread::id> freedOn;
};

// Only the message crosses back: the worker gets an error of its own, and the
// exception raised on the main thread is freed there.
TEST(MainThread, SynchronizeRaisesTheMessageOfTheFailureInTheCallingWorker) {
    TrackedError::freedOn.clear();
    std::atomic<bool> done{false};
    QString caught;
    QString className;
    testsupport::TestThread worker("the worker's failing call", [&] {
        try {
            MainThread::Synchronize([] { throw TrackedError(QStringLiteral("bad value")); });
        } catch (const rtl::Exception& e) {
            caught = e.Message();
            className = e.ClassName();
        }
        done = true;
    });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return done.load(); }));
    worker.Join();
    EXPECT_EQ(caught, QStringLiteral("bad value"));
    EXPECT_EQ(className, QStringLiteral("EMainThreadCallFailed"));
    ASSERT_FALSE(TrackedError::freedOn.empty());
    for (const std::thread::id id : TrackedError::freedOn) EXPECT_EQ(id, std::this_thread::get_id());
}

// The main loop stops while two workers wait in Synchronize: both are released with an
// error they can log, their calls never run, and nothing queued later runs until the
// main thread takes calls again.
TEST(MainThread, StoppingReleasesTheWaitingWorkers) {
    struct Restart {
        ~Restart() { MainThread::Initialize(); }
    } restart;
    std::atomic<int> ran{0};
    QString errors[2];
    std::vector<testsupport::TestThread> workers;
    for (QString& error : errors)
        workers.emplace_back("a worker waiting in Synchronize", [&ran, &error] {
            try {
                MainThread::Synchronize([&ran] { ++ran; });
            } catch (const rtl::EMainThreadStopped& e) {
                error = e.Message();
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (MainThread::PendingCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(MainThread::PendingCount(), 2);

    MainThread::Stop();
    for (testsupport::TestThread& worker : workers) worker.Join();  // returns: nobody waits any more
    EXPECT_TRUE(MainThread::IsStopped());
    EXPECT_EQ(MainThread::PendingCount(), 0);
    for (const QString& error : errors)
        EXPECT_EQ(error, QStringLiteral("The main thread has stopped taking calls; the call did not run"));

    // Later calls from a worker: Synchronize fails at once, a queued call is freed unrun.
    auto held = std::make_shared<int>(0);
    bool refused = false;
    testsupport::TestThread("a worker's calls after the stop", [&] {
        try {
            MainThread::Synchronize([&ran] { ++ran; });
        } catch (const rtl::EMainThreadStopped&) {
            refused = true;
        }
        MainThread::Queue([&ran, held] { ++ran; });
    }).Join();
    MainThread::ForceQueue([&ran, held] { ++ran; });
    EXPECT_TRUE(refused);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(MainThread::CheckSynchronize(10));
    EXPECT_EQ(ran, 0);
    // The main thread's own calls still run at once.
    MainThread::Synchronize([&ran] { ++ran; });
    EXPECT_EQ(ran, 1);

    MainThread::Initialize();
    testsupport::TestThread worker("a worker's call after the restart", [&ran] { MainThread::Synchronize([&ran] { ++ran; }); });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return ran == 2; }));
    worker.Join();
}

// A call that stops the main thread leaves the rest of its batch unrun.
TEST(MainThread, AStopInsideACallDropsTheCallsAfterIt) {
    struct Restart {
        ~Restart() { MainThread::Initialize(); }
    } restart;
    std::vector<int> order;
    MainThread::ForceQueue([&] { order.push_back(1); });
    MainThread::ForceQueue([&] {
        order.push_back(2);
        MainThread::Stop();
    });
    MainThread::ForceQueue([&] { order.push_back(3); });
    EXPECT_TRUE(MainThread::CheckSynchronize());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThread::PendingCount(), 0);
}

TEST(MainThread, QueuedExceptionGoesToTheHandlerAndLaterCallsStillRun) {
    QString reported;
    MainThread::SetExceptionHandler([&](const std::exception& e) { reported = QString::fromUtf8(e.what()); });
    bool later = false;
    MainThread::ForceQueue([] { throw rtl::Exception(QStringLiteral("boom")); });
    MainThread::ForceQueue([&] { later = true; });
    MainThread::CheckSynchronize();
    MainThread::SetExceptionHandler(nullptr);
    EXPECT_EQ(reported, QStringLiteral("boom"));
    EXPECT_TRUE(later);
}

TEST(MainThread, CheckSynchronizeOffTheMainThreadDoesNothing) {
    bool ran = false;
    MainThread::ForceQueue([&] { ran = true; });
    bool result = true;
    testsupport::TestThread("a worker's CheckSynchronize", [&] { result = MainThread::CheckSynchronize(); }).Join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    MainThread::CheckSynchronize();
    EXPECT_TRUE(ran);
}

// While the queue is held (the program's start-up lets the window repaint), the event
// loop runs none of the calls: a worker's and the main thread's own wait, in order,
// for the release; code that waits for a worker still runs them with CheckSynchronize.
TEST(MainThread, AHeldQueueWaitsForTheReleaseExceptForCheckSynchronize) {
    std::vector<int> order;
    MainThread::Hold();
    MainThread::Hold();  // holds nest
    EXPECT_TRUE(MainThread::IsHeld());
    MainThread::ForceQueue([&] { order.push_back(1); });
    testsupport::TestThread worker("a worker's queued call", [&] { MainThread::Queue([&] { order.push_back(2); }); });
    worker.Join();
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(order.empty());
    MainThread::Release();
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(order.empty()) << "held once more";
    MainThread::Release();
    EXPECT_FALSE(MainThread::IsHeld());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    MainThread::Hold();
    MainThread::ForceQueue([&] { order.push_back(3); });
    EXPECT_TRUE(MainThread::CheckSynchronize());
    MainThread::Release();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
