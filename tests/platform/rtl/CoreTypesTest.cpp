/*
 * Exercises the basic value types: the pinned format profile, the fixed-point currency and the
 * nullable wrapper. Format settings are shared state that a scope object swaps in and puts back,
 * so number formatting follows whichever scope is innermost. The currency and nullable tests work
 * on local objects and depend on no earlier test. Text is compared as std::string through S, and
 * ThrownMessage runs a callable and gives back the message of the expected exception type.
 */
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Nullable.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

TEST(FormatSettings, PinnedProfile) {
    const TFormatSettings fs = TFormatSettings::Pinned();
    EXPECT_EQ(fs.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.ThousandSeparator, QLatin1Char(','));
    EXPECT_EQ(S(fs.ShortDateFormat), "M/d/yyyy");
    EXPECT_EQ(S(fs.LongTimeFormat), "hh:nn:ss");
    // The sizes are asserted rather than expected, so a short list ends the test before the
    // indexing below can read past its end.
    ASSERT_EQ(fs.LongMonthNames.size(), 12);
    ASSERT_EQ(fs.ShortMonthNames.size(), 12);
    ASSERT_EQ(fs.LongDayNames.size(), 7);
    ASSERT_EQ(fs.ShortDayNames.size(), 7);
    EXPECT_EQ(S(fs.LongMonthNames[0]), "January");
    EXPECT_EQ(S(fs.ShortMonthNames[11]), "Dec");
    EXPECT_EQ(S(fs.LongDayNames[0]), "Sunday");
    EXPECT_EQ(S(fs.ShortDayNames[6]), "Sat");
}

TEST(FormatSettings, ScopeReplacesAndRestores) {
    const QChar before = FormatSettings().DecimalSeparator;
    {
        TFormatSettings fs = TFormatSettings::Pinned();
        fs.DecimalSeparator = QLatin1Char(',');
        // FloatToStr gets no settings argument here, so it has to read the ones this scope has
        // made current.
        FormatSettingsScope scope(fs);
        EXPECT_EQ(S(FloatToStr(1.5)), "1,5");
        {
            FormatSettingsScope inner(TFormatSettings::Pinned());
            EXPECT_EQ(S(FloatToStr(1.5)), "1.5");
        }
        // The inner scope has ended and the comma is back: a scope restores what was current when
        // it began, not a fixed default.
        EXPECT_EQ(S(FloatToStr(2.5)), "2,5");
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, before);
    EXPECT_EQ(S(FloatToStr(1.5)), "1.5");
}

TEST(Currency, FromDoubleRoundsHalfAwayFromZeroToFourDecimals) {
    struct Case {
        double value;
        int64_t scaled;
    };
    // Amounts are held as whole ten-thousandths, so 1.5 becomes 15000. 0.03125 scales to exactly
    // 312.5, which half-to-even would turn into 312, while 0.09375 scales to 937.5, where both
    // rules give 938. The last two rows lie just inside the 64-bit range, which ends at
    // 9223372036854775807.
    const Case cases[] = {
        {1.5, 15000},
        {0.0, 0},
        {-0.0, 0},
        {0.00005, 1},
        {-0.00005, -1},
        {0.03125, 313},    // an exact tie in binary: away from zero, not to even
        {-0.03125, -313},
        {0.09375, 938},
        {1.00015, 10002},  // just above the tie in binary
        {0.00004, 0},
        {123456.78915, 1234567891},  // just below the tie in binary
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::FromDouble(c.value).Scaled, c.scaled);
    }
    EXPECT_DOUBLE_EQ(Currency::FromScaled(12345).ToDouble(), 1.2345);
    // 922337203685478.0 would scale to 9223372036854780000, just past the 64-bit maximum. NaN is
    // listed because ordered comparisons with it are false, so a plain "too small or too large"
    // test would let it through.
    for (double bad : {1e15, -1e15, 922337203685478.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ThrownMessage<EInvalidOp>([&] { Currency::FromDouble(bad); }), "Invalid floating point operation");
    }
    EXPECT_LT(Currency::FromScaled(1), Currency::FromScaled(2));
}

TEST(Nullable, NullAndValueSemantics) {
    Nullable<int> a;
    EXPECT_TRUE(a.IsNull());
    EXPECT_FALSE(a.HasValue());
    EXPECT_EQ(a.ValueOrDefault(7), 7);
    EXPECT_EQ(ThrownMessage<ENullValueException>([&] { (void)a.Value(); }), "Nullable value is null");
    // Caught through the base class, the exception must still report its own class name.
    try {
        (void)a.Value();
    } catch (const Exception& e) {
        EXPECT_EQ(S(e.ClassName()), "ENullValueException");
    }

    Nullable<int> b = 5;
    EXPECT_EQ(b.Value(), 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Nullable<int>::Null());
    EXPECT_EQ(b, Nullable<int>(5));
    EXPECT_NE(b, Nullable<int>(6));
    b.SetNull();
    // Two nulls are equal whatever they held before; the 5 once stored in b takes no part.
    EXPECT_EQ(a, b);
    Nullable<QString> text = u"x"_s;
    EXPECT_EQ(S(text.Value()), "x");
    text = std::nullopt;
    EXPECT_TRUE(text.IsNull());
}

