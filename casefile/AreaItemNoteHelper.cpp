/*
 * Keeps one notes document in memory: reads it from JSON, adds, finds, rehashes and deletes its
 * text and photo notes, and writes it back as JSON. FromJson or ToJson has to come first, because
 * the methods that work on notes reach them through Document(), which raises while none is loaded.
 * Notes handed out are pointers into the document's own lists, so a change made through them shows
 * up in the next ToJson. Photo notes share one list but are of two kinds, told apart by
 * isRecommendation: ordinary ones are found by hash, recommendation ones by three ids.
 */
#include "casefile/AreaItemNoteHelper.h"

#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"

#include <QRegularExpression>

namespace {

// Older texts were stored with the double quotes of note texts unescaped, which is
// not JSON. The repair makes every escaped quote a plain one, then takes each
// "text" value up to the first `",` and turns the quotes inside it into U+2033.
// A note text holding `",` itself ends its value early; such a text may stay unreadable.
QString RepairLegacyText(const QString& stored) {
    // Brings escaped and bare quotes to one form, so the steps below treat a text that mixes them
    // alike.
    const QString text = QString(stored).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    QString working = text;
    // The lazy group stops at the first quote followed by a comma. For "text":"5" pipe", it
    // captures 5" pipe, and the value is written back as "text":"5″ pipe", with only its outer
    // quotes left as JSON syntax.
    static const QRegularExpression textValue(QStringLiteral("(\"text\":\\s*\")(.*?)\","));
    QRegularExpressionMatchIterator it = textValue.globalMatch(text);
    // Matches come from the unchanged text while the replacements go into the working copy, so a
    // replacement cannot disturb the matches still to come.
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString matched = match.captured(0);
        if (matched.isEmpty()) continue;
        QString noteText = rtl::StringReplace(matched, QStringLiteral("\"text\": \""), QString(), true, true);
        noteText = rtl::StringReplace(noteText, QStringLiteral("\"text\":\""), QString(), true, true);
        noteText = rtl::StringReplace(noteText, QStringLiteral("\","), QString(), true, true);
        // A value without inner quotes is already valid and keeps its stored spelling.
        if (!noteText.contains(QLatin1Char('"'))) continue;
        noteText.replace(QLatin1Char('"'), QChar(0x2033));
        const QString wrapped = QStringLiteral("\"text\":\"") + noteText + QStringLiteral("\",");
        working = rtl::StringReplace(working, matched, wrapped, true, true);
    }
    return working;
}

// Returns the first note whose id is exactly equal, case included, or null. Null entries are
// stepped over; the note stays in the list.
template <class T>
T* FindByID(const meta::TObjectList<T>& notes, const QString& noteID) {
    for (T* note : notes) {
        if (note && note->id == noteID) return note;
    }
    return nullptr;
}

template <class T>
void DeleteByID(meta::TObjectList<T>& notes, const QString& noteID) {
    // Goes by index because Delete needs one, and returns right after the removal, before the
    // shifted positions could matter. An unknown id changes nothing.
    for (int i = 0; i < notes.Count(); ++i) {
        if (notes[i] && notes[i]->id == noteID) {
            notes.Delete(i);
            return;
        }
    }
}

// A stored array may hold null where a note was expected: it is no note.
template <class T>
QList<T*> AllOf(const meta::TObjectList<T>& notes) {
    QList<T*> result;
    for (T* note : notes) {
        if (note) result.append(note);
    }
    return result;
}

}  // namespace

// Const, yet gives out a changeable document, which is why the const getters can return notes that
// callers may edit.
TAreaItemNotes& TAreaItemNoteHelper::Document() const {
    if (!FNotes) throw rtl::Exception(QStringLiteral("No notes document is loaded"));
    return *FNotes;
}

// Replaces the loaded document. The old one is dropped first and the new one stored only once
// fully converted, so after an exception no document is loaded. An empty text or "null" in any
// case gives an empty document.
void TAreaItemNoteHelper::FromJson(const QString& text) {
    FNotes.reset();
    if (text.isEmpty() || rtl::AsciiLowerCase(text) == u"null") {
        FNotes = std::make_unique<TAreaItemNotes>();
        return;
    }
    // A text that parses is never altered: quotes escaped in it are the note's own.
    std::unique_ptr<json::Node> document;
    try {
        document = json::Parse(text);
    } catch (const json::EJsonParseError&) {
        // Outside the try: if the repaired text does not parse either, that error reaches the
        // caller.
        document = json::Parse(RepairLegacyText(text));
    }
    std::unique_ptr<TAreaItemNotes> notes = json::JsonToObject<TAreaItemNotes>(*document);
    if (!notes) throw json::EConversionError(QStringLiteral("JSON conversion failed: the notes text holds no document"));
    FNotes = std::move(notes);
}

// Does not raise when nothing is loaded: it creates an empty document, which stays loaded, so
// notes can be added afterwards.
QString TAreaItemNoteHelper::ToJson() {
    if (!FNotes) FNotes = std::make_unique<TAreaItemNotes>();
    return json::ObjectToJsonString(FNotes.get());
}

