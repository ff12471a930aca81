#pragma once
// The exit status of a test program: ctest shows a program as skipped only by this
// status (SKIP_RETURN_CODE), never by what it prints, so a run where one test failed
// and another was skipped is a failure.

#include <gtest/gtest.h>

namespace testsupport {

// A program whose every test was skipped (or that could not run them at all, such as
// a run on an X display that could not start) ends with this status.
inline constexpr int kSkippedRunStatus = 77;

// What the program returns after RUN_ALL_TESTS gave `failed`.
inline int RunStatus(int failed) {
    if (failed != 0) return failed;
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (run.successful_test_count() == 0 && run.skipped_test_count() > 0) return kSkippedRunStatus;
    return 0;
}

}  // namespace testsupport
