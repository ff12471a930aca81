#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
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
    std::thread worker([&] {
        EXPECT_FALSE(MainThread::IsMainThread());
        MainThread::Queue([&] { EXPECT_EQ(std::this_thread::get_id(), mainId); order.push_back(1); });
        MainThread::Synchronize([&] { EXPECT_EQ(std::this_thread::get_id(), mainId); order.push_back(2); });
        // Synchronize returned, so its call (and the queued one before it) ran.
        EXPECT_EQ(order.size(), 2u);
        workerDone = true;
    });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainThread, SynchronizeRethrowsInTheCallingWorker) {
    std::atomic<bool> done{false};
    QString caught;
    std::thread worker([&] {
        try {
            MainThread::Synchronize([] { throw rtl::EConvertError(QStringLiteral("bad value")); });
        } catch (const rtl::EConvertError& e) {
            caught = e.Message();
        }
        done = true;
    });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(caught, QStringLiteral("bad value"));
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
    std::thread([&] { result = MainThread::CheckSynchronize(); }).join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    MainThread::CheckSynchronize();
    EXPECT_TRUE(ran);
}
