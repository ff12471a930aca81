#pragma once
// Hands work of the report server's connection threads to the main thread and waits
// for it, like the main thread's Synchronize, but with ways out, so that a slow or
// stopping main thread never holds the connection threads: once the hand-off is
// stopping, every waiting call is released at once and new ones are refused (the same
// when the main thread itself stops taking calls, rtl::MainThread::Stop); a call
// that the main thread has not taken within the time-out is released; a call whose
// client has gone is released, and dropped on the main thread if it gets there first;
// and only a few calls wait at once, further ones are refused at once. A released call
// whose work had not started never runs it; work that has started is waited for.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TMainThreadHandOff {
public:
    struct TLimits {
        int timeoutMs = 0;  // the longest wait for the main thread to take a call; 0: no limit
        int maxCalls = 0;   // calls waiting for or running on the main thread at once; 0: any number
    };
    enum class TResult {
        Done,        // `fn` ran
        Stopping,    // the hand-off is stopping, or the main thread stopped taking calls
        Busy,        // maxCalls calls wait already
        TimedOut,    // the main thread did not take it in time
        ClientGone,  // the caller's client went away before `fn` started
    };

    TMainThreadHandOff();
    explicit TMainThreadHandOff(const TLimits& limits);
    ~TMainThreadHandOff();
    TMainThreadHandOff(const TMainThreadHandOff&) = delete;
    TMainThreadHandOff& operator=(const TMainThreadHandOff&) = delete;

    // Runs `fn` on the main thread and waits; at once when called there (limits aside).
    // `clientGone`, when given, is asked while the call waits and on the main thread just
    // before `fn` would start; true drops the call. An exception of `fn` is raised here
    // again as std::runtime_error with its message (on the main thread at once: as it is).
    TResult Run(const std::function<void()>& fn, const std::function<bool()>& clientGone = {});
    // Releases every waiting call and refuses new ones until Restart.
    void Stop();
    void Restart();
    bool IsStopping() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    TLimits m_limits;
};
