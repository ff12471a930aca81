// The value of an evaluated expression.

#include "engine/expression/ExpressionResult.h"

#include <gtest/gtest.h>

namespace {

// A result nobody has set is the number 0, not null: the evaluator relies on it for
// operators that return before setting a value.
TEST(ExpressionResult, ZeroInitialisedResultIsTheNumberZero) {
    const TResult value{};
    EXPECT_EQ(value.dataType, TResultDatatype::rdtDouble);
    EXPECT_EQ(value.valueDouble, 0.0);
    EXPECT_FALSE(value.valueBoolean);
    EXPECT_TRUE(value.valueString.isEmpty() && value.valueError.isEmpty());
    EXPECT_FALSE(value.isNull);
}

}  // namespace