// The compact kinds keep their null state inside the value's own size; every value of
// the kind stays a value, equal to itself as a number or text is.
static_assert(sizeof(Nullable<double>) == sizeof(double));
static_assert(sizeof(Nullable<QString>) == sizeof(QString));
// A byte has room for a third state beside false and true.
static_assert(sizeof(Nullable<bool>) == 1);

TEST(Nullable, CompactKindsKeepEveryValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The one NaN payload that stands for null inside Nullable<double>.
    const double nullPayload = std::bit_cast<double>(uint64_t(0x7FF84E554C4C0000ULL));
    for (double v : {0.0, -0.0, 1.5, -1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::denorm_min(), nan, -nan, nullPayload}) {
        SCOPED_TRACE(v);
        Nullable<double> n = v;
        // This must hold even for the NaN whose bits mean null, so that input has to be stored as
        // some other NaN.
        EXPECT_TRUE(n.HasValue());
        // Zero and negative zero compare equal, and NaN compares equal to nothing, so the sign is
        // checked separately.
        EXPECT_EQ(std::signbit(n.Value()), std::signbit(v));
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(n.Value()));
            EXPECT_NE(n, Nullable<double>(v));  // NaN equals nothing, as a number
        } else {
            EXPECT_EQ(n.Value(), v);
            EXPECT_EQ(n, Nullable<double>(v));
        }
        EXPECT_NE(n, Nullable<double>());
        Nullable<double> set;
        // Assigning through SetValue is a second way in and has to keep the same values as
        // construction does.
        set.SetValue(v);
        EXPECT_TRUE(set.HasValue());
        set.SetNull();
        // The null state is itself a NaN pattern, so equality has to test for null before it
        // compares numbers.
        EXPECT_EQ(set, Nullable<double>());
        EXPECT_EQ(set.ValueOrDefault(2.5), 2.5);
    }

    for (bool v : {false, true}) {
        Nullable<bool> n = v;
        EXPECT_TRUE(n.HasValue());
        EXPECT_EQ(n.Value(), v);
        EXPECT_EQ(n, Nullable<bool>(v));
        EXPECT_NE(n, Nullable<bool>(!v));
        EXPECT_NE(n, Nullable<bool>());
    }
    EXPECT_TRUE(Nullable<bool>().IsNull());
    EXPECT_THROW((void)Nullable<bool>().Value(), ENullValueException);

    // The null string and the empty string are values, distinct from null.
    for (const QString& v : {QString(), QString(u""_s), u"x"_s, QString(300, QLatin1Char('y'))}) {
        SCOPED_TRACE(S(v));
        Nullable<QString> n = v;
        EXPECT_TRUE(n.HasValue());
        // QString's == treats a null string and an empty one as equal, so isNull is compared on
        // its own.
        EXPECT_EQ(n.Value().isNull(), v.isNull());
        EXPECT_EQ(n.Value(), v);
        EXPECT_NE(n, Nullable<QString>());
        EXPECT_EQ(n.ValueOrDefault(u"d"_s), v);
    }
    EXPECT_EQ(S(Nullable<QString>().ValueOrDefault(u"d"_s)), "d");
    EXPECT_EQ(Nullable<QString>(), Nullable<QString>::Null());
}

TEST(Nullable, CopiesAndMovesKeepTheNullState) {
    Nullable<QString> null;
    Nullable<QString> text = u"abc"_s;
    Nullable<QString> copy = null;
    EXPECT_TRUE(copy.IsNull());
    Nullable<QString> moved = std::move(null);
    EXPECT_TRUE(moved.IsNull());
    EXPECT_TRUE(null.IsNull());  // NOLINT(bugprone-use-after-move): a moved-from null stays null
    moved = std::move(text);
    EXPECT_EQ(S(moved.Value()), "abc");
    text = std::move(copy);
    EXPECT_TRUE(text.IsNull());
    EXPECT_TRUE(copy.IsNull());  // NOLINT(bugprone-use-after-move)
    text = moved;
    EXPECT_EQ(text, moved);
    // Clearing the source after a copy shows that the two objects hold independent states.
    moved.SetNull();
    EXPECT_EQ(S(text.Value()), "abc");
}
