// Number texts written into a buffer: the general 15-digit form against the run-time
// library's own text, and the JSON number rule of the writers.

#include "platform/json/JsonNumberText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/json/support/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

QString General(double value) {
    char text[json::NumberTextCapacity];
    return QString::fromLatin1(text, qsizetype(json::GeneralNumberText(value, text)));
}

QString Rule(double value) {
    char text[json::NumberTextCapacity];
    return QString::fromLatin1(text, qsizetype(json::NumberText(value, text)));
}

QString Library(double value) { return rtl::FloatToStrGeneral(value, 15, rtl::InvariantFormatSettings()); }

// The number rule as the node factory stated it on top of the library's text: the
// text when it has a point or an exponent, else the value truncated to an integer.
QString RuleByLibrary(double value) {
    const QString text = Library(value);
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('E'))) return text;
    return QString::number(qint64(std::trunc(value)));
}

}  // namespace

TEST(JsonNumberText, TheGeneralFormIsTheLibrarysText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-7.25, "-7.25"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.3"},
        {1234.5678, "1234.5678"},
        {1234567.891, "1234567.891"},
        {3000000000.0, "3000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e15, "1.5E15"},
        {1.23456789012345678e17, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00005, "5E-5"},
        {0.000012, "1.2E-5"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {0.9999999999999999, "1"},
        {9.9999999999999995e-5, "0.0001"},
        {2.0 / 3.0, "0.666666666666667"},
        {1.0000000000000051, "1.00000000000001"},  // a sixteenth digit 5 that is no tie
        {0.125, "0.125"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(General(c.value), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(General(c.value), Library(c.value)) << c.text;
    }
}

// Random values of every magnitude, short decimals and exact ties at the fifteenth
// digit: the same text as the library's, character for character.
TEST(JsonNumberText, RandomValuesGiveTheLibrarysTextAndRule) {
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int64_t> mantissa(1, 999999999999999999);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        double values[4];
        uint64_t pattern = bits(random);
        std::memcpy(&values[0], &pattern, sizeof pattern);
        values[1] = double(mantissa(random)) * std::pow(10.0, exponent(random));
        values[2] = double(mantissa(random) % 100000) / 8.0 + 1e14;  // halves and eighths near 1E15
        values[3] = double(mantissa(random) % 100000000000000) / 4.0;  // quarters: ties at the fifteenth digit
        for (double value : values) {
            if (!std::isfinite(value)) continue;
            ASSERT_EQ(General(value), Library(value)) << value;
            ASSERT_EQ(Rule(value), RuleByLibrary(value)) << value;
            ++compared;
        }
    }
    EXPECT_GT(compared, 50000);
}

TEST(JsonNumberText, TheRuleWritesWholeValuesAsIntegersAndRefusesNonFiniteOnes) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {42, "42"},
        {-3, "-3"},
        {2.5, "2.5"},
        {1e15, "1E15"},
        {5e-6, "5E-6"},
        {123456789012345.0, "123456789012345"},
        // Rounded to fifteen digits without a point: the integer part, as before.
        {0.9999999999999999, "0"},
        {-0.9999999999999999, "0"},
        {123456789012344.99, "123456789012344"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rule(c.value), QString::fromLatin1(c.text)) << c.text;
    char text[json::NumberTextCapacity];
    for (double bad : {NaN, Inf, -Inf}) EXPECT_THROW(json::NumberText(bad, text), rtl::EInvalidOp);
}
