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
#include <memory>
#include <optional>
#include <vector>

class TJSONUtilityData;

// The texts looked at.
enum class TFileTexts {
    // What a rehash reads: the configuration and history of the file and of each of its
    // areas, each item's history, and the item notes.
    Rehash,
    // Those, each item's configuration, the signable documents, the measures and
    // proposals documents, the drawings and each utility's monthly data.
    All,
};

// A text that does not read: the object holding it, its member and the reader's error.
struct TUnreadableText {
    QString objectClass;  // the entity class: "TIBF_File", "TIBF_Area", "TIBF_AreaItem", ...
    QString objectID;     // its identity text
    QString member;       // "History", "Configuration", "AreaItemNotes", "JSONDatd", ...
    QString error;
    QString objectName;   // the area's, item's or utility's name, when known

    // What it is, for a log line about the file: "configuration" (the file's own),
    // "history of area {…} [Waiting Room]", "history of item {…} [T12 Lamp]",
    // "AreaItemNotes", "JSONDatd of utility {…} [City Power]", "TieredCosts of
    // TIBF_TieredCost {…}" (the name in brackets when it is known).
    QString Describe() const;
    // "its <Describe()> cannot be read: <error>".
    QString CannotBeRead() const;
    // The text as the user knows it: "its signed documents", "its measures", "its
    // proposals", "its drawings", "the monthly figures of the utility City Power",
    // "the history of the area Waiting Room", ...
    QString WhatTheUserKnows() const;
    // The screens that cannot show it: "Documents", "Items, Proposals", ...
    QString ScreensThatCannotShowIt() const;
};

// The first text of the file (the file's own, its utilities', then its areas' and
// items' in order) that does not read; none when every one does.
std::optional<TUnreadableText> FindUnreadableText(const TIBF_File* file, TFileTexts texts);
// Every text of the file that does not read (the All texts), in that order.
std::vector<TUnreadableText> FindUnreadableTexts(const TIBF_File* file);

// What a utility's monthly data (its JSONData text, "JSONDatd" in the object graph)
// holds: null for no text, empty text and "null"; raises for text that is not a JSON
// object of the monthly data.
std::unique_ptr<TJSONUtilityData> ReadUtilityMonthlyData(const QString& text);
