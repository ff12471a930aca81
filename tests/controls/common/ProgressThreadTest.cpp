// A progress thread reports each value on the main thread, in order, waiting for the
// progress method; it frees itself after its work, also when the work fails (logged).

#include "controls/common/ProgressThread.h"

#include "platform/rtl/MainThread.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

// The worker reports 10, 20 and 30, then throws if asked to. Its destructor fulfils a promise,
// which tells the test that the object has freed itself and hands over the last value. After Start
// the test no longer touches the thread pointer, because the object may already be gone.
class Counting : public TProgressThread {
public:
    Counting(TProgressProc proc, int steps, bool fail, std::promise<int>& done)
        : TProgressThread(std::move(proc)), m_steps(steps), m_fail(fail), m_done(done) {}

protected:
    ~Counting() override { m_done.set_value(ProgressValue()); }
    void Execute() override {
        for (int i = 1; i <= m_steps; ++i) ProgressStep(i * 10);
        if (m_fail) throw std::runtime_error("disk full");
    }

private:
    int m_steps;
    bool m_fail;
    // Refers to a local of the test's loop body, which must stay alive until the destructor has
    // run.
    std::promise<int>& m_done;
};

TEST(ProgressThread, ReportsEachValueOnTheMainThreadAndFreesItself) {
    struct Case {
        bool fail;
        bool withMethod;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        testsupport::LogCapture log;
        std::vector<int> seen;
        bool onMain = true;
        std::promise<int> done;
        std::future<int> finished = done.get_future();
        TProgressProc proc;
        if (c.withMethod) {
            proc = [&](int value) {
                onMain = onMain && rtl::MainThread::IsMainThread();
                seen.push_back(value);
            };
        }
        auto* thread = new Counting(proc, 3, c.fail, done);
        thread->Start();
        if (c.withMethod) {
            // One call per reported value: the worker waits in ProgressStep until the main thread
            // has run the method.
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(rtl::MainThread::CheckSynchronize(10000));
        }
        // A thread that never frees itself fails here after ten seconds, where get() alone would
        // block forever.
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // Three steps of 10 give 30, with or without a progress method.
        EXPECT_EQ(finished.get(), 30);
        EXPECT_EQ(seen, c.withMethod ? std::vector<int>({10, 20, 30}) : std::vector<int>());
        EXPECT_TRUE(onMain);
        EXPECT_EQ(log.LinesWith("Progress thread failed: disk full").size(), c.fail ? 1 : 0);
    }
}

}  // namespace
