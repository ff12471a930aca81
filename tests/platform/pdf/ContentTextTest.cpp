// Numbers as the PDF layer writes them into page content: fixed point, at most four
// decimals, no trailing zeros, no exponent, never "-0".

#include "platform/pdf/internal/ContentText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct NumberCase {
    double value;
    const char* text;
};

const NumberCase kNumbers[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {12.0, "12"},
    {100.0, "100"},
    {-0.5, "-0.5"},
    {595.27559, "595.2756"},
    {1234.56789, "1234.5679"},
    {0.00004, "0"},
    {-0.00004, "0"},
    {-3.25, "-3.25"},
    {1e9, "1000000000"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
    {std::numeric_limits<double>::infinity(), "0"},
    {-std::numeric_limits<double>::infinity(), "0"},
};

TEST(ContentNumber, FixedPointWithoutTrailingZeros) {
    for (const NumberCase& c : kNumbers) EXPECT_EQ(pdf::detail::Number(c.value), c.text) << c.value;
}

}  // namespace
