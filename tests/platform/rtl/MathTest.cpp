/*
 * IsWithinTolerance counts both bounds as inside: 9.5 and 10.5 pass for 10 within 0.5.
 */
#include "platform/rtl/Math.h"

#include <gtest/gtest.h>

using rtl::IsWithinTolerance;

TEST(Tolerance, BoundsAreIncluded) {
    EXPECT_TRUE(IsWithinTolerance(9.5, 10, 0.5));
    EXPECT_TRUE(IsWithinTolerance(10.5, 10, 0.5));
    EXPECT_FALSE(IsWithinTolerance(9.49, 10, 0.5));
    EXPECT_FALSE(IsWithinTolerance(10.51, 10, 0.5));
}
