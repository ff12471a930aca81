/*
 * Reads, edits and writes two kinds of saved notes: notes grouped by class identifier, and flat
 * lists that record author and time. Text from storage passes a check for "no document" before it
 * is parsed, and the readers differ in what they do with text that is no JSON object: raise, wrap
 * it as a note, or give null. Identifiers and texts are compared without regard to letter case,
 * both when looking for duplicates and when deleting.
 */
#include "documents/LocalNotesStore.h"

#include "model/ApplicationServices.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"

const QString JSONNotes::kDuplicateNoteMessage =
    QStringLiteral("Unable to copy this Saved Note to your notes.\r\nIt is already in your notes.");

namespace {

// Both sides lower-cased, then compared exactly.
bool SameNotesText(const QString& a, const QString& b) { return rtl::UnicodeLowerCase(a) == rtl::UnicodeLowerCase(b); }

// No document: empty text, white space only, or the JSON literal null.
bool IsNoNotesDocument(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == u"null";
}

// The text's JSON document; null when the text is not JSON.
std::unique_ptr<json::Node> ParsedOrNull(const QString& text) {
    try {
        // Only a parse error becomes null; any other exception passes through to the caller.
        return json::Parse(text);
    } catch (const json::EJsonParseError&) {
        return nullptr;
    }
}

template <class T>
void DeleteFirstNoteWithID(meta::TObjectList<T>& notes, const QString& noteID) {
    for (int i = 0; i < notes.Count(); ++i) {
        if (notes[i] && SameNotesText(notes[i]->id, noteID)) {
            // Deleting changes the indexes, so the loop ends here; a second note with the same id
            // would stay.
            notes.Delete(i);
            return;
        }
    }
}

}  // namespace

// ---- saved notes of area-item classes ---------------------------------------------------------

std::unique_ptr<JSONLocalNotesWithClassIdentifiers> JSONLocalNotesWithClassIdentifiers::FromJSONString(
    const QString& text) {
    if (IsNoNotesDocument(text)) return std::make_unique<JSONLocalNotesWithClassIdentifiers>();
    const std::unique_ptr<json::Node> document = json::Parse(text);
    if (!document->IsObject())
        throw json::EConversionError(
            QStringLiteral("JSON conversion failed: JSONLocalNotesWithClassIdentifiers needs a JSON object"));
    return json::JsonToObject<JSONLocalNotesWithClassIdentifiers>(*document);
}

QString JSONLocalNotesWithClassIdentifiers::ToJSONString() const { return json::ObjectToJsonString(this); }

JSONLocalNotes* JSONLocalNotesWithClassIdentifiers::GetNotes(const QString& classIdentifier) const {
    for (JSONLocalNotes* group : items) {
        if (group && SameNotesText(group->classIdentifier, classIdentifier)) return group;
    }
    return nullptr;
}

// Gives null when the group already holds the text in any letter case: after "Check fan", adding
// "check FAN" is refused. The same text under another class identifier is accepted, since only the
// one group is searched.
JSONLocalNote* JSONLocalNotesWithClassIdentifiers::AddNote(const QString& classIdentifier, const QString& text) {
    JSONLocalNotes* group = GetNotes(classIdentifier);
    if (group) {
        for (const JSONLocalNote* note : group->notes) {
            if (note && SameNotesText(note->text, text)) return nullptr;
        }
    } else {
        auto added = std::make_unique<JSONLocalNotes>();
        added->classIdentifier = classIdentifier;
        group = added.get();
        items.Add(added.release());
    }
    auto note = std::make_unique<JSONLocalNote>();
    note->id = rtl::TGUID::NewGuid().ToString();
    note->text = text;
    // The list and the caller get the same note; it belongs to the group, so the caller must not
    // delete it.
    group->notes.Add(note.get());
    return note.release();
}

void JSONLocalNotesWithClassIdentifiers::DeleteNote(const QString& classIdentifier, const QString& noteID) {
    if (JSONLocalNotes* group = GetNotes(classIdentifier)) DeleteFirstNoteWithID(group->notes, noteID);
}

// ---- note lists with author and time ----------------------------------------------------------

