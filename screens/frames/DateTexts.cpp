#include "screens/frames/DateTexts.h"

namespace frames {

QString DateText(const QString& format, rtl::TDateTime value) {
    if (value == 0) return QString();
    return rtl::FormatDateTime(format, value);
}

QString LocalDateText(const QString& format, rtl::TDateTime utc) {
    // The check comes before the conversion: 0 turned into local time is a time of
    // 29 or 30 December 1899, no longer 0.
    if (utc == 0) return QString();
    return rtl::FormatDateTime(format, rtl::UtcToLocal(utc));
}

QString UnsignedNoteHeading(const QString& when) { return when.isEmpty() ? QStringLiteral("Earlier note") : when; }

}  // namespace frames
