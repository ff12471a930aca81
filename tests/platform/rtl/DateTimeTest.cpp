/*
 * Pins down date and time values stored as a double: whole days since 1899-12-30 plus a fraction
 * for the time of day. The tests go from encoding and decoding through calendar arithmetic, ISO
 * text, pattern formatting and parsing to the current time and zone conversion. Many expected
 * values are built with EncodeDateTime, so its own table of literal numbers is the base the others
 * rest on. Tests that depend on the current date install a FakeClock through a ClockScope, and the
 * zone tests call SetZone before they convert anything.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TimerService.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// One millisecond as a fraction of a day, the smallest step that decoding tells apart.
constexpr double kMs = 1.0 / MSecsPerDay;

// The seven integers stand in the argument order of EncodeDateTime, which is also the field order
// of TDateParts, so one row serves both directions.
struct DateCase {
    int y, m, d, h, n, s, ms;
    double value;
};

// Gives a failed comparison a readable, fixed-width text in place of raw struct contents.
std::string PartsText(const TDateParts& p) {
    return S(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                               p.Second, p.MilliSecond));
}

}  // namespace

// ---- encode and decode -----------------------------------------------------------------

TEST(DateTimeEncode, DaysSince18991230WithTimeFraction) {
    // Noon on 2024-02-29 is day 45351 plus 0.5. For negative values the fraction still counts
    // forward from midnight: 06:00 on 1899-12-29 is day -1 with 0.25 appended, giving -1.25, and
    // 18:00 is -1.75. A later time on such a day is therefore a smaller number, and plain
    // subtraction or sorting goes wrong there.
    const DateCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 0, 1.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1970, 1, 1, 0, 0, 0, 0, 25569.0},
        {2000, 1, 1, 0, 0, 0, 0, 36526.0},
        {2024, 2, 29, 12, 0, 0, 0, 45351.5},
        {2024, 3, 5, 6, 0, 0, 0, 45356.25},
        {1, 1, 1, 0, 0, 0, 0, -693593.0},
        {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
        // Before 1899-12-30 the fraction is the time of day measured forward.
        {1899, 12, 29, 6, 0, 0, 0, -1.25},
        {1899, 12, 29, 18, 0, 0, 0, -1.75},
        {1800, 1, 1, 12, 0, 0, 0, -36522.5},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms), c.value);
        const TDateParts p = DecodeDateTime(c.value);
        EXPECT_EQ(p, (TDateParts{c.y, c.m, c.d, c.h, c.n, c.s, c.ms})) << PartsText(p);
    }
}

TEST(DateTimeEncode, InvalidPartsRaise) {
    struct Case {
        int y, m, d;
    };
    // 1900-02-29 is refused because a century year is a leap year only when 400 divides it. Years
    // 0 and 10000 lie just outside the accepted range of 1 to 9999.
    for (const Case c : {Case{2023, 2, 29}, Case{0, 1, 1}, Case{10000, 1, 1}, Case{2024, 13, 1}, Case{2024, 0, 1},
                         Case{2024, 4, 31}, Case{2024, 1, 0}, Case{1900, 2, 29}}) {
        SCOPED_TRACE(c.y * 10000 + c.m * 100 + c.d);
        // The 7 is a marker: a failed Try call must leave the caller's variable as it was.
        TDateTime out = 7;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out));
        EXPECT_EQ(out, 7);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { EncodeDate(c.y, c.m, c.d); }), "Invalid argument to date encode");
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);

    struct TimeCase {
        int h, n, s, ms;
    };
    // The first four rows put one part at the first value above its range. 24:00 is not accepted
    // as another way to write midnight.
    for (const TimeCase c : {TimeCase{24, 0, 0, 0}, TimeCase{0, 60, 0, 0}, TimeCase{0, 0, 60, 0}, TimeCase{0, 0, 0, 1000},
                             TimeCase{-1, 0, 0, 0}}) {
        TDateTime out = 7;
        EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, out));
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { EncodeTime(c.h, c.n, c.s, c.ms); }), "Invalid argument to time encode");
    }
    // The last millisecond of a day lies one step below 1.0, so a time of day never reaches the
    // next whole day.
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 1.0 - kMs);
}

TEST(DateTimeDecode, RoundsToTheNearestMillisecond) {
    // 0.999999999 is about 0.09 ms short of midnight and rounds up, carrying into the next date.
    // 0.99999999 is about 0.86 ms short, so the nearest millisecond is still 23:59:59.999.
    // Rounding has to happen before the day is split off, or the first case would give an hour of
    // 24.
    EXPECT_EQ(DecodeDateTime(0.999999999), (TDateParts{1899, 12, 31, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(0.99999999), (TDateParts{1899, 12, 30, 23, 59, 59, 999}));
    EXPECT_EQ(DecodeDateTime(45356.5 + 0.4 * kMs), (TDateParts{2024, 3, 5, 12, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(45356.5 + 0.6 * kMs), (TDateParts{2024, 3, 5, 12, 0, 0, 1}));
    // With a day part of zero the sign has no effect: -0.25 and 0.25 both mean 06:00 on
    // 1899-12-30.
    EXPECT_EQ(DecodeDateTime(-0.25), (TDateParts{1899, 12, 30, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(2958465.0 + 86399999 * kMs), (TDateParts{9999, 12, 31, 23, 59, 59, 999}));
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(EncodeTime(1, 2, 3, 4), h, n, s, ms);
    // Packs the four parts into one number, so 01:02:03.004 becomes 1023004 and a single
    // comparison covers them all.
    EXPECT_EQ(h * 1000000 + n * 10000 + s * 1000 + ms, 1020000 + 3000 + 4);
}

TEST(DateTimeDecode, OutOfRangeValuesRaise) {
    // The valid days run from -693593 to 2958465; 3e6 and -7e5 fall outside them. 1e300 and
    // infinity fit no integer day count, and NaN passes a check written as "below the minimum or
    // above the maximum".
    for (double v : {3e6, -7e5, 1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(DecodeDateTime(v), EConvertError);
        EXPECT_THROW(DateTimeToIso(v), EConvertError);
    }
}

TEST(DateTimeCalendar, WeekdaysAndArithmetic) {
    // Days count from Sunday as 1 to Saturday as 7. The dates on and before 1899-12-30 check that
    // the remainder is right for zero and negative day numbers too.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
    EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // Monday

    const TDateTime t = EncodeDateTime(2024, 1, 31, 10, 30, 0, 0);
    // The day is cut to the length of the target month: January 31 gives February 29 in 2024,
    // February 28 in 2025 and November 30 when going back two months. The time of day is kept.
    // Because of the cut, adding a month and then taking it away may not return to the start.
    EXPECT_DOUBLE_EQ(IncMonth(t, 1), EncodeDateTime(2024, 2, 29, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMonth(t, 13), EncodeDateTime(2025, 2, 28, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMonth(t, -2), EncodeDateTime(2023, 11, 30, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 12, 15), 1), EncodeDate(2025, 1, 15));
    EXPECT_DOUBLE_EQ(IncDay(t, 1), EncodeDateTime(2024, 2, 1, 10, 30, 0, 0));
    // 10:30 plus 14 hours passes midnight, so the date moves on as well.
    EXPECT_DOUBLE_EQ(IncHour(t, 14), EncodeDateTime(2024, 2, 1, 0, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMinute(t, -31), EncodeDateTime(2024, 1, 31, 9, 59, 0, 0));
    EXPECT_DOUBLE_EQ(IncSecond(t, 3600), EncodeDateTime(2024, 1, 31, 11, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMilliSecond(t, 1), EncodeDateTime(2024, 1, 31, 10, 30, 0, 1));
    // Across 1899-12-30 the arithmetic follows the time line, not the raw number.
    EXPECT_DOUBLE_EQ(IncHour(-1.25, 24), 0.25);
    // Taking a raw 1 from 0.25 would give -0.75, which reads as 18:00 on 1899-12-30. The right
    // answer is 06:00 on the day before, which is -1.25.
    EXPECT_DOUBLE_EQ(IncHour(0.25, -24), -1.25);
    EXPECT_DOUBLE_EQ(DateOf(t), EncodeDate(2024, 1, 31));
    EXPECT_DOUBLE_EQ(TimeOf(t), EncodeTime(10, 30, 0, 0));
    // A result past the year 9999 raises instead of returning a number that cannot be decoded.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateTimeCalendar, SpansAreWholeUnitsAndSymmetric) {
    const TDateTime a = EncodeDateTime(2024, 1, 1, 12, 0, 0, 0);
    const TDateTime b = EncodeDate(2024, 1, 3);
    // From noon on the 1st to midnight on the 3rd is 36 hours: one whole day, with the rest
    // dropped. The order of the arguments makes no difference.
    EXPECT_EQ(DaysBetween(a, b), 1);
    EXPECT_EQ(DaysBetween(b, a), 1);
    EXPECT_EQ(SecondsBetween(a, b), 36 * 3600);
    EXPECT_EQ(MilliSecondsBetween(a, a + kMs * 5), 5);
    // A float just short of one second still counts as one second.
    EXPECT_EQ(SecondsBetween(EncodeTime(0, 0, 1, 0), 0), 1);
    // Near 45000 neighbouring doubles are about 0.6 microseconds apart, so the stored difference
    // may fall slightly below one second. Truncating it directly could then give 0.
    EXPECT_EQ(SecondsBetween(45000.0 + 1.0 / SecsPerDay, 45000.0), 1);
    // The raw difference is 1.5, yet these two moments are exactly 24 hours apart.
    EXPECT_EQ(DaysBetween(-1.25, 0.25), 1);
}

// ---- ISO 8601 -------------------------------------------------------------------------

TEST(DateTimeIso, WritesTheStoredFormWithoutConversion) {
    struct Case {
        double value;
        const char* text;
    };
    // The trailing Z is written whatever zone the value was meant in; the digits are the decoded
    // parts, unchanged. The last row shows that the writer rounds as decoding does:
    // 45351.999999999 is so close to midnight that February 29 becomes March 1.
    const Case cases[] = {
        {0.0, "1899-12-30T00:00:00.000Z"},
        {EncodeDateTime(2024, 3, 5, 7, 8, 9, 10), "2024-03-05T07:08:09.010Z"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999Z"},
        {EncodeDate(1, 1, 1), "0001-01-01T00:00:00.000Z"},
        {-1.25, "1899-12-29T06:00:00.000Z"},
        {45351.999999999, "2024-03-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(DateTimeToIso(c.value)), c.text);
    }
}

TEST(DateTimeIso, ReadsTheStoredAndNearbyForms) {
    struct Case {
        const char* text;
        double value;
    };
    // An offset is subtracted to reach UTC: 07:08:09+02:00 becomes 05:08:09, and 23:30 at -01:00
    // becomes 00:30 on the next day. Text without an offset is taken as it stands. Fraction digits
    // are read as a decimal, so .5 is 500 ms, and they are rounded: 59.9996 seconds carries into
    // the next minute.
    const Case cases[] = {
        {"2024-03-05T07:08:09.010Z", EncodeDateTime(2024, 3, 5, 7, 8, 9, 10)},
        {"1899-12-30T00:00:00.000Z", 0.0},
        {"1899-12-29T06:00:00.000Z", -1.25},
        {"2024-03-05", EncodeDate(2024, 3, 5)},
        {"2024-03-05T07:08", EncodeDateTime(2024, 3, 5, 7, 8, 0, 0)},
        {"2024-03-05 07:08:09", EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)},
        {"2024-03-05T07:08:09Z", EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)},
        {"2024-03-05T07:08:09.5Z", EncodeDateTime(2024, 3, 5, 7, 8, 9, 500)},
        {"2024-03-05T07:08:09.1234567Z", EncodeDateTime(2024, 3, 5, 7, 8, 9, 123)},
        {"2024-03-05T07:08:59.9996Z", EncodeDateTime(2024, 3, 5, 7, 9, 0, 0)},
        {"2024-03-05T07:08:09+02:00", EncodeDateTime(2024, 3, 5, 5, 8, 9, 0)},
        {"2024-03-05T23:30:00-01:00", EncodeDateTime(2024, 3, 6, 0, 30, 0, 0)},
        {"2024-03-05T07:08:09.250+05:30", EncodeDateTime(2024, 3, 5, 1, 38, 9, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(IsoToDateTime(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(DateTimeIso, RejectsMalformedText) {
    // Parsing is strict about digit counts, the capital T, the colon in an offset and anything
    // before or after the text. The row with 0001-01-01T00:30:00+01:00 is well formed, but taking
    // off the hour leads to a moment before year 1, so the range has to be checked after the
    // offset is applied.
    const char* cases[] = {"",
                           "2024-3-5",
                           "2024/03/05",
                           "2024-03-05T",
                           "2024-03-05T7:08",
                           "2024-02-30",
                           "2024-13-01",
                           "0000-01-01",
                           "2024-03-05T24:00:00Z",
                           "2024-03-05T07:60:00Z",
                           "2024-03-05T07:08:09.Z",
                           "2024-03-05T07:08:09.1234567890Z",
                           "2024-03-05T07:08:09Zjunk",
                           "2024-03-05T07:08:09+0200",
                           "2024-03-05T07:08:09+24:00",
                           "2024-03-05t07:08:09Z",
                           " 2024-03-05",
                           "0001-01-01T00:30:00+01:00",
                           "abcd"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // As with encoding, the 3 must survive a failed call.
        TDateTime out = 3;
        EXPECT_FALSE(TryIsoToDateTime(QString::fromUtf8(text), out));
        EXPECT_EQ(out, 3);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { IsoToDateTime(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid date and time");
    }
}

TEST(DateTimeIso, RoundTripsEveryMillisecondValue) {
    for (const char* text : {"2024-03-05T07:08:09.010Z", "1899-12-29T23:59:59.999Z", "1600-02-29T12:00:00.001Z",
                             "2038-01-19T03:14:08.000Z", "0001-01-01T00:00:00.000Z"}) {
        SCOPED_TRACE(text);
        // Comparing text demands the exact millisecond, with no floating-point tolerance. The
        // samples include a negative value just before 1899-12-30 and the first valid day.
        EXPECT_EQ(S(DateTimeToIso(IsoToDateTime(QString::fromUtf8(text)))), text);
    }
}

// ---- FormatDateTime and friends ------------------------------------------------------------

TEST(FormatDateTime, Patterns) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
    struct Case {
        const char* pattern;
        const char* text;
    };
    // The letter m means month, except after an hour, where it means minutes: mm gives 03 in a
    // date and 07 in hh:mm. An am/pm marker switches the hour to 12-hour form although it stands
    // behind it, so the formatter has to know of it before it writes the hour. Quoted text is
    // copied without its quotes, and a letter with no meaning, such as x, stands for itself.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"d/m/yy", "5/3/24"},
        {"dd.mm.yyyy", "05.03.2024"},
        {"mmm mmmm", "Mar March"},
        {"MMM MMMM", "Mar March"},
        {"ddd dddd", "Tue Tuesday"},
        {"ddddd", "3/5/2024"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"hh:mm", "14:07"},
        {"h:m:s", "14:7:9"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"h:nn ampm", "2:07 PM"},
        {"hh", "14"},
        {"c", "3/5/2024 14:07:09"},
        {"t", "2:07 PM"},
        {"tt", "14:07:09"},
        {"'Date:' yyyy", "Date: 2024"},
        {"\"d\"d", "d5"},
        {"yy", "24"},
        {"y", "24"},
        {"z", "45"},
        {"zzz", "045"},
        {"s", "9"},
        {"aaa aaaa", "Tue Tuesday"},
        {"x", "x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(S(FormatDateTime(QString::fromUtf8(c.pattern), t)), c.text);
    }
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM, so a plain remainder
    // by 12 is not enough.
    EXPECT_EQ(S(FormatDateTime(u"h:nn ampm"_s, EncodeDateTime(2024, 3, 5, 0, 5, 0, 0))), "12:05 AM");
    EXPECT_EQ(S(FormatDateTime(u"h:nn ampm"_s, EncodeDateTime(2024, 3, 5, 12, 5, 0, 0))), "12:05 PM");
    EXPECT_EQ(S(FormatDateTime(u"yyyy"_s, EncodeDate(5, 1, 1))), "0005");
}

TEST(FormatDateTime, ProfileTexts) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(S(DateToStr(t)), "3/5/2024");
    EXPECT_EQ(S(TimeToStr(t)), "14:07:09");
    EXPECT_EQ(S(DateTimeToStr(t)), "3/5/2024 14:07:09");
    // A time of exactly midnight is left out, so the text for a pure date has no 00:00:00. The
    // same holds for the value 0.
    EXPECT_EQ(S(DateTimeToStr(EncodeDate(2024, 12, 25))), "12/25/2024");
    EXPECT_EQ(S(DateTimeToStr(0)), "12/30/1899");
    EXPECT_EQ(S(DateTimeToStr(-1.25)), "12/29/1899 06:00:00");

    TFormatSettings fs = TFormatSettings::Pinned();
    fs.ShortDateFormat = u"dd.mm.yyyy"_s;
    // A slash in a pattern stands for DateSeparator, while a dot is literal text. The dotted
    // format therefore ignores the new separator, and d/m comes out as 5-3.
    fs.DateSeparator = QLatin1Char('-');
    EXPECT_EQ(S(DateToStr(t, fs)), "05.03.2024");
    EXPECT_EQ(S(FormatDateTime(u"d/m"_s, t, fs)), "5-3");
}

class DateParsing : public ::testing::Test {
protected:
    // The fixed date of 2025-06-01 decides how missing and two-digit years are completed, so the
    // expected values do not drift with the real calendar.
    FakeClock clock{EncodeDateTime(2025, 6, 1, 12, 0, 0, 0)};
    // Declared after the clock it refers to: members are destroyed in reverse order, so the scope
    // ends while the clock still exists.
    ClockScope scope{clock};
};

TEST_F(DateParsing, ReadsByTheShortDateOrder) {
    struct Case {
        const char* text;
        double value;
    };
    // Two-digit years fall in a hundred-year window that starts 50 years before the current one.
    // With the clock in 2025 it starts at 1975, so 75 gives 1975 and 74 gives 2074. A date without
    // a year takes 2025.
    const Case dates[] = {
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {" 3/5/2024 ", EncodeDate(2024, 3, 5)},
        {"03/05/2024", EncodeDate(2024, 3, 5)},
        {"3 / 5 / 2024", EncodeDate(2024, 3, 5)},
        {"3/5/24", EncodeDate(2024, 3, 5)},
        {"3/5/75", EncodeDate(1975, 3, 5)},
        {"3/5/74", EncodeDate(2074, 3, 5)},
        {"3/5/76", EncodeDate(1976, 3, 5)},
        {"3/5", EncodeDate(2025, 3, 5)},
        {"12/30/1899", 0.0},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToDate(QString::fromUtf8(c.text)), c.value);
    }
    // The time may lack seconds and may carry an AM or PM marker; 12:07 am is seven minutes past
    // midnight. A time alone is accepted too and gives a value on day zero.
    const Case dateTimes[] = {
        {"3/5/2024 14:07:09", EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
        {"3/5/2024 14:07", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
        {"3/5/2024 2:07 PM", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
        {"3/5/2024 12:07 am", EncodeDateTime(2024, 3, 5, 0, 7, 0, 0)},
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {"12/29/1899 06:00:00", -1.25},
        {"14:07", EncodeTime(14, 7, 0, 0)},
    };
    for (const Case& c : dateTimes) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToDateTime(QString::fromUtf8(c.text)), c.value);
    }
    EXPECT_DOUBLE_EQ(StrToTime(u"12:00 AM"_s), 0.0);
    EXPECT_DOUBLE_EQ(StrToTime(u"PM 12:30"_s), EncodeTime(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(u"23:59:59"_s), EncodeTime(23, 59, 59, 0));

    // The order of day, month and year comes from ShortDateFormat. Its letter counts do not bind
    // the input: 5.3.2024 is accepted for dd.mm.yyyy.
    TFormatSettings dmy = TFormatSettings::Pinned();
    dmy.ShortDateFormat = u"dd.mm.yyyy"_s;
    dmy.DateSeparator = QLatin1Char('.');
    EXPECT_DOUBLE_EQ(StrToDate(u"5.3.2024"_s, dmy), EncodeDate(2024, 3, 5));
    TFormatSettings ymd = TFormatSettings::Pinned();
    ymd.ShortDateFormat = u"yyyy-mm-dd"_s;
    ymd.DateSeparator = QLatin1Char('-');
    EXPECT_DOUBLE_EQ(StrToDate(u"2024-03-05"_s, ymd), EncodeDate(2024, 3, 5));
}

TEST_F(DateParsing, RejectsGarbage) {
    // 13/1/2024 is not retried with day and month exchanged, and dashes are refused because the
    // pinned separator is a slash.
    for (const char* text : {"", "abc", "13/1/2024", "2/30/2024", "3-5-2024", "3/5/2024x", "3/5/2024 xyz", "3/",
                             "1/1/10000"}) {
        SCOPED_TRACE(text);
        TDateTime out = 9;
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(text), out));
        EXPECT_EQ(out, 9);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { StrToDate(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid date");
    }
    // With a marker the hour has to lie between 1 and 12, so 0:30 PM and 13:00 PM both fail. A
    // colon must be followed by a number.
    for (const char* text : {"", "abc", "3/5/2024 25:00", "3/5/2024 xyz", "3/5/2024 14:07 junk", "3/5/2024 0:30 PM",
                             "3/5/2024 13:00 PM", "14:", "14:07:"}) {
        SCOPED_TRACE(text);
        TDateTime out = 9;
        EXPECT_FALSE(TryStrToDateTime(QString::fromUtf8(text), out));
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { StrToDateTime(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid date and time");
    }
    EXPECT_EQ(ThrownMessage<EConvertError>([] { StrToTime(u"25:00"_s); }), "'25:00' is not a valid time");
}

// ---- current time and zones -----------------------------------------------------------------

TEST(DateTimeNow, ComesFromTheProcessClock) {
    // The second argument is the local offset from UTC in hours: at -5, UTC is 5/24 of a day ahead
    // of the local value. Date and Time split that same local value into 45000 and 0.25.
    FakeClock clock(45000.25, -5.0);
    ClockScope scope(clock);
    EXPECT_DOUBLE_EQ(Now(), 45000.25);
    EXPECT_DOUBLE_EQ(NowUtc(), 45000.25 + 5.0 / 24);
    EXPECT_DOUBLE_EQ(Date(), 45000.0);
    EXPECT_DOUBLE_EQ(Time(), 0.25);
}

// Sets the process time zone for one test and restores the previous one.
class TimeZoneTest : public ::testing::Test, protected testsupport::TimeZoneOverride {};

TEST_F(TimeZoneTest, NewYork) {
    SetZone("America/New_York");
    struct Case {
        TDateTime local;
        TDateTime utc;
    };
    // New York is five hours behind UTC in winter and four in summer. Reading the skipped hour as
    // standard time means that order is not kept there: 02:30 maps to 07:30 UTC, but 03:00 maps to
    // 07:00.
    const Case cases[] = {
        {EncodeDateTime(2024, 1, 15, 12, 0, 0, 0), EncodeDateTime(2024, 1, 15, 17, 0, 0, 0)},
        {EncodeDateTime(2024, 7, 15, 12, 0, 0, 0), EncodeDateTime(2024, 7, 15, 16, 0, 0, 0)},
        {EncodeDateTime(2024, 12, 31, 22, 30, 0, 0), EncodeDateTime(2025, 1, 1, 3, 30, 0, 0)},
        // The repeated hour at the end of daylight-saving time: standard time.
        {EncodeDateTime(2024, 11, 3, 1, 30, 0, 0), EncodeDateTime(2024, 11, 3, 6, 30, 0, 0)},
        // The skipped hour at its start: read as standard time.
        {EncodeDateTime(2024, 3, 10, 2, 30, 0, 0), EncodeDateTime(2024, 3, 10, 7, 30, 0, 0)},
        {EncodeDateTime(2024, 3, 10, 3, 0, 0, 0), EncodeDateTime(2024, 3, 10, 7, 0, 0, 0)},
        {EncodeDateTime(2024, 3, 10, 1, 59, 0, 0), EncodeDateTime(2024, 3, 10, 6, 59, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(DateTimeToIso(c.local)));
        // Comparing ISO text works to the millisecond and prints readable dates when a case fails.
        EXPECT_EQ(S(DateTimeToIso(LocalToUtc(c.local))), S(DateTimeToIso(c.utc)));
    }
    // UTC to local gives each side of the repeated hour its own offset.
    EXPECT_EQ(S(DateTimeToIso(UtcToLocal(EncodeDateTime(2024, 11, 3, 5, 30, 0, 0)))), "2024-11-03T01:30:00.000Z");
    // Both 05:30 and 06:30 UTC show as 01:30 local, so the first cannot survive a trip to local
    // time and back: LocalToUtc picks 06:30.
    EXPECT_EQ(S(DateTimeToIso(UtcToLocal(EncodeDateTime(2024, 11, 3, 6, 30, 0, 0)))), "2024-11-03T01:30:00.000Z");
    EXPECT_EQ(S(DateTimeToIso(UtcToLocal(EncodeDateTime(2024, 7, 15, 16, 0, 0, 0)))), "2024-07-15T12:00:00.000Z");
}

TEST_F(TimeZoneTest, Berlin) {
    SetZone("Europe/Berlin");
    EXPECT_EQ(S(DateTimeToIso(LocalToUtc(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0)))), "2024-07-01T10:00:00.000Z");
    EXPECT_EQ(S(DateTimeToIso(LocalToUtc(EncodeDateTime(2024, 1, 1, 0, 30, 0, 0)))), "2023-12-31T23:30:00.000Z");
    // Berlin repeats 02:00 to 03:00 on this night. The local time is read as standard time, one
    // hour ahead of UTC, whereas 00:30 UTC below is still in summer time and shows the same 02:30.
    EXPECT_EQ(S(DateTimeToIso(LocalToUtc(EncodeDateTime(2024, 10, 27, 2, 30, 0, 0)))), "2024-10-27T01:30:00.000Z");
    EXPECT_EQ(S(DateTimeToIso(UtcToLocal(EncodeDateTime(2024, 10, 27, 0, 30, 0, 0)))), "2024-10-27T02:30:00.000Z");
    // Away from the changes, local -> UTC -> local is the identity.
    for (int month = 1; month <= 12; ++month) {
        // The 15th is well clear of the clock changes, which fall on the last Sunday of March and
        // October.
        const TDateTime local = EncodeDateTime(2024, month, 15, 8, 45, 12, 345);
        EXPECT_DOUBLE_EQ(UtcToLocal(LocalToUtc(local)), local);
    }
}
