#pragma once
// Dates as the screens show them, and the headings of notes. The empty date (0, 30
// December 1899: a date never set) shows as empty text, never as 12/30/1899.

#include "platform/rtl/DateTime.h"

#include <QString>

class JSONNotes;

namespace frames {

// The value in the format (FormatDateTime patterns); empty for the empty date.
QString DateText(const QString& format, rtl::TDateTime value);
// A stored UTC time in the format on the device's clock; empty for the empty date.
QString LocalDateText(const QString& format, rtl::TDateTime utc);

// The heading of a note without an author (a note kept as plain text from before notes
// carried their author): its time as shown, or "Earlier note" when it has none. Such a
// note names nobody, neither "by ..." nor "(...)".
QString UnsignedNoteHeading(const QString& when);

// A note list as a memo shows it, newest first: for each note a heading line ("time
// by author:", the time on the device's clock; a note without author its
// UnsignedNoteHeading and a colon), then the lines of its text; lines joined by CR LF.
// Null entries are passed over, logged as entries of `list`.
QString NoteListText(const JSONNotes& notes, const QString& list);

}  // namespace frames
