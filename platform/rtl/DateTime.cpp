/*
 * Converts between TDateTime values (whole days from 1899-12-30 plus a fraction of a day) and
 * calendar parts, UTC, ISO 8601 text and text shaped by TFormatSettings. Decoding into parts goes
 * through ToStamp, which checks the range and rounds to the millisecond; steps in time and zone
 * shifts go on to linear milliseconds and come back through FromLinearMs. That detour matters for
 * negative values, whose fraction counts away from zero, so that plain addition would move the
 * time of day backwards. The Try functions return false for bad input, and their partners turn
 * that into EConvertError.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TimerService.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>

namespace rtl {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day numbers take 1899-12-30 as day 0. These limits keep decoded years within 1 to 9999, which
// the four-digit year of the ISO text relies on.
constexpr int64_t kMinDay = -693593;    // 0001-01-01
constexpr int64_t kMaxDay = 2958465;    // 9999-12-31
// Added to a result of DaysFromCivil it gives a TDateTime day; a day must have it subtracted
// before it goes to CivilFromDays.
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years run from March here, so the leap day comes last and one formula covers the month
    // lengths. January and February therefore belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0, 31, 61, 92
    // and so on.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Integer division truncates, so a negative z is lowered first to get the floor; doe then
    // stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last term is 1 only for doe 146096, the
    // final day of the 400 years, and keeps it in year 399 instead of 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

// Round half to even, as the original's Round.
double RoundEven(double x) {
    double r = std::round(x);
    // An exact half goes to the even neighbour: 2.5 gives 2 * round(1.25) = 2, where std::round
    // alone gives 3, and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

[[noreturn]] void RaiseRange(TDateTime value) {
    // Seventeen significant digits identify a double exactly, so a value just past a limit doesn't
    // print as the limit itself.
    throw EConvertError(QStringLiteral("Date and time value out of range: %1").arg(QString::number(value, 'g', 17)));
}

// The original's time stamp: whole days (the integer part, truncated) and the
// milliseconds of the day, which for dates before 1899-12-30 are the absolute
// value of the fraction. Rounds to the nearest millisecond.
struct Stamp {
    int64_t Day = 0;
    int64_t Ms = 0;
};

// The gate for decoding and linear arithmetic: a Stamp that comes out of here has a Day within the
// limits and an Ms from 0 to 86399999, and callers don't check again.
Stamp ToStamp(TDateTime value) {
    // NaN, infinities and huge values must stop here, because casting them to int64_t below would
    // be undefined. The limits are a day wider than the real ones, since the exact check can only
    // follow the rounding.
    if (!std::isfinite(value) || value < double(kMinDay - 1) || value > double(kMaxDay + 1)) RaiseRange(value);
    const int64_t total = static_cast<int64_t>(RoundEven(value * MSecsPerDay));
    Stamp s;
    // -1.25 is -108000000 ms in total: the division truncates to day -1 and the absolute remainder
    // is 21600000, so it reads as 06:00 on 1899-12-29.
    s.Day = total / kMsPerDay;
    s.Ms = std::llabs(total) % kMsPerDay;
    // Rounding can carry into the next day: a value less than half a millisecond before the end of
    // 9999-12-31 becomes day 2958466 and is refused.
    if (s.Day < kMinDay || s.Day > kMaxDay) RaiseRange(value);
    return s;
}

// Milliseconds since 1899-12-30 00:00 on a straight time line.
int64_t ToLinearMs(TDateTime value) {
    const Stamp s = ToStamp(value);
    // Here the time of day is added for negative days too: -1.25 gives -86400000 + 21600000 =
    // -64800000, which is 18 hours before the zero point.
    return s.Day * kMsPerDay + s.Ms;
}

// Builds the value ToStamp takes apart. For a negative day the fraction is subtracted, so day -1
// with 21600000 ms gives -1.25 and not -0.75, which would decode as day 0 at 18:00.
TDateTime ComposeDateTime(int64_t day, int64_t ms) {
    const double fraction = double(ms) / MSecsPerDay;
    return day < 0 ? double(day) - fraction : double(day) + fraction;
}

TDateTime FromLinearMs(int64_t linear) {
    int64_t day = linear / kMsPerDay;
    int64_t ms = linear % kMsPerDay;
    // Moves to the floor, since the time of day can't be negative: -64800000 divides to day 0 with
    // remainder -64800000, which becomes day -1 with 21600000.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    if (day < kMinDay || day > kMaxDay)
        throw EConvertError(QStringLiteral("Date and time value out of range"));
    return ComposeDateTime(day, ms);
}

// These two only move the zero point between 1899-12-30 and 1970-01-01; neither applies a zone
// offset.
int64_t UnixMsFromLinear(int64_t linear) { return linear - kUnixEpochDay * kMsPerDay; }
int64_t LinearFromUnixMs(int64_t unixMs) { return unixMs + kUnixEpochDay * kMsPerDay; }

}  // namespace

// ---- encoding and decoding -------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1 to 12 gives 0 and never reaches the table.
int DaysInAMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Leaves `out` untouched on failure. The month is tested before DaysInAMonth is asked, and the
// year limits match kMinDay and kMaxDay.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
    out = double(DaysFromCivil(year, month, day) + kUnixEpochDay);
    return true;
}

// Gives a fraction from 0 up to but not including 1. An hour of 24 and a leap second of 60 are
// refused, and `out` then keeps its value.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The sum is built in whole milliseconds and divided once, so a single rounding separates the
    // result from the exact fraction; ToStamp recovers the same millisecond.
    out = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime v = 0;
    if (!TryEncodeTime(hour, minute, second, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // Before day 0 the time counts away from zero: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

// The parts come from one rounded Stamp, so a carry reaches all of them: a value a fraction of a
// millisecond before midnight decodes as 00:00:00.000 of the next day, not as 24:00 or second 60.
// Raises EConvertError when out of range.
TDateParts DecodeDateTime(TDateTime value) {
    const Stamp s = ToStamp(value);
    TDateParts p;
    CivilFromDays(s.Day - kUnixEpochDay, p.Year, p.Month, p.Day);
    p.Hour = int(s.Ms / 3600000);
    p.Minute = int(s.Ms / 60000 % 60);
    p.Second = int(s.Ms / 1000 % 60);
    p.MilliSecond = int(s.Ms % 1000);
    return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const TDateParts p = DecodeDateTime(value);
    year = p.Year;
    month = p.Month;
    day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    const TDateParts p = DecodeDateTime(value);
    hour = p.Hour;
    minute = p.Minute;
    second = p.Second;
    msec = p.MilliSecond;
}

// Returns 1 for Sunday to 7 for Saturday. Day 0 gives 693594 % 7 = 6, so 1899-12-30 is 7, a
// Saturday; kMinDay gives 1 % 7 + 1 = 2. The sum is at least 1 for a valid Day, so the remainder
// can't be negative.
int DayOfWeek(TDateTime value) {
    const Stamp s = ToStamp(value);
    // Day 1 of the original's time stamps (0001-01-01) is a Monday.
    return int((s.Day + 693594) % 7) + 1;
}

// Truncates towards zero to match the sign rule: -1.25 belongs to day -1, where a floor would give
// -2. Neither this nor TimeOf checks the range or rounds to the millisecond.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }
// Negative for values before day 0: -1.25 gives -0.25, which ToStamp still reads as 06:00 because
// it takes the absolute value.
TDateTime TimeOf(TDateTime value) { return value - std::trunc(value); }

// The count is widened before multiplying, as 25 days in milliseconds already exceed a 32-bit int.
TDateTime IncDay(TDateTime value, int days) { return IncMilliSecond(value, int64_t(days) * kMsPerDay); }
TDateTime IncHour(TDateTime value, int64_t hours) { return IncMilliSecond(value, hours * 3600000); }
TDateTime IncMinute(TDateTime value, int64_t minutes) { return IncMilliSecond(value, minutes * 60000); }
TDateTime IncSecond(TDateTime value, int64_t seconds) { return IncMilliSecond(value, seconds * 1000); }
// The other steps up to weeks of days end here. On the linear scale crossing day 0 needs no
// special case: 0.25 less 12 hours is -21600000 ms, which comes back as -1.75, 18:00 on the day
// before. The result is rounded to whole milliseconds and raises EConvertError outside the limits.
TDateTime IncMilliSecond(TDateTime value, int64_t msecs) { return FromLinearMs(ToLinearMs(value) + msecs); }

TDateTime IncMonth(TDateTime value, int months) {
    const Stamp s = ToStamp(value);
    int year = 0, month = 0, day = 0;
    CivilFromDays(s.Day - kUnixEpochDay, year, month, day);
    // Months are counted from year 0 with January as 0, so one addition covers carries over years
    // in both directions.
    const int64_t total = int64_t(year) * 12 + (month - 1) + months;
    // A large negative step can take the total below zero, where subtracting 11 turns truncation
    // into a floor and keeps newMonth within 1 to 12.
    const int64_t newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    const int newMonth = int(total - newYear * 12) + 1;
    if (newYear < 1 || newYear > 9999) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // A day the target month lacks becomes its last day: 2024-01-31 plus one month has total
    // 24289, giving year 2024, month 2 and day 29. Going back a month then yields the 29th, not
    // the 31st.
    day = std::min(day, DaysInAMonth(int(newYear), newMonth));
    const int64_t newDay = DaysFromCivil(newYear, newMonth, day) + kUnixEpochDay;
    return ComposeDateTime(newDay, s.Ms);
}

// Counts full 24-hour spans, not changes of calendar day: 23:00 to 01:00 the next morning is 0.
// The order of the arguments doesn't matter, and a part of a unit is dropped in all three
// functions.
int64_t DaysBetween(TDateTime a, TDateTime b) { return std::llabs(ToLinearMs(a) - ToLinearMs(b)) / kMsPerDay; }
int64_t SecondsBetween(TDateTime a, TDateTime b) { return std::llabs(ToLinearMs(a) - ToLinearMs(b)) / 1000; }
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) { return std::llabs(ToLinearMs(a) - ToLinearMs(b)); }

// ---- current time and zones ------------------------------------------------------

TDateTime Now() { return Clock().NowLocal(); }
TDateTime NowUtc() { return Clock().NowUtc(); }
// Date and Time each read the clock anew, so a pair of calls may fall on both sides of midnight.
// Code that needs both should split a single Now.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

namespace {

// Seconds to add to UTC to get local time, positive east of Greenwich, at an instant given in UTC
// milliseconds.
int OffsetSecondsAt(const QTimeZone& zone, int64_t unixMs) {
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC));
}

}  // namespace

// A local time can match one UTC instant, two or none around a clock change, so the offsets on
// both sides are tried and the one that confirms itself is taken. Without a valid system zone the
// value comes back unchanged, but it has already passed the range check.
TDateTime LocalToUtc(TDateTime local) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int64_t localMs = UnixMsFromLinear(ToLinearMs(local));  // local clock time read as if UTC
    if (!zone.isValid()) return local;
    // Offsets in force a day before and a day after: any transition near this
    // local time lies between them.
    const int before = OffsetSecondsAt(zone, localMs - kMsPerDay);
    const int after = OffsetSecondsAt(zone, localMs + kMsPerDay);
    // An offset fits when the UTC instant it leads to really has that offset. Take a zone going
    // from +2 to +1 hours: local 02:30 in the repeated hour gives 00:30 UTC with +2 and 01:30 UTC
    // with +1, and both fit.
    auto fits = [&](int offset) { return OffsetSecondsAt(zone, localMs - int64_t(offset) * 1000) == offset; };
    const bool beforeFits = fits(before);
    // Equal offsets count as one candidate, so the ambiguous branch below is entered only when
    // there is a real choice.
    const bool afterFits = before != after && fits(after);
    int offset = before;
    if (beforeFits && afterFits) {
        // The repeated hour at the end of daylight-saving time: standard time.
        const bool beforeIsDst = zone.isDaylightTime(QDateTime::fromMSecsSinceEpoch(localMs - int64_t(before) * 1000, Qt::UTC));
        offset = beforeIsDst ? after : before;
    } else if (afterFits) {
        offset = after;
    } else if (!beforeFits) {
        // A local time skipped at the start of daylight-saving time: read with the
        // offset in force before the change (standard time).
        offset = before;
    }
    // In a skipped hour going from +1 to +2, local 02:30 is read with +1 and becomes 01:30 UTC,
    // which UtcToLocal shows as 03:30. Such times don't survive the round trip.
    return FromLinearMs(LinearFromUnixMs(localMs - int64_t(offset) * 1000));
}

// Each UTC instant has exactly one offset, so a single lookup is enough here.
TDateTime UtcToLocal(TDateTime utc) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int64_t unixMs = UnixMsFromLinear(ToLinearMs(utc));
    if (!zone.isValid()) return utc;
    return FromLinearMs(LinearFromUnixMs(unixMs + int64_t(OffsetSecondsAt(zone, unixMs)) * 1000));
}

// ---- ISO 8601 --------------------------------------------------------------------

QString DateTimeToIso(TDateTime value) {
    // "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", written by hand (this runs for every
    // date of every stored document).
    const TDateParts p = DecodeDateTime(value);
    // Holds exactly the 24 characters without a terminator, which is why the length is passed to
    // fromUtf16. The year fits its four places because decoding refuses days outside the limits.
    char16_t buf[24];
    // Fills the field from its last digit to its first, so leading zeros come by themselves: 7 in
    // 3 places gives 007. Digits beyond the width would be dropped.
    auto put = [&buf](int at, int number, int digits) {
        for (int k = digits - 1; k >= 0; --k) {
            buf[at + k] = char16_t(u'0' + number % 10);
            number /= 10;
        }
    };
    put(0, p.Year, 4);
    buf[4] = u'-';
    put(5, p.Month, 2);
    buf[7] = u'-';
    put(8, p.Day, 2);
    buf[10] = u'T';
    put(11, p.Hour, 2);
    buf[13] = u':';
    put(14, p.Minute, 2);
    buf[16] = u':';
    put(17, p.Second, 2);
    buf[19] = u'.';
    put(20, p.MilliSecond, 3);
    // The Z is written whatever the value means; no zone is applied, so callers must pass UTC.
    buf[23] = u'Z';
    return QString::fromUtf16(buf, 24);
}

namespace {

// A cursor over ISO text. It holds only a view, so the string must outlive it. A failed Digits may
// already have moved the cursor, whereas a failed Char leaves it in place and can be used to test
// alternatives.
class IsoReader {
public:
    explicit IsoReader(QStringView s) : m_s(s) {}

    // Takes exactly `count` ASCII digits; other Unicode digits and signs are refused. On failure
    // `out` holds the part read so far.
    bool Digits(int count, int& out) {
        out = 0;
        for (int k = 0; k < count; ++k) {
            if (m_pos >= m_s.size() || m_s[m_pos].unicode() < u'0' || m_s[m_pos].unicode() > u'9') return false;
            out = out * 10 + (m_s[m_pos].unicode() - u'0');
            ++m_pos;
        }
        return true;
    }
    bool Char(char16_t c) {
        if (m_pos < m_s.size() && m_s[m_pos].unicode() == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return m_pos >= m_s.size(); }
    bool PeekDigit() const {
        return m_pos < m_s.size() && m_s[m_pos].unicode() >= u'0' && m_s[m_pos].unicode() <= u'9';
    }

private:
    QStringView m_s;
    qsizetype m_pos = 0;
};

}  // namespace

// Accepts a date alone or with hours and minutes; seconds, a fraction after them and a zone may
// follow. Without a zone the time is kept as written, just as with Z. `out` is set only on
// success.
bool TryIsoToDateTime(const QString& text, TDateTime& out) {
    IsoReader r(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!r.Digits(4, year) || !r.Char(u'-') || !r.Digits(2, month) || !r.Char(u'-') || !r.Digits(2, day)) return false;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) return false;
    int64_t offsetMs = 0;
    int64_t fractionMs = 0;
    if (!r.AtEnd()) {
        if (!r.Char(u'T') && !r.Char(u' ')) return false;
        if (!r.Digits(2, hour) || !r.Char(u':') || !r.Digits(2, minute)) return false;
        if (r.Char(u':')) {
            if (!r.Digits(2, second)) return false;
            if (r.Char(u'.')) {
                // One to nine fraction digits, rounded to the millisecond.
                int count = 0;
                int64_t nanos = 0;
                // Each digit is read singly because their number is open. Nine digits give
                // nanoseconds below 1000000000, and a tenth is refused by the check after the
                // loop.
                while (r.PeekDigit() && count < 9) {
                    int d = 0;
                    r.Digits(1, d);
                    nanos = nanos * 10 + d;
                    ++count;
                }
                if (count == 0 || r.PeekDigit()) return false;
                // Scales to nanoseconds whatever the digit count: ".5" becomes 500000000 and then
                // 500 ms, ".1235" becomes 123500000 and rounds to 124 ms.
                for (int k = count; k < 9; ++k) nanos *= 10;
                fractionMs = (nanos + 500000) / 1000000;
            }
        }
        if (r.Char(u'Z')) {
            // UTC as written
        } else if (!r.AtEnd()) {
            int sign = 0;
            if (r.Char(u'+'))
                sign = 1;
            else if (r.Char(u'-'))
                sign = -1;
            else
                return false;
            int oh = 0, om = 0;
            if (!r.Digits(2, oh) || !r.Char(u':') || !r.Digits(2, om) || oh > 23 || om > 59) return false;
            // Kept positive east of UTC and subtracted below: 00:30 at +02:00 becomes 22:30 UTC on
            // the previous day.
            offsetMs = sign * (int64_t(oh) * 3600000 + int64_t(om) * 60000);
        }
        if (!r.AtEnd()) return false;
    }
    TDateTime time = 0;
    // Called only to check the ranges; the result isn't used. The fraction is left out because
    // ".9996" rounds to 1000 ms, which TryEncodeTime would refuse but the linear sum carries into
    // the next second.
    if (!TryEncodeTime(hour, minute, second, 0, time)) return false;
    const int64_t linear = int64_t(date) * kMsPerDay + ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 +
                           fractionMs - offsetMs;
    // Floor division again, testing the limits before FromLinearMs so that a shift past them
    // returns false instead of raising: 0001-01-01T00:00+01:00 falls an hour too early.
    const int64_t dayOf = linear >= 0 ? linear / kMsPerDay : (linear - kMsPerDay + 1) / kMsPerDay;
    if (dayOf < kMinDay || dayOf > kMaxDay) return false;
    out = FromLinearMs(linear);
    return true;
}

TDateTime IsoToDateTime(const QString& text) {
    TDateTime v = 0;
    if (!TryIsoToDateTime(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}

// ---- FormatDateTime ----------------------------------------------------------------

namespace {

// Walks a pattern and appends to one output string, calling itself for the formats the settings
// supply. It keeps a reference to the settings, so it must not outlive them.
class DateTimeFormatter {
public:
    DateTimeFormatter(TDateTime value, const TFormatSettings& fs) : m_value(value), m_fs(fs) {}

    QString Run(const QString& pattern) {
        Append(pattern);
        return m_out;
    }

private:
    // Decodes on first use and keeps the result. A pattern of plain text alone therefore never
    // raises, even for a value out of range.
    const TDateParts& Parts() {
        if (!m_decoded) {
            m_parts = DecodeDateTime(m_value);
            m_decoded = true;
        }
        return m_parts;
    }

    // The width is a minimum: month 12 with width 1 still gives "12".
    void Number(int value, int digits) { m_out += QString::number(value).rightJustified(digits, QLatin1Char('0')); }

    // A list with too few names yields empty text instead of a read past its end.
    static QString NameAt(const QStringList& names, int index) {
        return index >= 0 && index < names.size() ? names[index] : QString();
    }

    static bool StartsWithIgnoreCase(QStringView s, qsizetype pos, QLatin1String what) {
        return s.size() - pos >= what.size() && SameText(s.mid(pos, what.size()).toString(), QString(what));
    }

    void Append(QStringView f) {
        // The pattern runs at level 1 and a format it pulls in at level 2; anything deeper adds
        // nothing. This also ends the recursion when a short date format contains "ddddd" or "c".
        if (m_level >= 2) return;  // as the original: nested formats go two levels deep
        ++m_level;
        char16_t lastToken = u' ';
        bool use12Hour = false;
        qsizetype i = 0;
        const qsizetype n = f.size();
        while (i < n) {
            const QChar starter = f[i];
            ++i;
            char16_t token = starter.unicode();
            if (token >= u'a' && token <= u'z') token = char16_t(token - 32);
            if (token >= u'A' && token <= u'Z') {
                // An M whose last preceding letter token was H means minutes, as in "hh:mm".
                // Separators and quoted text don't reset lastToken, but the N stored here does, so
                // a further M is a month again.
                if (token == u'M' && lastToken == u'H') token = u'N';
                lastToken = token;
            }
            auto count = [&]() {
                int c = 1;
                // Compares with the character as written, so a change of letter case starts a new
                // run: "Dd" is two single tokens.
                while (i < n && f[i] == starter) {
                    ++i;
                    ++c;
                }
                return c;
            };
            switch (token) {
            // One or two letters print the last two digits, three or more the full year: for 2007,
            // "y" gives 07 and "yyy" gives 2007.
            case u'Y': {
                const int c = count();
                if (c <= 2)
                    Number(Parts().Year % 100, 2);
                else
                    Number(Parts().Year, 4);
                break;
            }
            case u'M': {
                const int c = count();
                if (c <= 2)
                    Number(Parts().Month, c);
                else if (c == 3)
                    m_out += NameAt(m_fs.ShortMonthNames, Parts().Month - 1);
                else
                    m_out += NameAt(m_fs.LongMonthNames, Parts().Month - 1);
                break;
            }
            case u'D': {
                const int c = count();
                if (c <= 2)
                    Number(Parts().Day, c);
                else if (c == 3)
                    m_out += NameAt(m_fs.ShortDayNames, DayOfWeek(m_value) - 1);
                else if (c == 4)
                    m_out += NameAt(m_fs.LongDayNames, DayOfWeek(m_value) - 1);
                else if (c == 5)
                    Append(m_fs.ShortDateFormat);
                else
                    Append(m_fs.LongDateFormat);
                break;
            }
            case u'H': {
                // The marker usually stands after the hour, so the pattern is searched ahead.
                // Quoted text is passed over, and the first bare A or H ends the search whether or
                // not it is a marker.
                int c = count();
                // A 12-hour clock when an am/pm marker follows before the next hour.
                bool quoted = false;
                for (qsizetype p = i; p < n; ++p) {
                    const QChar ch = f[p];
                    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                        quoted = !quoted;
                    } else if (!quoted && (ch == QLatin1Char('A') || ch == QLatin1Char('a'))) {
                        if (StartsWithIgnoreCase(f, p, QLatin1String("AM/PM")) || StartsWithIgnoreCase(f, p, QLatin1String("A/P")) ||
                            StartsWithIgnoreCase(f, p, QLatin1String("AMPM")))
                            use12Hour = true;
                        break;
                    } else if (!quoted && (ch == QLatin1Char('H') || ch == QLatin1Char('h'))) {
                        break;
                    }
                }
                int h = Parts().Hour;
                // Hour 0 shows as 12, 15 as 3, and 12 stays. The flag holds for later hours at
                // this level, while a nested format starts with its own.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                Number(h, std::min(c, 2));
                break;
            }
            case u'N':
                Number(Parts().Minute, std::min(count(), 2));
                break;
            case u'S':
                Number(Parts().Second, std::min(count(), 2));
                break;
            case u'T':
                Append(count() == 1 ? m_fs.ShortTimeFormat : m_fs.LongTimeFormat);
                break;
            case u'Z':
                // "z" prints 5 ms as 5, "zzz" as 005.
                Number(Parts().MilliSecond, std::min(count(), 3));
                break;
            case u'A': {
                // The index already stands past the A, so matching starts one back. Four-letter
                // AAAA must be tried before AAA, which would match its first three letters and
                // leave one over.
                const qsizetype p = i - 1;
                const bool pm = Parts().Hour >= 12;
                if (StartsWithIgnoreCase(f, p, QLatin1String("AM/PM"))) {
                    // Copied from the pattern itself, so its letter case is kept: "am/pm" gives
                    // pm, "AM/PM" gives PM. Only the AMPM form uses the texts of the settings.
                    m_out += f.mid(pm ? p + 3 : p, 2);
                    i = p + 5;
                    use12Hour = true;
                } else if (StartsWithIgnoreCase(f, p, QLatin1String("A/P"))) {
                    m_out += f.mid(pm ? p + 2 : p, 1);
                    i = p + 3;
                    use12Hour = true;
                } else if (StartsWithIgnoreCase(f, p, QLatin1String("AMPM"))) {
                    m_out += pm ? m_fs.TimePMString : m_fs.TimeAMString;
                    i = p + 4;
                    use12Hour = true;
                } else if (StartsWithIgnoreCase(f, p, QLatin1String("AAAA"))) {
                    m_out += NameAt(m_fs.LongDayNames, DayOfWeek(m_value) - 1);
                    i = p + 4;
                } else if (StartsWithIgnoreCase(f, p, QLatin1String("AAA"))) {
                    m_out += NameAt(m_fs.ShortDayNames, DayOfWeek(m_value) - 1);
                    i = p + 3;
                } else {
                    m_out += starter;
                }
                break;
            }
            case u'C': {
                count();
                Append(m_fs.ShortDateFormat);
                const TDateParts& p = Parts();
                // At exactly midnight only the date is shown.
                if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MilliSecond != 0) {
                    m_out += QLatin1Char(' ');
                    Append(m_fs.LongTimeFormat);
                }
                break;
            }
            case u'/':
                if (!m_fs.DateSeparator.isNull()) m_out += m_fs.DateSeparator;
                break;
            case u':':
                if (!m_fs.TimeSeparator.isNull()) m_out += m_fs.TimeSeparator;
                break;
            case u'\'':
            case u'"': {
                const qsizetype start = i;
                while (i < n && f[i] != starter) ++i;
                m_out += f.mid(start, i - start);
                if (i < n) ++i;
                break;
            }
            default:
                m_out += starter;
            }
        }
        --m_level;
    }

    TDateTime m_value;
    const TFormatSettings& m_fs;
    TDateParts m_parts;
    bool m_decoded = false;
    int m_level = 0;
    QString m_out;
};

}  // namespace

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs) {
    return DateTimeFormatter(value, fs).Run(pattern);
}

// "ddddd" stands for the short date format, "tt" for the long time format, and "c" for both with
// the time left out at midnight.
QString DateToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("ddddd"), value, fs); }
QString TimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("tt"), value, fs); }
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("c"), value, fs); }

// ---- parsing by the format settings --------------------------------------------------

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The first y, m or d in the format decides the whole order: "dd.mm.yyyy" gives DMY. A format with
// none of them counts as MDY.
DateOrder OrderOf(const QString& shortDateFormat) {
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case u'Y':
            return DateOrder::YMD;
        case u'M':
            return DateOrder::MDY;
        case u'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A cursor over user input that skips spaces before each item. It refers to the text and settings
// without copying them. A failed Date or Time may leave it part way, so another attempt needs a
// new scanner.
class DateScanner {
public:
    DateScanner(const QString& s, const TFormatSettings& fs) : m_s(s), m_fs(fs) {}

    void Blanks() {
        while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(' ')) ++m_pos;
    }
    bool AtEnd() const { return m_pos >= m_s.size(); }
    int Pos() const { return m_pos; }
    void SetPos(int p) { m_pos = p; }

    // Up to four digits (the original stops once the number reaches 1000).
    bool Number(int& value, int& length) {
        Blanks();
        int i = m_pos;
        int v = 0;
        // Leading zeros don't bring v closer to 1000 but do count in `length`, which lets Date
        // tell "0024", the year 24, from the short "24".
        while (i < m_s.size() && m_s[i].unicode() >= u'0' && m_s[i].unicode() <= u'9' && v < 1000) {
            v = v * 10 + (m_s[i].unicode() - u'0');
            ++i;
        }
        if (i == m_pos) return false;
        length = i - m_pos;
        m_pos = i;
        value = v;
        return true;
    }
    bool Char(QChar c) {
        Blanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Text(const QString& what) {
        Blanks();
        // An empty marker text must not match, or it would be found everywhere and decide between
        // morning and afternoon.
        if (what.isEmpty() || m_s.size() - m_pos < what.size()) return false;
        if (!SameText(m_s.mid(m_pos, what.size()), what)) return false;
        m_pos += what.size();
        return true;
    }

    bool Date(TDateTime& out) {
        const DateOrder order = OrderOf(m_fs.ShortDateFormat);
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
        // Two numbers with a separator are the least a date needs; the third may be missing.
        if (!Number(n1, l1) || !Char(m_fs.DateSeparator) || !Number(n2, l2)) return false;
        int y = 0, m = 0, d = 0;
        if (Char(m_fs.DateSeparator)) {
            if (!Number(n3, l3)) return false;
            int yearLength = l3;
            switch (order) {
            case DateOrder::MDY:
                y = n3, m = n1, d = n2;
                break;
            case DateOrder::DMY:
                y = n3, m = n2, d = n1;
                break;
            case DateOrder::YMD:
                y = n1, m = n2, d = n3, yearLength = l1;
                break;
            }
            if (yearLength <= 2) {
                // Two-digit years fall in the window of the current year.
                const int centuryBase = CurrentYear() - m_fs.TwoDigitYearCenturyWindow;
                // With the current year 2024 and a window of 50, centuryBase is 1974: "74" gives
                // 1974, while "73" gives 1973, below the base, and moves to 2073. A window of 0
                // keeps the current century.
                y += centuryBase / 100 * 100;
                if (m_fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
            }
        } else {
            // Without a year the current one is used, and YMD reads the two numbers as month and
            // day, like MDY.
            y = CurrentYear();
            if (order == DateOrder::DMY)
                d = n1, m = n2;
            else
                m = n1, d = n2;
        }
        // Allows a separator after a full date, as in "24.12.2023.". Trailing spaces are skipped
        // too, so AtEnd tells the caller whether a time follows.
        Char(m_fs.DateSeparator);
        Blanks();
        return TryEncodeDate(y, m, d, out);
    }

    // The am/pm marker may stand before or after the time, in the text of the settings or as plain
    // AM and PM. Only the hour is required: "5 pm" gives 17:00.
    bool Time(TDateTime& out) {
        int baseHour = -1;
        if (Text(m_fs.TimeAMString) || Text(QStringLiteral("AM")))
            baseHour = 0;
        else if (Text(m_fs.TimePMString) || Text(QStringLiteral("PM")))
            baseHour = 12;
        int hour = 0, minute = 0, second = 0, msec = 0, junk = 0;
        if (!Number(hour, junk)) return false;
        if (Char(m_fs.TimeSeparator)) {
            if (!Number(minute, junk)) return false;
            if (Char(m_fs.TimeSeparator)) {
                if (!Number(second, junk)) return false;
                // These digits count as whole milliseconds, not as a decimal fraction: after the
                // separator, 5 means 5 ms.
                if (Char(m_fs.DecimalSeparator) && !Number(msec, junk)) return false;
            }
        }
        if (baseHour < 0) {
            if (Text(m_fs.TimeAMString) || Text(QStringLiteral("AM")))
                baseHour = 0;
            else if (Text(m_fs.TimePMString) || Text(QStringLiteral("PM")))
                baseHour = 12;
        }
        if (baseHour >= 0) {
            // With a marker only 1 to 12 are hours. 12 becomes 0 before the base is added, so 12
            // AM is 0 and 12 PM is 12.
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += baseHour;
        }
        Blanks();
        return TryEncodeTime(hour, minute, second, msec, out);
    }

private:
    static int CurrentYear() {
        int y = 0, m = 0, d = 0;
        // Reads the clock, so the meaning of a short or missing year changes with the day it is
        // parsed on.
        DecodeDate(rtl::Now(), y, m, d);
        return y;
    }

    const QString& m_s;
    const TFormatSettings& m_fs;
    int m_pos = 0;
};

// The whole text must be used up, and `out` is written only then; TryStrToDate follows the same
// rule.
bool TryStrToTimeImpl(const QString& text, TDateTime& out, const TFormatSettings& fs) {
    DateScanner s(text, fs);
    TDateTime time = 0;
    if (!s.Time(time) || !s.AtEnd()) return false;
    out = time;
    return true;
}

}  // namespace

bool TryStrToDate(const QString& text, TDateTime& out, const TFormatSettings& fs) {
    DateScanner s(text, fs);
    TDateTime date = 0;
    if (!s.Date(date) || !s.AtEnd()) return false;
    out = date;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& out, const TFormatSettings& fs) {
    DateScanner s(text, fs);
    TDateTime date = 0;
    // Once a date has been read, the rest must be a time or nothing. Only when no date is found is
    // the text tried from its start as a time alone, giving a fraction on day 0.
    if (s.Date(date)) {
        TDateTime time = 0;
        if (s.AtEnd()) {
            out = date;
            return true;
        }
        if (s.Time(time) && s.AtEnd()) {
            // Same sign rule as in EncodeDateTime: before day 0 the time is subtracted.
            out = date >= 0 ? date + time : date - time;
            return true;
        }
        return false;
    }
    return TryStrToTimeImpl(text, out, fs);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToDate(text, v, fs)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return v;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}

TDateTime StrToTime(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToTimeImpl(text, v, fs)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return v;
}

}  // namespace rtl
