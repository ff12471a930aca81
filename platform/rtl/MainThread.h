#pragma once
// Calls onto the main thread, as the original's thread class offers them. The
// main thread is the one that called MainThread::Initialize (the application's
// start, or the test main). Queued calls run from the Qt event loop, or when the
// main thread calls CheckSynchronize.

#include <exception>
#include <functional>

namespace rtl {

class MainThread {
public:
    // Marks the calling thread as the main thread.
    static void Initialize();
    static bool IsMainThread();

    // Runs `fn` on the main thread and waits for it; at once when already there.
    // An exception thrown by `fn` is rethrown in the calling thread.
    static void Synchronize(std::function<void()> fn);
    // Runs `fn` on the main thread without waiting; at once when already there.
    static void Queue(std::function<void()> fn);
    // Always runs `fn` in a later turn of the main thread, even when called there.
    static void ForceQueue(std::function<void()> fn);
    // On the main thread: runs the queued calls (waiting up to `timeoutMs` for the
    // first one to arrive). Returns true when at least one call ran.
    static bool CheckSynchronize(int timeoutMs = 0);
    // Number of calls waiting (tests).
    static int PendingCount();
    // Receives exceptions that escape a queued (not synchronized) call. By default
    // they are written to the Qt warning output; the logging unit installs its own.
    static void SetExceptionHandler(std::function<void(const std::exception&)> handler);
};

}  // namespace rtl
