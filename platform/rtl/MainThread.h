#pragma once
// Calls onto the main thread, as the original's thread class offers them. The
// main thread is the one that called MainThread::Initialize (the application's
// start, or the test main). Queued calls run from the Qt event loop, or when the
// main thread calls CheckSynchronize.
//
// While the queue is held (the program's start-up, which lets the window repaint
// meanwhile), the event loop runs no queued call: they wait, in order, for the
// release. CheckSynchronize still runs them: code that waits for a worker calls it.
//
// When the main thread stops taking calls (Stop, at the end of the program), no
// worker is left waiting for it: every Synchronize that waits, and every later one,
// fails with EMainThreadStopped, and queued calls are dropped without running.

#include "platform/rtl/Exception.h"

#include <exception>
#include <functional>

namespace rtl {

// A synchronized call raised on the main thread: its message, raised again in the
// waiting thread (the exception object itself stays on the main thread).
RTL_EXCEPTION(EMainThreadCallFailed, Exception)
// The main thread stopped taking calls before the synchronized call ran.
RTL_EXCEPTION(EMainThreadStopped, Exception)

class MainThread {
public:
    // Marks the calling thread as the main thread, which takes calls (again after a
    // Stop).
    static void Initialize();
    static bool IsMainThread();

    // Runs `fn` on the main thread and waits for it; at once when already there (an
    // exception of `fn` then passes as it is). From another thread: an exception of
    // `fn` comes back as EMainThreadCallFailed with its message; when the main thread
    // stops before `fn` ran, or has stopped, EMainThreadStopped, and `fn` never runs.
    static void Synchronize(std::function<void()> fn);
    // Runs `fn` on the main thread without waiting; at once when already there.
    // From another thread: dropped once the main thread has stopped.
    static void Queue(std::function<void()> fn);
    // Always runs `fn` in a later turn of the main thread, even when called there.
    // Dropped once the main thread has stopped.
    static void ForceQueue(std::function<void()> fn);
    // On the main thread: runs the queued calls (waiting up to `timeoutMs` for the
    // first one to arrive). Returns true when at least one call ran.
    static bool CheckSynchronize(int timeoutMs = 0);
    // Number of calls waiting (tests).
    static int PendingCount();
    // Keeps the event loop from running queued calls until the matching Release
    // (holds nest); the release lets it run those that wait. Main thread only.
    static void Hold();
    static void Release();
    static bool IsHeld();
    // Long work on the main thread calls it as it goes (each step of a statement of
    // the store, each object of a graph walk, each report of the start-up's
    // progress). While the queue is held (the program's start-up, the windows busy
    // meanwhile), it lets the event loop turn once every kBreatheMs of the process
    // clock, so the windows repaint; what the holders hold stays held then. Otherwise,
    // and on other threads, it does nothing.
    static void Breathe();
    static constexpr int kBreatheMs = 50;
    // The main thread stops taking calls, from any thread: the calls waiting are
    // dropped (their functions freed here, unrun), their Synchronize callers released
    // with EMainThreadStopped; a call running on the main thread finishes. Later
    // calls from other threads are refused until Initialize.
    static void Stop();
    static bool IsStopped();
    // Receives exceptions that escape a queued (not synchronized) call. By default
    // they are written to the Qt warning output; the logging unit installs its own.
    static void SetExceptionHandler(std::function<void(const std::exception&)> handler);
};

}  // namespace rtl
