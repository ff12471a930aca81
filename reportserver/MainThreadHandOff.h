#pragma once
// Hands work of the report server's connection threads to the main thread and waits
// for it, like the main thread's Synchronize, but with a way out: once the server is
// stopping, every waiting call is released at once and new ones are refused, so the
// main thread can stop the server while requests still wait for it. The same holds
// when the main thread itself stops taking calls (rtl::MainThread::Stop). A released
// call whose work had not started never runs it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TMainThreadHandOff {
public:
    TMainThreadHandOff();
    ~TMainThreadHandOff();
    TMainThreadHandOff(const TMainThreadHandOff&) = delete;
    TMainThreadHandOff& operator=(const TMainThreadHandOff&) = delete;

    // Runs `fn` on the main thread and waits; at once when called there. False when the
    // hand-off is stopping, or the main thread has stopped, and `fn` did not run. An
    // exception of `fn` is raised here again as std::runtime_error with its message (on
    // the main thread at once: as it is).
    bool Run(const std::function<void()>& fn);
    // Releases every waiting call and refuses new ones until Restart.
    void Stop();
    void Restart();
    bool IsStopping() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
