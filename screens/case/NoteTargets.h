#pragma once
// Where a note of the open project file is kept, and the notes column of each place:
// the file's AreaItemNotes, AreaNotes and FileNotes each hold one notes document; the
// notes of recommended items live in the file's measures instead.

#include <QString>

class TIBF_File;

enum class TNotesTargetType { nttAreaItem = 0, nttArea = 1, nttFile = 2, nttRecommendedItem = 3 };
// The places of photo notes (no recommended items).
enum class TPhotoNotesTargetType { nttAreaItem = 0, nttArea = 1, nttFile = 2 };
// The place of an entry of the notes summary.
using TControllerNotesTargetType = TNotesTargetType;

// The notes column of the place (empty text without a value or for recommended items).
QString NotesColumnText(const TIBF_File& file, TNotesTargetType target);
// Writes the column through the file's setter (the change is reported); nothing for
// recommended items.
void SetNotesColumnText(TIBF_File& file, TNotesTargetType target, const QString& text);
TNotesTargetType NotesTargetOf(TPhotoNotesTargetType target);
