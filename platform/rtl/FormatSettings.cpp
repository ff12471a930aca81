/*
 * Keeps one process-wide settings object that conversions fall back on. Its first use builds it
 * from Pinned(); SetFormatSettings overwrites it for good and a FormatSettingsScope for its
 * lifetime. FormatSettings() hands out a reference to that object, so a reference already held
 * shows later replacements.
 */
#include "platform/rtl/FormatSettings.h"

namespace rtl {

TFormatSettings TFormatSettings::Pinned() {
    TFormatSettings fs;
    fs.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                          QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                          QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    fs.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                         QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Sunday comes first, so a DayOfWeek result less one is the index: 7 (Saturday) gives 6.
    fs.ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
    fs.LongDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                       QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
    return fs;
}

namespace {
// Starts out as the pinned profile so conversions work before the application sets it.
TFormatSettings& Global() {
    static TFormatSettings settings = TFormatSettings::Pinned();
    return settings;
}
}  // namespace

const TFormatSettings& FormatSettings() { return Global(); }

const TFormatSettings& InvariantFormatSettings() {
    // Default-built rather than Pinned(): the separators come from the member initialisers, the
    // four name lists stay empty, and SetFormatSettings has no effect on it.
    static const TFormatSettings settings;
    return settings;
}

void SetFormatSettings(const TFormatSettings& settings) { Global() = settings; }

// The old profile is copied in the initialiser list, before the body overwrites it.
FormatSettingsScope::FormatSettingsScope(const TFormatSettings& settings) : m_previous(Global()) {
    Global() = settings;
}

// Nested scopes must end in reverse order; a SetFormatSettings made inside the scope is undone
// too.
FormatSettingsScope::~FormatSettingsScope() { Global() = m_previous; }

}  // namespace rtl
