#pragma once
// The document texts a project file keeps in its members and those of its areas and
// items, read with the readers the screens, the rehash and the synchronisation use, to
// find one that does not read before any of them is relied on: the rehash skips such
// a file, the download refuses it.
//
// Null, empty and "null" texts read as they always do (no document, or a new one);
// text that does not parse, nests past the parser's depth, holds another kind of
// value where a document belongs or a date in another form than ISO 8601 does not.

#include "model/ProjectFile.h"

#include <QString>
#include <optional>

// The texts looked at.
enum class TFileTexts {
    // What a rehash reads: the configuration and history of the file and of each of its
    // areas, each item's history, and the item notes.
    Rehash,
    // Those, each item's configuration, the signable documents, and the measures and
    // proposals documents.
    All,
};

// A text that does not read: the object holding it, its member and the reader's error.
struct TUnreadableText {
    QString objectClass;  // the entity class: "TIBF_File", "TIBF_Area", "TIBF_AreaItem", ...
    QString objectID;     // its identity text
    QString member;       // "History", "Configuration", "AreaItemNotes", ...
    QString error;

    // What it is, for a log line about the file: "configuration" (the file's own),
    // "history of area {…}", "history of item {…}", "AreaItemNotes", "TieredCosts of
    // TIBF_Utility {…}".
    QString Describe() const;
    // "its <Describe()> cannot be read: <error>".
    QString CannotBeRead() const;
};

// The first text of the file (the file's own, then its areas' and items' in order)
// that does not read; none when every one does.
std::optional<TUnreadableText> FindUnreadableText(const TIBF_File* file, TFileTexts texts);
