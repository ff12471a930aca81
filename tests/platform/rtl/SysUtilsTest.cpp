/*
 * Pins down the exact text that the rtl conversions write and accept for floats, currency,
 * integers and booleans, and for the pattern-driven FormatFloat and the placeholder-driven Format.
 * Most tests walk a table of cases, name the current one with SCOPED_TRACE, so that a failure
 * tells which row broke, and compare the whole string. One float test uses no fixed answers: it
 * builds the expected digits itself from the exact decimal expansion and checks thousands of
 * seeded random values against them. The rejection tests for floats and 32-bit integers check
 * three forms together: the Try form returns false and leaves its output alone, the Def form
 * returns the fallback, and the plain form raises EConvertError with a fixed message.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cfloat>
#include <cstring>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both separators are swapped together: with only the decimal one changed, a grouped number could
// show a comma in both roles. 1234567.891 under "#,##0.00" comes out as 1.234.567,89.
TFormatSettings CommaDecimal() {
    TFormatSettings fs = TFormatSettings::Pinned();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    return fs;
}

}  // namespace

// ---- general float text ------------------------------------------------------------

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // The choice between plain and exponent form is made after rounding to 15 digits:
    // 999999999999999.9 rounds up to a sixteen-digit integer part and so becomes 1E15, while
    // 123456789012345 still fits. On the small side 0.0001 stays plain and 0.00001 turns into
    // 1E-5. Trailing zeros are dropped, which is why DBL_MIN shows only 14 digits, and negative
    // zero loses its sign.
    const Case cases[] = {
        {1e15, "1E15"},
        {0.000005, "5E-6"},
        {5.0, "5"},
        {0.1 + 0.2, "0.3"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-0.5, "-0.5"},
        {100000000000000.0, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {0.0, "0"},
        {-0.0, "0"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {0.15, "0.15"},
        {2.675, "2.675"},
        {4.35, "4.35"},
        {1e-7, "1E-7"},
        {1.5e300, "1.5E300"},
        {-1.5e-300, "-1.5E-300"},
        {DBL_MAX, "1.79769313486232E308"},
        {DBL_MIN, "2.2250738585072E-308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {12345.678, "12345.678"},
        {999999999999999.9, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {-123.456, "-123.456"},
        {1.0 / 1024, "0.0009765625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(FloatToStr(c.value)), c.text);
    }
}

TEST(FloatToStr, RoundsHalfAwayFromZeroOnTheExactValue) {
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // Precision counts significant digits, not decimals, and also sets the limit for plain form.
    // At precision 2, 9.96 carries to 10 and its two integer digits still fit. At precision 5,
    // 99999.5 carries to 100000, which needs six, so it becomes 1E5. 2.675 is stored slightly
    // below its written value, hence 2.67.
    const Case cases[] = {
        // Exact ties (the binary value is exactly halfway): away from zero, not to even.
        {100000000000000.5, 15, "100000000000001"},
        {100000000000002.5, 15, "100000000000003"},
        {-100000000000002.5, 15, "-100000000000003"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 1, "3"},
        {0.25, 1, "0.3"},
        {25.0, 1, "3E1"},
        // Not ties: the exact binary value decides, however the 17-digit form looks.
        {5.808558537447885, 15, "5.80855853744788"},
        {16.78896105254805, 15, "16.788961052548"},
        {0.15, 1, "0.1"},
        {2.675, 3, "2.67"},
        {1.005, 3, "1"},
        {0.35, 1, "0.3"},
        {9.95, 2, "9.9"},
        {9.96, 2, "10"},
        {99999.5, 5, "1E5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(FloatToStrGeneral(c.value, c.precision)), c.text);
    }
}

namespace {

// Significant digits and exponent (value = 0.d1d2... x 10^exp) of a positive value.
struct Digits {
    std::string digits;
    // Position of the decimal point counted from the front of the digits: 123.45 is "12345" with
    // exp 3, and 0.001 is "1" with exp -2.
    int exp = 0;
    // Compares the two fields as they stand, so both sides must have gone through Normalize;
    // otherwise "15" and "150" with the same exp would differ although they mean the same value.
    bool operator==(const Digits&) const = default;
};

// Brings equal values to one form. A leading zero moves the point, so exp drops with each one
// removed: "0001" with exp 1, read from "0.001", ends as "1" with exp -2. Trailing zeros carry no
// value in the 0.d1d2 form and go without touching exp.
void Normalize(Digits& d) {
    while (!d.digits.empty() && d.digits.front() == '0') {
        d.digits.erase(0, 1);
        --d.exp;
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // For zero the first loop has lowered exp once per digit removed, so it is reset to let zeros
    // of different lengths compare equal.
    if (d.digits.empty()) d.exp = 0;
}

// The oracle: the exact decimal expansion (a double has at most 767 significant
// digits), rounded half away from zero by hand.
Digits ExactRounded(double a, int precision) {
    // Room for the longest result: 802 characters of mantissa with its point and up to five for
    // the exponent. The buffer is shared by every call, so the function must not run on two
    // threads at once.
    static char buf[1200];
    // 800 digits after the point are more than a double can need, so to_chars never has to round
    // and the digits that follow are the exact value.
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 800);
    const std::string text(buf, r.ptr);
    Digits d;
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    // to_chars puts one digit before the point, while Digits puts none there, hence the extra 1:
    // 123.45 is written as 1.2345e+02 and gets exp 3.
    d.exp = std::stoi(text.substr(e + 1)) + 1;
    // The first dropped digit alone settles the rounding, because the expansion is exact: 5 or
    // more means at least half, and a tie goes up in magnitude. The precision must stay below the
    // 801 digits produced.
    const bool up = d.digits[static_cast<size_t>(precision)] >= '5';
    d.digits.resize(static_cast<size_t>(precision));
    if (up) {
        // Carries the increment leftwards through nines. For 9.96 at precision 2 the kept "99"
        // turns into "00" and i reaches -1, so a 1 goes in front and exp rises from 1 to 2;
        // Normalize then trims "100" to "1", which stands for 10. The index is signed so that it
        // can pass below zero.
        int i = precision - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(0, "1");
            ++d.exp;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    Normalize(d);
    return d;
}

// Reads general-form text ("123.45", "0.001", "1.5E-7") back into digits.
Digits Parse(const std::string& text) {
    // Expects a positive finite number with a point as separator; a minus sign would be taken for
    // a digit.
    Digits d;
    // Without an exponent the search gives npos, and substr then takes the whole text as mantissa.
    const size_t e = text.find('E');
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    for (char c : mantissa)
        if (c != '.') d.digits += c;
    // With no point, every mantissa digit belongs to the integer part. For "1.5E-7" the point sits
    // at 1, and adding -7 gives exp -6, that is 0.15 x 10^-6.
    d.exp = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (e != std::string::npos) d.exp += std::stoi(text.substr(e + 1));
    Normalize(d);
    return d;
}

}  // namespace

TEST(FloatToStr, AgreesWithTheExactExpansionOnRandomValuesAndTies) {
    // The fixed seed makes each run try the same values, so a failure can be repeated.
    QRandomGenerator rng(20240305);
    for (int n = 0; n < 6000; ++n) {
        double a = 0;
        switch (n % 3) {
        case 0:  // any bit pattern of a positive finite double
            do {
                // The mask clears the sign bit, as neither ExactRounded nor Parse handles a sign.
                // The loop draws again on infinity, NaN and zero; subnormal values stay in.
                const quint64 bits = rng.generate64() & 0x7FFFFFFFFFFFFFFFULL;
                std::memcpy(&a, &bits, sizeof a);
            } while (!std::isfinite(a) || a == 0.0);
            break;
        case 1:  // odd multiples of a power of two: exact decimal ties at some precision
            // The shift leaves 40 random bits, so the odd number has at most 41 and converts to
            // double exactly. An odd multiple of 2^-k has exactly k decimals and ends in 5, so
            // cutting just that last digit is a tie: 5 x 2^-1 is 2.5, a tie at precision 1. The
            // upper bound is excluded, so k runs from 1 to 59.
            a = std::ldexp(double(2 * (rng.generate64() >> 24) + 1), -int(rng.bounded(1, 60)));
            break;
        default:  // short decimal texts, the kind people type
            // Up to eight digits with the point moved by 0 to 11 places. Most such values have no
            // exact binary form, so the stored value and not the typed text must decide the
            // rounding.
            a = double(rng.bounded(1, 100000000)) / std::pow(10.0, rng.bounded(0, 12));
        }
        // Stops at 16 because the oracle rounds the exact expansion, and that is not the rule for
        // higher precisions: 0.1 at 19 digits is expected to stay "0.1".
        for (int p = 1; p <= 16; ++p) {
            const Digits expected = ExactRounded(a, p);
            const Digits actual = Parse(S(FloatToStrGeneral(a, p)));
            // Compares digits and exponent rather than text, so the choice between plain and
            // exponent form is not tested here but by the fixed tables.
            if (!(actual == expected)) {
                // The hexadecimal form identifies the double exactly, where to_string shows only
                // six decimals and prints a tiny value as zero. The test ends at the first
                // mismatch to keep the log short.
                ADD_FAILURE() << "value " << std::to_string(a) << " (" << std::hexfloat << a << std::defaultfloat
                              << ") precision " << p << ": got " << S(FloatToStrGeneral(a, p)) << ", want digits "
                              << expected.digits << " exp " << expected.exp;
                return;
            }
        }
    }
}

TEST(FloatToStr, HighPrecisionShowsNoBinaryNoise) {
    // Exact rounding to 19 digits would give 0.1000000000000000056. By contrast, 0.1 + 0.2 is a
    // different double from 0.3, so its seventeenth digit is real information and must show.
    EXPECT_EQ(S(FloatToStrGeneral(0.1, 19)), "0.1");
    EXPECT_EQ(S(FloatToStrGeneral(0.1 + 0.2, 17)), "0.30000000000000004");
    EXPECT_EQ(S(FloatToStrGeneral(1e18, 19)), "1000000000000000000");
    EXPECT_EQ(S(FloatToStrGeneral(1e20, 19)), "1E20");
}

TEST(FloatToStr, UsesTheSettingsDecimalSeparator) {
    EXPECT_EQ(S(FloatToStrGeneral(1.5, 15, CommaDecimal())), "1,5");
    EXPECT_EQ(S(FloatToStrGeneral(1.5e-10, 15, CommaDecimal())), "1,5E-10");
    // The next call passes no settings, so its comma can come only from those the scope object has
    // put in force; the object has to be alive at that point.
    FormatSettingsScope scope(CommaDecimal());
    EXPECT_EQ(S(FloatToStr(0.25)), "0,25");
}

TEST(CurrToStr, ExactFourDecimalDigits) {
    struct Case {
        // Currency amount times 10000, so 15000 stands for 1.5. The two extremes have 19 digits,
        // more than a double can hold, so a conversion by way of double would fail here. INT64_MIN
        // also has no positive counterpart in 64 bits.
        int64_t scaled;
        const char* text;
    };
    const Case cases[] = {
        {15000, "1.5"},
        {0, "0"},
        {1, "0.0001"},
        {-1, "-0.0001"},
        {123456789, "12345.6789"},
        {10000000, "1000"},
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(CurrToStr(Currency::FromScaled(c.scaled))), c.text);
    }
}

// ---- FormatFloat ---------------------------------------------------------------------

TEST(FormatFloat, Patterns) {
    struct Case {
        // In a pattern, 0 forces a digit and # shows one only where the number has it: 0.5 under
        // "#.##" gives ".5", and zero under "#" gives nothing. A comma asks for thousands groups.
        // Quoted text is copied as it is, so the semicolon inside "neg;" does not start a new
        // section.
        const char* pattern;
        double value;
        const char* text;
    };
    // Sections stand for positive, negative and zero, and the choice follows the rounded value:
    // 0.001 under two decimals is 0.00 and takes the third section. A negative section prints the
    // magnitude without a minus, as in (1.50), but an empty one falls back to the first section
    // with the minus. At most 15 significant digits come through, the rest being filled with
    // zeros, as the 18-digit row shows. NaN and infinity bypass the pattern.
    const Case cases[] = {
        {"0.00", 1234.5, "1234.50"},
        {"0.00", 0.0, "0.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0", 0.4, "0"},
        {"0.0000", 1.5, "1.5000"},
        {"000", 5, "005"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 12.3, "12.30"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 999999.999, "1,000,000.00"},
        {"#,##0", -1234567.0, "-1,234,567"},
        {"#,##0", 123.0, "123"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2.0, "2"},
        {"0.##", 1.005, "1"},
        {"0.0#", 1.0, "1.0"},
        {"#.##", 0.5, ".5"},
        {"#", 0.0, ""},
        // Rounding half away from zero on the exact binary value.
        {"0.00", 2.675, "2.67"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.0", 0.05, "0.1"},
        {"0.0", 0.25, "0.3"},
        {"0.0", 0.35, "0.3"},
        // Negative values that round to zero lose their sign.
        {"0.00", -0.001, "0.00"},
        {"0", -0.4, "0"},
        // Sections.
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00)", 1.5, "1.50"},
        {"0.00;(0.00);zero", 0.0, "zero"},
        {"0.00;(0.00);zero", -0.001, "zero"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;;zero", -1.5, "-1.50"},
        {"0.00;\"neg;\"0.00", -2.0, "neg;2.00"},
        // Scientific.
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 1234.5, "1.23E03"},
        {"0.00E-00", 0.000123, "1.23E-04"},
        {"0.00E+00", 0.0, "0.00E+00"},
        {"0.###E+0", 1500.0, "1.5E+3"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0.00e+00", 1234.5, "1.23e+03"},
        // Literals.
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"$#,##0.00", -5.0, "-$5.00"},
        {"0 'units'", 5.0, "5 units"},
        {"\"Total: \"0.0", 2.25, "Total: 2.3"},
        // Large and tiny values.
        {"0.00", 1e20, "100000000000000000000.00"},
        {"0.00", 1e-10, "0.00"},
        {"0", 123456789012345678.0, "123456789012346000"},
        // Empty pattern and special values: the general form.
        {"", 1.5, "1.5"},
        {"0.00", kNaN, "NAN"},
        {"0.00", -kInf, "-INF"},
    };
    for (const Case& c : cases) {
        // Patterns repeat across rows, so the trace adds the expected text to tell them apart.
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(S(FormatFloat(QString::fromUtf8(c.pattern), c.value)), c.text);
    }
}

TEST(FormatFloat, UsesTheSettingsSeparators) {
    // The pattern is written with comma and point whatever the settings say; only the output takes
    // their separators.
    EXPECT_EQ(S(FormatFloat(u"#,##0.00"_s, 1234567.891, CommaDecimal())), "1.234.567,89");
}

// ---- number parsing --------------------------------------------------------------------

TEST(StrToFloat, AcceptsStrictDecimalText) {
    struct Case {
        const char* text;
        double value;
    };
    // Spaces on both sides are accepted, and so is a bare point before or after the digits. A
    // value too small for a double becomes 0, whereas one too large is refused in the rejection
    // test.
    const Case cases[] = {
        {"1.5", 1.5},          {" 1.5 ", 1.5},   {"-1.5", -1.5},  {"+1.5", 1.5},
        {"1e3", 1000.0},       {"1E-3", 0.001},  {"2.5e+2", 250}, {".5", 0.5},
        {"5.", 5.0},           {"0", 0.0},       {"007", 7.0},    {"1e-400", 0.0},
        {"0.1", 0.1},          {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1.7976931348623157e308", DBL_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value no row expects, so an output left unset cannot pass.
        double v = -99;
        ASSERT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), v));
        // Exact equality on purpose: the parser must deliver the very double the compiler gives
        // for the literal, up to DBL_MAX.
        EXPECT_EQ(v, c.value);
    }
    // Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(StrToFloat(u"-0"_s)));
}

TEST(StrToFloat, RejectsEverythingElse) {
    // Only spaces are trimmed, so a leading tab is refused, as are the words for infinity and NaN,
    // hexadecimal, digit separators and a digit from outside ASCII.
    const char* cases[] = {"1,5", "1.2.3", "",    " ",    "abc",  "1e",   "1e+",  "inf",  "nan",  "NaN",
                           "0x10", "1 5",  "--1", "+",    ".",    "1e400", "-1e400", "e5", "1.5x", "\t1.5",
                           "1_000", "١"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), v));
        EXPECT_EQ(v, 42);
        EXPECT_EQ(StrToFloatDef(QString::fromUtf8(text), -7.5), -7.5);
        // The message quotes the input untrimmed, so a single space appears between the quotes.
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { StrToFloat(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid floating point value");
    }
}

TEST(StrToFloat, UsesTheSettingsDecimalSeparator) {
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(u"1,5"_s, v, CommaDecimal()));
    EXPECT_EQ(v, 1.5);
    // The comma replaces the point rather than joining it, so the usual form is refused under
    // these settings.
    EXPECT_FALSE(TryStrToFloat(u"1.5"_s, v, CommaDecimal()));
}

TEST(StrToInt, DecimalAndHexadecimalInRange) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Hexadecimal, with $ or 0x, may fill all 32 bits and wraps to negative, so $FFFFFFFF is -1.
    // Decimal text must lie in the signed range. A sign may precede the $, giving -16 for -$10.
    const Case cases[] = {
        {"0", 0},         {"123", 123},     {"-123", -123},    {"+5", 5},
        {"  42", 42},     {"$FF", 255},     {"$ff", 255},      {"0x1F", 31},
        {"0X1f", 31},     {"-$10", -16},    {"$FFFFFFFF", -1}, {"$7FFFFFFF", INT32_MAX},
        {"2147483647", INT32_MAX},          {"-2147483648", INT32_MIN},
        {"000123", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(StrToInt, RejectsMalformedAndOutOfRange) {
    // A trailing space is refused although leading ones are allowed, unlike in the float parser.
    // $100000000 needs 33 bits and is out of range instead of being cut.
    const char* cases[] = {"2147483648", "-2147483649", "",    "abc", "12 ", "1.5",     "$",   "0x",
                           "$G",         "1e3",         "- 5", "--5", "5-",  "$100000000", " ", "99999999999999999999"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        int32_t v = 7;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(text), v));
        EXPECT_EQ(v, 7);
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -3), -3);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { StrToInt(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid integer value");
    }
}

TEST(StrToInt64, FullSixtyFourBitRange) {
    EXPECT_EQ(StrToInt64(u"9223372036854775807"_s), INT64_MAX);
    EXPECT_EQ(StrToInt64(u"-9223372036854775808"_s), INT64_MIN);
    // Sixteen hex digits wrap to a negative number just as eight do in the 32-bit parser; a
    // seventeenth digit makes the text out of range.
    EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"_s), -1);
    EXPECT_EQ(StrToInt64(u"4294967296"_s), 4294967296LL);
    EXPECT_EQ(StrToInt64Def(u"9223372036854775808"_s, 5), 5);
    EXPECT_EQ(StrToInt64Def(u"$1FFFFFFFFFFFFFFFF"_s, 5), 5);
    EXPECT_EQ(ThrownMessage<EConvertError>([] { StrToInt64(u"x1"_s); }), "'x1' is not a valid integer value");
}

TEST(IntToText, DecimalAndHex) {
    EXPECT_EQ(S(IntToStr(0)), "0");
    EXPECT_EQ(S(IntToStr(-42)), "-42");
    EXPECT_EQ(S(IntToStr(INT64_MIN)), "-9223372036854775808");
    // The second argument is a minimum number of digits and never cuts: 0xABCDEF keeps six with a
    // minimum of 2, and -1 is widened to 64 bits and gives sixteen.
    EXPECT_EQ(S(IntToHex(255, 4)), "00FF");
    EXPECT_EQ(S(IntToHex(0xABCDEF, 2)), "ABCDEF");
    EXPECT_EQ(S(IntToHex(0, 0)), "0");
    EXPECT_EQ(S(IntToHex(-1, 8)), "FFFFFFFFFFFFFFFF");
}

TEST(StrToBool, TrueFalseAnyCaseOrNumbers) {
    struct Case {
        const char* text;
        bool value;
    };
    // Text that is not one of the two words is read as a number, where anything but zero is true.
    // The words must match whole and without a leading space, though numbers elsewhere may have
    // one.
    const Case cases[] = {{"True", true}, {"true", true},  {"TRUE", true}, {"False", false}, {"fAlSe", false},
                          {"0", false},   {"1", true},     {"-1", true},   {"2.5", true},    {"0.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToBool(QString::fromUtf8(c.text)), c.value);
    }
    for (const char* text : {"yes", "", "T", "Truee", " True"}) {
        SCOPED_TRACE(text);
        bool v = true;
        EXPECT_FALSE(TryStrToBool(QString::fromUtf8(text), v));
        EXPECT_FALSE(StrToBoolDef(QString::fromUtf8(text), false));
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { StrToBool(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid boolean value");
    }
    // Without the second argument the result is numeric, and StrToBool reads both -1 and 0 back to
    // the same value.
    EXPECT_EQ(S(BoolToStr(true)), "-1");
    EXPECT_EQ(S(BoolToStr(false)), "0");
    EXPECT_EQ(S(BoolToStr(true, true)), "True");
    EXPECT_EQ(S(BoolToStr(false, true)), "False");
}

// ---- Format ------------------------------------------------------------------------------

namespace {

// Serves the success table and the failure table; in the latter the text stays empty and is not
// looked at.
struct FormatCase {
    // Width pads with spaces even when written with a leading zero, so %05d gives "   42"; zeros
    // come from the precision, which does not count the sign. For %e the precision counts
    // significant digits: %.3e gives 1.23E-004.
    const char* format;
    // The type held by each Variant matters as much as its value: -1 under %u gives 4294967295
    // from a 32-bit integer and 18446744073709551615 from a 64-bit one.
    QVector<Variant> args;
    const char* text;
};

}  // namespace

TEST(Format, Placeholders) {
    TObject object;
    // An explicit index also moves the position for what follows, so "%1:s %s" prints the second
    // and third arguments. A star takes the width or precision from the arguments, and a negative
    // width means left alignment. Currency rounds on its exact decimal value: 10050 is 1.005 and
    // gives 1.01, while a double 1.005 lies just below the tie.
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%d", {int64_t(-9000000000)}, "-9000000000"},
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%.5d", {-42}, "-00042"},
        {"%05d", {42}, "   42"},
        {"%u", {-1}, "4294967295"},
        {"%u", {int64_t(-1)}, "18446744073709551615"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%s", {u"abc"_s}, "abc"},
        {"%.2s", {u"abc"_s}, "ab"},
        {"%5s|", {u"ab"_s}, "   ab|"},
        {"%-5s|", {u"ab"_s}, "ab   |"},
        {"%f", {2.5}, "2.50"},
        {"%f", {-0.001}, "0.00"},
        {"%.0f", {2.5}, "3"},
        {"%.1f", {0.25}, "0.3"},
        {"%.3f", {1.0005}, "1.000"},
        {"%.2f", {2.675}, "2.67"},
        {"%f", {Currency::FromScaled(10050)}, "1.01"},
        {"%f", {Variant::FromDateTime(1.5)}, "1.50"},
        {"%f", {1e20}, "1E20"},
        {"%e", {1000.0}, "1.00000000000000E+003"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%e", {-1.5e300}, "-1.50000000000000E+300"},
        {"%.3e", {0.000123456}, "1.23E-004"},
        {"%.1e", {12345.0}, "1E+004"},
        {"%g", {0.1 + 0.2}, "0.3"},
        {"%g", {1e15}, "1E15"},
        {"%.3g", {1234.5}, "1.23E3"},
        {"%g", {Currency::FromScaled(15000)}, "1.5"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234.5}, "1,235"},
        {"%n", {-1234.5}, "-1,234.50"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-1234.5}, "-$1,234.50"},
        {"%.0m", {Currency::FromScaled(5000)}, "$1"},
        {"%e", {std::numeric_limits<double>::infinity()}, "INF"},
        {"%f", {std::numeric_limits<double>::quiet_NaN()}, "NAN"},
        {"100%%", {}, "100%"},
        {"%d%%", {50}, "50%"},
        {"%1:s %0:s", {u"a"_s, u"b"_s}, "b a"},
        {"%1:s %s", {u"a"_s, u"b"_s, u"c"_s}, "b c"},
        {"%0:s-%0:s", {u"x"_s}, "x-x"},
        {"%*d|", {5, 42}, "   42|"},
        {"%-*d|", {5, 42}, "42   |"},
        {"%*d|", {-5, 42}, "42   |"},
        {"%.*f", {3, 1.5}, "1.500"},
        {"%D %S", {7, u"x"_s}, "7 x"},
        {"Scripter error => %s in line %d, col %d:", {u"Boom"_s, 3, 14}, "Scripter error => Boom in line 3, col 14:"},
        {"no placeholders", {1}, "no placeholders"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(S(Format(QString::fromUtf8(c.format), c.args)), c.text);
    }
    // The address changes from run to run, so only the length is checked: two hex digits per byte,
    // padded to the full pointer size.
    EXPECT_EQ(Format(u"%p"_s, {Variant(&object)}).size(), int(sizeof(void*) * 2));
}

TEST(Format, MismatchOrMissingArgumentRaises) {
    // No argument is converted to suit its placeholder: an integer fails under %f just as a double
    // fails under %d, and null or empty variants do not count as strings. An index past the list,
    // an unfinished placeholder and an oversized width fail with the same message.
    const FormatCase cases[] = {
        {"%d", {1.5}, ""},
        {"%d", {u"1"_s}, ""},
        {"%d", {true}, ""},
        {"%s", {5}, ""},
        {"%s", {1.5}, ""},
        {"%s", {Variant::Null()}, ""},
        {"%s", {Variant()}, ""},
        {"%f", {5}, ""},
        {"%e", {u"1.5"_s}, ""},
        {"%d", {}, ""},
        {"%d %d", {1}, ""},
        {"%", {1}, ""},
        {"abc %", {}, ""},
        {"%k", {5}, ""},
        {"%5", {5}, ""},
        {"%2:s", {u"a"_s}, ""},
        {"%*d", {u"5"_s, 1}, ""},
        {"%999999999d", {1}, ""},
        {"%p", {5}, ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { Format(QString::fromUtf8(c.format), c.args); }),
                  "Format '" + std::string(c.format) + "' invalid or incompatible with argument");
    }
}
