#pragma once
// Works on one notes document (TAreaItemNotes) while a screen, the synchronisation
// or the proposal engine changes it: load it from a column's text, add, find,
// delete and re-key notes, and write the text back (the caller stores it).
//
// Text comparisons are exact. Lists returned are new lists of notes that stay
// owned by the document. Every operation but FromJson and ToJson needs a loaded
// document and raises rtl::Exception without one.

#include "documents/AreaItemNotes.h"

#include <QList>
#include <QString>
#include <memory>

class TAreaItemNoteHelper {
public:
    TAreaItemNoteHelper() = default;
    TAreaItemNoteHelper(const TAreaItemNoteHelper&) = delete;
    TAreaItemNoteHelper& operator=(const TAreaItemNoteHelper&) = delete;

    // The document, owned by the helper; null until loaded.
    TAreaItemNotes* Notes() const { return FNotes.get(); }

    // Frees the current document and loads one from `text`: empty text or "null" (any
    // letter case) gives an empty document. A text that is valid JSON is taken as it
    // is; only a text that does not parse gets the repair of older stored texts, in
    // which note texts held unescaped double quotes (they become U+2033). Raises the
    // JSON layer's error when even the repaired text cannot be read; the helper then
    // holds no document.
    void FromJson(const QString& text);
    // The document as JSON text; an empty document is created first when none is loaded.
    QString ToJson();

    // Appends a note of the signed-in user (empty user without one), made now in UTC.
    TAreaItemTextNote* AddTextNote(const QString& hash, const QString& text);
    TAreaItemPhotoNote* AddPhotoNote(const QString& hash, const QString& photoFileName, const QString& text);
    TAreaItemPhotoNote* AddPhotoNoteForRecommendation(const QString& measureID, const QString& transformationID,
                                                      const QString& areaCompareID, const QString& photoFileName,
                                                      const QString& text);

    // Frees and removes the first note of that kind with the id; nothing when none.
    void DeleteTextNote(const QString& noteID);
    void DeletePhotoNote(const QString& noteID);

    TAreaItemTextNote* GetTextNoteByID(const QString& noteID) const;
    TAreaItemPhotoNote* GetPhotoNoteByID(const QString& noteID) const;

    QList<TAreaItemTextNote*> GetTextNotesForHash(const QString& hash) const;
    // Photo notes of the hash that are not recommendation photos.
    QList<TAreaItemPhotoNote*> GetPhotoNotesForHash(const QString& hash) const;
    QList<TAreaItemPhotoNote*> GetPhotoNotesForRecommendation(const QString& measureID,
                                                              const QString& transformationID,
                                                              const QString& areaCompareID) const;

    // Moves the notes of `oldHash` (text notes and non-recommendation photo notes) to `newHash`.
    void ChangeNotesHash(const QString& oldHash, const QString& newHash);

    QList<TAreaItemTextNote*> GetTextNotes() const;
    QList<TAreaItemPhotoNote*> GetPhotoNotes() const;

    // The path of a photo address's file in the photo folder; raises
    // rtl::EArgumentException for an address whose file name is not a plain base name.
    static QString GetPhotoPath(const QString& photoPath);
    // Whether a photo address is one of a photo taken on this device ("mobile..." in any case).
    static bool IsMobile(const QString& photoPath);

private:
    TAreaItemNotes& Document() const;

    std::unique_ptr<TAreaItemNotes> FNotes;
};
