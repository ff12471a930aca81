// Work handed from other threads to the main thread: it runs there, its exception
// comes back; a stop, a time-out, a client that has gone and a full hand-off release
// the waiting threads and drop their work.

#include "platform/rtl/MainThread.h"
#include "reportserver/MainThreadHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using TResult = TMainThreadHandOff::TResult;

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
    EXPECT_EQ(FromWorker([&] { return handOff.Run([&] { onMain = rtl::MainThread::IsMainThread(); }); }), TResult::Done);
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
    EXPECT_EQ(handOff.Run([&] { ranHere = true; }), TResult::Done);  // on the main thread: at once
    EXPECT_TRUE(ranHere);
}

TEST(MainThreadHandOffTest, AStopReleasesTheWaitersAndTheirWorkNeverRuns) {
    TMainThreadHandOff handOff;
    std::atomic<int> ran{0};
    std::vector<std::future<TResult>> waiting;
    for (int i = 0; i < 4; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }));
    while (rtl::MainThread::PendingCount() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    handOff.Stop();
    for (auto& w : waiting) EXPECT_EQ(w.get(), TResult::Stopping);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(ran, 0);
    // Refused at once while stopped, also on the main thread; accepted again after a restart.
    EXPECT_EQ(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }).get(), TResult::Stopping);
    EXPECT_EQ(handOff.Run([&] { ++ran; }), TResult::Stopping);
    handOff.Restart();
    EXPECT_EQ(FromWorker([&] { return handOff.Run([&] { ++ran; }); }), TResult::Done);
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadHandOffTest, TheMainThreadStoppingReleasesTheWaitersToo) {
    struct Restart {
        ~Restart() { rtl::MainThread::Initialize(); }
    } restart;
    TMainThreadHandOff handOff;
    std::atomic<int> ran{0};
    std::vector<std::future<TResult>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }));
    while (rtl::MainThread::PendingCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rtl::MainThread::Stop();
    for (auto& w : waiting) EXPECT_EQ(w.get(), TResult::Stopping);
    EXPECT_EQ(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }).get(), TResult::Stopping);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(handOff.IsStopping());  // the hand-off itself was not stopped

    rtl::MainThread::Initialize();
    EXPECT_EQ(FromWorker([&] { return handOff.Run([&] { ++ran; }); }), TResult::Done);
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadHandOffTest, ABusyMainThreadReleasesWaitersInTimeAndRefusesMoreThanItsLimit) {
    TMainThreadHandOff handOff(TMainThreadHandOff::TLimits{300, 2});
    std::atomic<int> ran{0};
    // The main thread takes nothing: two calls wait, a third is refused at once.
    std::vector<std::future<TResult>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }));
    while (rtl::MainThread::PendingCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }); }).get(), TResult::Busy);
    for (auto& w : waiting) EXPECT_EQ(w.get(), TResult::TimedOut);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(ran, 0);
    // Released calls leave room for new ones, and work that started is waited for.
    EXPECT_EQ(FromWorker([&] {
                  return handOff.Run([&] {
                      std::this_thread::sleep_for(std::chrono::milliseconds(500));
                      ++ran;
                  });
              }),
              TResult::Done);
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadHandOffTest, WorkOfAClientThatHasGoneNeverRuns) {
    TMainThreadHandOff handOff;
    std::atomic<int> ran{0};
    // Noticed by the waiting thread.
    std::atomic<bool> gone{false};
    auto waiting = std::async(std::launch::async, [&] { return handOff.Run([&] { ++ran; }, [&] { return gone.load(); }); });
    while (rtl::MainThread::PendingCount() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gone = true;
    EXPECT_EQ(waiting.get(), TResult::ClientGone);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(ran, 0);
    // Noticed on the main thread just before the work would start.
    std::atomic<int> asked{0};
    auto dropped = std::async(std::launch::async, [&] {
        return handOff.Run([&] { ++ran; }, [&] { return rtl::MainThread::IsMainThread() && ++asked > 0; });
    });
    while (dropped.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) rtl::MainThread::CheckSynchronize(5);
    EXPECT_EQ(dropped.get(), TResult::ClientGone);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ran, 0);
}
