#pragma once
// The device's format settings as one injectable profile. The application pins
// it at start; tests may replace it and restore it with a FormatSettingsScope.

#include <QChar>
#include <QString>
#include <QStringList>

namespace rtl {

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames;  // Jan..Dec
    QStringList LongMonthNames;   // January..December
    QStringList ShortDayNames;    // Sun..Sat
    QStringList LongDayNames;     // Sunday..Saturday
    int TwoDigitYearCenturyWindow = 50;

    // The pinned profile of the application (the values above plus English names).
    static TFormatSettings Pinned();
};

// The process-wide profile used by every conversion that does not take one.
const TFormatSettings& FormatSettings();
// The fixed profile of wire formats (JSON numbers): the period as decimal
// separator, whatever the device says.
const TFormatSettings& InvariantFormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// Replaces the profile for a scope (tests) and restores the previous one.
class FormatSettingsScope {
public:
    explicit FormatSettingsScope(const TFormatSettings& settings);
    ~FormatSettingsScope();
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
    TFormatSettings m_previous;
};

}  // namespace rtl
