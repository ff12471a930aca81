#pragma once
// Waits of a test that end: a thread whose end, and a future whose value, is waited for
// with a generous bound (a safety net, never what the test measures). A wait that runs
// out fails the test saying what it waited for, instead of holding the test program up.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

// The bound of a wait for another thread.
inline constexpr std::chrono::seconds kWaitBound{60};

// Whether the future has its value (or exception) within `bound`; the failure names
// `what` was waited for.
template <class T>
::testing::AssertionResult ReadyWithin(const std::future<T>& future, const std::string& what,
                                       std::chrono::milliseconds bound = kWaitBound) {
    if (future.wait_for(bound) == std::future_status::ready) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << bound.count() / 1000 << " s for " << what << ", in vain";
}
template <class T>
::testing::AssertionResult ReadyWithin(const std::shared_future<T>& future, const std::string& what,
                                       std::chrono::milliseconds bound = kWaitBound) {
    if (future.wait_for(bound) == std::future_status::ready) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << bound.count() / 1000 << " s for " << what << ", in vain";
}

// Whether `done` comes to hold within `bound`, asked over and over (the thread yields in
// between; no event loop runs); the failure names `what` was waited for.
inline ::testing::AssertionResult HoldsWithin(const std::function<bool()>& done, const std::string& what,
                                              std::chrono::milliseconds bound = kWaitBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return ::testing::AssertionFailure() << "waited " << bound.count() / 1000 << " s for " << what << ", in vain";
        std::this_thread::yield();
    }
    return ::testing::AssertionSuccess();
}

// A thread of a test, named by what it does. Its end is waited for within a bound
// (Join, and the destructor when the test did not join it): a thread that has not
// ended by then fails the test, saying which; `unstick`, when given, is run to free it
// (a peer hangs up, a held request is let go) and it is waited for once more. A thread
// that still runs after that would go on over the test's objects: the test program
// ends at once with the failure on its error output.
class TestThread {
public:
    TestThread() = default;
    template <class F>
    TestThread(std::string what, F&& body) : m_what(std::move(what)), m_state(std::make_shared<State>()) {
        m_thread = std::thread([state = m_state, body = std::forward<F>(body)]() mutable {
            // The end is told however the body ends.
            struct Tell {
                State& state;
                ~Tell() {
                    std::lock_guard lock(state.mutex);
                    state.ended = true;
                    state.changed.notify_all();
                }
            } tell{*state};
            body();
        });
    }
    TestThread(TestThread&&) = default;
    TestThread& operator=(TestThread&& other) {
        if (this != &other) {
            Join();
            m_what = std::move(other.m_what);
            m_state = std::move(other.m_state);
            m_thread = std::move(other.m_thread);
        }
        return *this;
    }
    ~TestThread() { Join(); }

    bool Joinable() const { return m_thread.joinable(); }
    // Whether the thread has ended (it may not be joined yet).
    bool Ended() const {
        if (!m_state) return true;
        std::lock_guard lock(m_state->mutex);
        return m_state->ended;
    }
    // Waits up to `bound` for the thread to end and joins it; false (the test failed)
    // when it did not end in time, also when `unstick` then freed it.
    bool Join(const std::function<void()>& unstick = {}, std::chrono::milliseconds bound = kWaitBound) {
        if (!m_thread.joinable()) return true;
        bool inTime = EndsWithin(bound);
        if (!inTime) {
            ADD_FAILURE() << "waited " << bound.count() / 1000 << " s for " << m_what << " to end, in vain";
            if (unstick) unstick();
            if (!EndsWithin(bound)) {
                std::fprintf(stderr, "%s did not end, even after it was let go: the test program ends here\n",
                             m_what.c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
        m_thread.join();
        return inTime;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    };
    bool EndsWithin(std::chrono::milliseconds bound) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, bound, [&] { return m_state->ended; });
    }

    std::string m_what;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace testsupport
