#pragma once
// TDateTime as the original has it: a double of days since 1899-12-30 with the
// time of day as the fraction. Calendar arithmetic, local/UTC conversion, the
// ISO 8601 form used in every stored and exchanged document, and the
// FormatDateTime patterns of the original run-time library.

#include "platform/rtl/FormatSettings.h"

#include <QString>
#include <cstdint>

namespace rtl {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
    friend bool operator==(const TDateParts&, const TDateParts&) = default;
};

// Encoding raises EConvertError for an invalid date or time; Try* variants return false.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
// Decoding rounds to the nearest millisecond first (so 0.999999999 days is 1 day 00:00:00.000).
TDateParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncHour(TDateTime value, int64_t hours = 1);
TDateTime IncMinute(TDateTime value, int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t msecs = 1);
TDateTime IncMonth(TDateTime value, int months = 1);
// Whole days between two moments (fractions dropped), always >= 0.
int64_t DaysBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// Current time, from the process clock (see rtl::Clock in TimerService.h).
TDateTime Now();
TDateTime NowUtc();
TDateTime Date();
TDateTime Time();

// Conversions between the system time zone and UTC. In the repeated hour at the
// end of daylight-saving time, LocalToUtc uses the standard-time offset.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);

// ISO 8601 text "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ" of the stored value, no zone conversion.
QString DateTimeToIso(TDateTime value);
// Reads the ISO form back without zone conversion. Accepts "YYYY-MM-DD",
// "YYYY-MM-DDThh:mm[:ss[.fff]]" (one to nine fraction digits, rounded to the
// millisecond) with an optional "Z" or "+hh:mm"/"-hh:mm" (an offset is applied to
// give UTC clock time), and a space in place of "T". Raises
// EConvertError with the text for anything else.
TDateTime IsoToDateTime(const QString& text);
bool TryIsoToDateTime(const QString& text, TDateTime& out);

// FormatDateTime patterns: y yy yyyy m mm mmm mmmm d dd ddd dddd h hh n nn s ss z zzz
// am/pm a/p ampm c ddddd dddddd t tt / : and quoted literals, as the original.
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
// Parse by the short date format's order (M/d/yyyy), with an optional time part.
TDateTime StrToDate(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const QString& text, TDateTime& out, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& text, TDateTime& out, const TFormatSettings& fs = FormatSettings());

}  // namespace rtl
