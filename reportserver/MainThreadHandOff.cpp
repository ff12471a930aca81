#include "reportserver/MainThreadHandOff.h"

#include "platform/rtl/MainThread.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

struct TMainThreadHandOff::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int calls = 0;  // calls waiting for or running on the main thread
};

namespace {

// One handed-off call, shared by the waiting thread and the queued work.
struct Call {
    bool started = false;
    bool done = false;
    bool abandoned = false;    // the waiting thread has left: the work must not run
    bool clientGone = false;   // the main thread found the client gone and dropped it
    bool dropped = false;      // the main thread stopped and freed the work unrun
    bool failed = false;
    std::string error;  // the message of the exception `fn` raised
};

// While a call waits, its client is asked this often whether it is still there.
constexpr auto kClientCheckInterval = std::chrono::milliseconds(50);

}  // namespace

TMainThreadHandOff::TMainThreadHandOff() : TMainThreadHandOff(TLimits{}) {}

TMainThreadHandOff::TMainThreadHandOff(const TLimits& limits)
    : m_state(std::make_shared<State>()), m_limits(limits) {}

TMainThreadHandOff::~TMainThreadHandOff() { Stop(); }

TMainThreadHandOff::TResult TMainThreadHandOff::Run(const std::function<void()>& fn,
                                                    const std::function<bool()>& clientGone) {
    if (rtl::MainThread::IsMainThread()) {
        if (IsStopping()) return TResult::Stopping;
        fn();
        return TResult::Done;
    }
    std::shared_ptr<State> state = m_state;
    {
        std::lock_guard lock(state->mutex);
        if (state->stopping) return TResult::Stopping;
        if (m_limits.maxCalls > 0 && state->calls >= m_limits.maxCalls) return TResult::Busy;
        ++state->calls;
    }
    struct CallCount {
        State& state;
        ~CallCount() {
            std::lock_guard lock(state.mutex);
            --state.calls;
        }
    } count{*state};

    auto call = std::make_shared<Call>();
    // The queued work holds its own copy of `fn`: an abandoned call may run after the
    // waiting thread is gone, and then does nothing. `clientGone` is only asked while
    // the waiting thread still waits (under the lock, before it may leave). The notice is
    // held by the queued work only: when the main thread frees the work unrun (it stopped
    // taking calls), the waiting thread is released.
    std::shared_ptr<void> notice(nullptr, [state, call](void*) {
        {
            std::lock_guard lock(state->mutex);
            if (call->started) return;
            call->dropped = true;
        }
        state->changed.notify_all();
    });
    rtl::MainThread::Queue([state, call, fn, clientGone, notice = std::move(notice)] {
        {
            std::lock_guard lock(state->mutex);
            if (call->abandoned) return;
            if (clientGone && clientGone()) {
                call->clientGone = true;
                state->changed.notify_all();
                return;
            }
            call->started = true;
        }
        // Only the message crosses back: the exception object itself stays on this thread.
        bool failed = false;
        std::string error;
        try {
            fn();
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
        } catch (...) {
            failed = true;
            error = "unknown exception";
        }
        {
            std::lock_guard lock(state->mutex);
            call->failed = failed;
            call->error = std::move(error);
            call->done = true;
        }
        state->changed.notify_all();
    });

    using Clock = std::chrono::steady_clock;
    const bool timed = m_limits.timeoutMs > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_limits.timeoutMs);
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (call->done) break;
        if (!call->started) {
            TResult released = TResult::Done;
            if (call->clientGone)
                released = TResult::ClientGone;
            else if (state->stopping || call->dropped)
                released = TResult::Stopping;
            else if (timed && Clock::now() >= deadline)
                released = TResult::TimedOut;
            else if (clientGone && clientGone())
                released = TResult::ClientGone;
            if (released != TResult::Done) {
                call->abandoned = true;
                return released;
            }
        }
        // Started work is waited for to its end; a waiting call wakes to look again.
        Clock::time_point wake = Clock::time_point::max();
        if (!call->started) {
            if (timed) wake = deadline;
            if (clientGone) wake = std::min(wake, Clock::now() + kClientCheckInterval);
        }
        if (wake == Clock::time_point::max())
            state->changed.wait(lock);
        else
            state->changed.wait_until(lock, wake);
    }
    if (call->failed) throw std::runtime_error(call->error);
    return TResult::Done;
}

void TMainThreadHandOff::Stop() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
}

void TMainThreadHandOff::Restart() {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = false;
}

bool TMainThreadHandOff::IsStopping() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->stopping;
}
