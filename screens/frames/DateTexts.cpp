/*
 * Turns stored times into display text and note lists into memo text. NoteListText takes each
 * note's time through LocalDateText, then lets UnsignedNoteHeading supply the heading when the
 * author is empty.
 */
#include "screens/frames/DateTexts.h"

#include "documents/LocalNotesStore.h"
#include "screens/frames/NullEntry.h"

#include <QRegularExpression>
#include <QStringList>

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

QString NoteListText(const JSONNotes& notes, const QString& list) {
    // CR LF stands first so that it counts as one break; tried after the single characters,
    // "a\r\nb" would gain an empty line between a and b.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    // Runs from the last entry to the first, which puts the newest note on top.
    for (int i = notes.Notes.Count() - 1; i >= 0; --i) {
        const JSONNote* note = notes.Notes[i];
        if (NullEntry(note, list)) continue;
        const QString when = LocalDateText(QStringLiteral("c"), note->lastChangedDateTime);
        lines << (note->userName.isEmpty() ? UnsignedNoteHeading(when) + u':'
                                           : QStringLiteral("%1 by %2:").arg(when, note->userName));
        // Splitting an empty text still yields one empty string, so such a note shows a blank line
        // under its heading.
        lines << note->text.split(lineBreak);
    }
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace frames