// Fetches the document before building the note, so a missing one raises with nothing created. The
// returned pointer is the entry in the list, not a copy.
TAreaItemTextNote* TAreaItemNoteHelper::AddTextNote(const QString& hash, const QString& text) {
    TAreaItemNotes& notes = Document();
    auto note = std::make_unique<TAreaItemTextNote>();
    note->id = rtl::TGUID::NewGuid().ToString();
    note->hash = hash;
    note->text = text;
    note->lastChangedDateTime = rtl::NowUtc();
    note->userID = CurrentUserID();
    note->userName = CurrentUserFullname();
    // The unique_ptr keeps the note until Add has returned, so an exception on the way frees it;
    // release then leaves it to the list.
    notes.textNotes.Add(note.get());
    return note.release();
}

TAreaItemPhotoNote* TAreaItemNoteHelper::AddPhotoNote(const QString& hash, const QString& photoFileName,
                                                      const QString& text) {
    TAreaItemNotes& notes = Document();
    auto note = std::make_unique<TAreaItemPhotoNote>();
    note->id = rtl::TGUID::NewGuid().ToString();
    note->hash = hash;
    note->text = text;
    note->lastChangedDateTime = rtl::NowUtc();
    note->userid = CurrentUserID();
    note->isReadOnly = false;
    note->isRecommendation = false;
    note->photoPath = QStringLiteral("mobile://") + photoFileName;
    notes.photoNotes.Add(note.get());
    return note.release();
}

// Adds an ordinary photo note with an empty hash, then marks it and sets the three ids by which
// GetPhotoNotesForRecommendation finds it.
TAreaItemPhotoNote* TAreaItemNoteHelper::AddPhotoNoteForRecommendation(const QString& measureID,
                                                                       const QString& transformationID,
                                                                       const QString& areaCompareID,
                                                                       const QString& photoFileName,
                                                                       const QString& text) {
    TAreaItemPhotoNote* note = AddPhotoNote(QString(), photoFileName, text);
    note->isRecommendation = true;
    note->measureID = measureID;
    note->transformationID = transformationID;
    note->areaCompareID = areaCompareID;
    return note;
}

void TAreaItemNoteHelper::DeleteTextNote(const QString& noteID) { DeleteByID(Document().textNotes, noteID); }

void TAreaItemNoteHelper::DeletePhotoNote(const QString& noteID) { DeleteByID(Document().photoNotes, noteID); }

TAreaItemTextNote* TAreaItemNoteHelper::GetTextNoteByID(const QString& noteID) const {
    return FindByID(Document().textNotes, noteID);
}

TAreaItemPhotoNote* TAreaItemNoteHelper::GetPhotoNoteByID(const QString& noteID) const {
    return FindByID(Document().photoNotes, noteID);
}

QList<TAreaItemTextNote*> TAreaItemNoteHelper::GetTextNotesForHash(const QString& hash) const {
    QList<TAreaItemTextNote*> result;
    for (TAreaItemTextNote* note : Document().textNotes) {
        if (note && note->hash == hash) result.append(note);
    }
    return result;
}

// Leaves recommendation notes out, so asking for an empty hash does not return them although
// theirs is empty.
QList<TAreaItemPhotoNote*> TAreaItemNoteHelper::GetPhotoNotesForHash(const QString& hash) const {
    QList<TAreaItemPhotoNote*> result;
    for (TAreaItemPhotoNote* note : Document().photoNotes) {
        if (note && note->hash == hash && !note->isRecommendation) result.append(note);
    }
    return result;
}

// All three ids must match; the hash plays no part.
QList<TAreaItemPhotoNote*> TAreaItemNoteHelper::GetPhotoNotesForRecommendation(const QString& measureID,
                                                                               const QString& transformationID,
                                                                               const QString& areaCompareID) const {
    QList<TAreaItemPhotoNote*> result;
    for (TAreaItemPhotoNote* note : Document().photoNotes) {
        if (note && note->isRecommendation && note->measureID == measureID && note->transformationID == transformationID &&
            note->areaCompareID == areaCompareID)
            result.append(note);
    }
    return result;
}

// Moves ordinary notes only, since recommendation photos are not found by hash. If newHash already
// has notes, both groups are merged and can no longer be separated by hash.
void TAreaItemNoteHelper::ChangeNotesHash(const QString& oldHash, const QString& newHash) {
    // The getter returns a separate list of pointers, so changing the hashes does not affect the
    // loop.
    for (TAreaItemTextNote* note : GetTextNotesForHash(oldHash)) note->hash = newHash;
    for (TAreaItemPhotoNote* note : GetPhotoNotesForHash(oldHash)) note->hash = newHash;
}

QList<TAreaItemTextNote*> TAreaItemNoteHelper::GetTextNotes() const { return AllOf(Document().textNotes); }

// Returns both kinds of photo note, unlike the getter by hash.
QList<TAreaItemPhotoNote*> TAreaItemNoteHelper::GetPhotoNotes() const { return AllOf(Document().photoNotes); }

QString TAreaItemNoteHelper::GetPhotoPath(const QString& photoPath) { return TPhotosEncodeDecode::PhotoFilePath(photoPath); }

bool TAreaItemNoteHelper::IsMobile(const QString& photoPath) { return TPhotosEncodeDecode::IsMobile(photoPath); }
