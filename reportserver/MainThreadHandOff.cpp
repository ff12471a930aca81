#include "reportserver/MainThreadHandOff.h"

#include "platform/rtl/MainThread.h"

#include <exception>
#include <stdexcept>
#include <string>

struct TMainThreadHandOff::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
};

namespace {

// One handed-off call, shared by the waiting thread and the queued work.
struct Call {
    bool started = false;
    bool done = false;
    bool abandoned = false;
    bool dropped = false;  // the main thread stopped and freed the work unrun
    bool failed = false;
    std::string error;  // the message of the exception `fn` raised
};

}  // namespace

TMainThreadHandOff::TMainThreadHandOff() : m_state(std::make_shared<State>()) {}

TMainThreadHandOff::~TMainThreadHandOff() { Stop(); }

bool TMainThreadHandOff::Run(const std::function<void()>& fn) {
    if (rtl::MainThread::IsMainThread()) {
        if (IsStopping()) return false;
        fn();
        return true;
    }
    std::shared_ptr<State> state = m_state;
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(state->mutex);
        if (state->stopping) return false;
    }
    // The queued work holds its own copy of `fn`: an abandoned call may run after the
    // waiting thread is gone, and then does nothing. The notice is held by the queued
    // work only: when the main thread frees the work unrun (it stopped taking calls),
    // the waiting thread is released.
    std::shared_ptr<void> notice(nullptr, [state, call](void*) {
        {
            std::lock_guard lock(state->mutex);
            if (call->started) return;
            call->dropped = true;
        }
        state->changed.notify_all();
    });
    rtl::MainThread::Queue([state, call, fn, notice = std::move(notice)] {
        {
            std::lock_guard lock(state->mutex);
            if (call->abandoned) return;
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
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock,
                        [&] { return call->done || call->dropped || (state->stopping && !call->started); });
    if (!call->done) {
        call->abandoned = true;
        return false;
    }
    if (call->failed) throw std::runtime_error(call->error);
    return true;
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
