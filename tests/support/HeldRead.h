#pragma once
// A read of a stored object (a save, an upload's writer) held at a seam with a value
// in hand while a helper thread replaces that value, as the screens edit beside the
// synchronisation. Header-only: for the tests of the libraries that read this way.

#include "platform/meta/ChangeReport.h"
#include "platform/rtl/TestSeam.h"
#include "tests/support/BoundedWait.h"

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace testsupport {

// A text of `length` characters of `fill` that ends in `last`: the long texts such a
// test replaces differ in their last character only.
inline QString TextEndingIn(int length, QChar fill, QChar last) {
    QString text(length, fill);
    text[text.size() - 1] = last;
    return text;
}

// Runs `read` on a thread of its own until it waits at `seam` for `subject`, then
// `replace` on a helper thread, which writes `written`. The read is not waited for
// while the helper waits for it (a write of an object waits for a read of it): only
// until the helper has replaced the value or waits at the change wait seam; then the
// read goes on and ends, and the helper after it. What `read` raises is raised here.
// False when the read never came to the seam.
inline bool ReadHeldWhileReplaced(rtl::TTestSeam& seam, const void* subject, const meta::TChangeTracked* written,
                                  const std::function<void()>& read, const std::function<void()>& replace) {
    std::exception_ptr error;
    std::atomic<bool> replaced{false};
    TestThread helper;
    bool arrived = false;
    {
        rtl::TSeamHold hold(seam, subject);
        TestThread reader("the held read", [&] {
            try {
                read();
            } catch (...) {
                error = std::current_exception();
            }
        });
        arrived = hold.WaitForArrival();
        if (arrived) {
            rtl::TSeamHold waiting(meta::ChangeWaitSeam, written);
            helper = TestThread("the replacing helper", [&] {
                replace();
                replaced = true;
            });
            EXPECT_TRUE(HoldsWithin([&] { return replaced || waiting.WaitForArrival(10); },
                                    "the helper to replace the value or wait for the read"));
        }
        hold.Release();
        reader.Join();
    }
    helper.Join();
    if (error) std::rethrow_exception(error);
    return arrived;
}

}  // namespace testsupport
