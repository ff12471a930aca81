// Work handed from other threads to the main thread: it runs there, its exception
// comes back, and a stop releases the waiting threads and drops their work.

#include "platform/rtl/MainThread.h"
#include "reportserver/MainThreadHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs `fn` on another thread while this (main) thread answers hand-offs.
template <class Fn>
auto FromWorker(Fn fn) {
    auto result = std::async(std::launch::async, fn);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        rtl::MainThread::CheckSynchronize(5);
    return result.get();
}

}  // namespace

TEST(MainThreadHandOffTest, RunsOnTheMainThreadAndBringsBackItsException) {
    TMainThreadHandOff handOff;
    std::atomic<bool> onMain{false};
    EXPECT_TRUE(FromWorker([&] { return handOff.Run([&] { onMain = rtl::MainThread::IsMainThread(); }); }));
    EXPECT_TRUE(onMain);
    const bool threw = FromWorker([&] {
        try {
            handOff.Run([] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(threw);
    bool ranHere = false;
    EXPECT_TRUE(handOff.Run([&] { ranHere = true; }));  // on the main thread: at once
    EXPECT_TRUE(ranHere);
}

TEST(MainThreadHandOffTest, AStopReleasesTheWaitersAndTheirWorkNeverRuns) {
    TMainThreadHandOff handOff;
    std::atomic<int> ran{0};
    std::vector<std::future<bool>> waiting;
    for (int i = 0; i < 4; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }));
    while (rtl::MainThread::PendingCount() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    handOff.Stop();
    for (auto& w : waiting) EXPECT_FALSE(w.get());
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(ran, 0);
    // Refused at once while stopped, also on the main thread; accepted again after a restart.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }).get());
    EXPECT_FALSE(handOff.Run([&] { ++ran; }));
    handOff.Restart();
    EXPECT_TRUE(FromWorker([&] { return handOff.Run([&] { ++ran; }); }));
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadHandOffTest, TheMainThreadStoppingReleasesTheWaitersToo) {
    struct Restart {
        ~Restart() { rtl::MainThread::Initialize(); }
    } restart;
    TMainThreadHandOff handOff;
    std::atomic<int> ran{0};
    std::vector<std::future<bool>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }));
    while (rtl::MainThread::PendingCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rtl::MainThread::Stop();
    for (auto& w : waiting) EXPECT_FALSE(w.get());
    EXPECT_FALSE(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }).get());
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(handOff.IsStopping());  // the hand-off itself was not stopped

    rtl::MainThread::Initialize();
    EXPECT_TRUE(FromWorker([&] { return handOff.Run([&] { ++ran; }); }));
    EXPECT_EQ(ran, 1);
}
