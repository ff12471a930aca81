/*
 * Maps the place of a note to the project file's column for reading and writing; a recommended
 * item reads as empty text and a write for it does nothing.
 */
#include "screens/case/NoteTargets.h"

#include "model/ProjectFile.h"

QString NotesColumnText(const TIBF_File& file, TNotesTargetType target) {
    switch (target) {
    case TNotesTargetType::nttAreaItem: return file.AreaItemNotes().ValueOrDefault(QString());
    case TNotesTargetType::nttArea: return file.AreaNotes().ValueOrDefault(QString());
    case TNotesTargetType::nttFile: return file.FileNotes().ValueOrDefault(QString());
    case TNotesTargetType::nttRecommendedItem: break;
    }
    return QString();
}

void SetNotesColumnText(TIBF_File& file, TNotesTargetType target, const QString& text) {
    switch (target) {
    case TNotesTargetType::nttAreaItem: file.SetAreaItemNotes(text); return;
    case TNotesTargetType::nttArea: file.SetAreaNotes(text); return;
    case TNotesTargetType::nttFile: file.SetFileNotes(text); return;
    case TNotesTargetType::nttRecommendedItem: return;
    }
}

// The cast works only while both enums number the places alike, as in nttFile, which is 2 in each.
TNotesTargetType NotesTargetOf(TPhotoNotesTargetType target) { return TNotesTargetType(int(target)); }
