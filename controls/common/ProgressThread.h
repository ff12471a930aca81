#pragma once
// The base of threads that report their progress on the main thread: a derived
// class does its work in Execute and calls ProgressStep with each value, which
// hands the value to the progress method on the main thread and waits until it has
// run. The thread frees itself when Execute has returned; an exception escaping
// Execute is logged.

#include "platform/rtl/Object.h"

#include <atomic>
#include <functional>

using TProgressProc = std::function<void(int value)>;

class TProgressThread : public rtl::TObject {
public:
    // The thread waits for Start (a thread cannot run a derived class's work before
    // the derived class is made).
    explicit TProgressThread(TProgressProc progressProc);
    TProgressThread(const TProgressThread&) = delete;
    TProgressThread& operator=(const TProgressThread&) = delete;

    // Runs Execute on a thread of its own; the object is gone once it has returned.
    void Start();
    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }
    // The value last reported.
    int ProgressValue() const { return FProgressValue.load(); }

protected:
    ~TProgressThread() override;
    virtual void Execute() = 0;
    // Stores the value and runs the progress method with it on the main thread
    // (when one is set), waiting for it.
    virtual void ProgressStep(int value);

private:
    void Run();

    TProgressProc FProgressProc;
    std::atomic<int> FProgressValue{0};
    std::atomic<bool> FTerminated{false};
    bool FStarted = false;
};