std::unique_ptr<JSONNotes> JSONNotes::FromJSONString(const QString& text) {
    if (IsNoNotesDocument(text)) return std::make_unique<JSONNotes>();
    const std::unique_ptr<json::Node> document = ParsedOrNull(text);
    // Valid JSON that is no object, such as 42 or [1], is treated as plain text below. An object
    // whose members do not fit is not: its conversion error reaches the caller.
    if (document && document->IsObject()) return json::JsonToObject<JSONNotes>(*document);
    // Plain text kept in the column before notes were stored as JSON: one note that
    // nobody known wrote, at a time not known (the signed-in user reading it now wrote
    // none of it).
    auto notes = std::make_unique<JSONNotes>();
    auto note = std::make_unique<JSONNote>();
    note->id = rtl::TGUID::NewGuid().ToString();
    note->text = text;
    // The same replacement of the quotation mark as in AddNote, so that adding this text again is
    // recognised as a duplicate.
    note->text.replace(QChar(0x0022), QChar(0x2033));
    notes->Notes.Add(note.release());
    return notes;
}

// The strict counterpart of FromJSONString: text that is no note list gives null rather than a
// note made from it, and conversion errors give null too.
std::unique_ptr<JSONNotes> JSONNotes::FromNoteListText(const QString& text) {
    if (IsNoNotesDocument(text)) return nullptr;
    const std::unique_ptr<json::Node> document = ParsedOrNull(text);
    if (!document || !document->IsObject()) return nullptr;
    try {
        return json::JsonToObject<JSONNotes>(*document);
    } catch (const json::EConversionError&) {
        return nullptr;
    }
}

QString JSONNotes::ToJSONString(rtl::TDateTime undatedNotesTime) const {
    bool undated = false;
    // A time of 0 marks a note as undated; null entries do not count.
    for (const JSONNote* note : Notes) undated = undated || (note && note->lastChangedDateTime == 0);
    if (!undated) return json::ObjectToJsonString(this);
    // A copy carries the time the undated notes are written with; the list itself
    // keeps them undated, so that every writing gives them the same time.
    const rtl::TDateTime time = undatedNotesTime != 0 ? undatedNotesTime : rtl::LocalToUtc(rtl::Now());
    JSONNotes written;
    for (const JSONNote* note : Notes) {
        if (!note) {
            // Null entries are kept, so the written list has the same length and positions as this
            // one.
            written.Notes.Add(nullptr);
            continue;
        }
        auto copy = std::make_unique<JSONNote>();
        // Members are copied one by one, so a new member of JSONNote must be added here or it is
        // missing from the text whenever some note is undated.
        copy->id = note->id;
        copy->text = note->text;
        // With times 0 and 45000.5 and an undatedNotesTime of 45100, the notes are written with
        // 45100 and 45000.5.
        copy->lastChangedDateTime = note->lastChangedDateTime != 0 ? note->lastChangedDateTime : time;
        copy->userID = note->userID;
        copy->userName = note->userName;
        written.Notes.Add(copy.release());
    }
    return json::ObjectToJsonString(&written);
}

JSONNote* JSONNotes::AddNote(const QString& text) {
    QString replaced = text;
    // Done before the search, because stored texts already carry the replaced character and would
    // otherwise not match.
    replaced.replace(QChar(0x0022), QChar(0x2033));
    for (const JSONNote* note : Notes) {
        if (note && SameNotesText(note->text, replaced)) {
            // Without an application object to show the message, it goes to the log instead.
            if (IApplicationServices* application = Application()) application->ShowMessage(kDuplicateNoteMessage);
            else LogMessage(ltInfo, kDuplicateNoteMessage);
            return nullptr;
        }
    }
    auto note = std::make_unique<JSONNote>();
    note->id = rtl::TGUID::NewGuid().ToString();
    note->text = replaced;
    note->lastChangedDateTime = rtl::LocalToUtc(rtl::Now());
    note->userID = CurrentUserID();
    note->userName = CurrentUserFullname();
    Notes.Add(note.get());
    return note.release();
}

void JSONNotes::DeleteNote(const QString& noteID) { DeleteFirstNoteWithID(Notes, noteID); }
