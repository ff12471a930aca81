#pragma once
// The text note pop-up and the photo note pop-up: one note of the open project file
// in a memo (the photo note with its picture), changed and kept with Done or left with
// Cancel (or a tap on the grey layer). The notes summary opens them from a row's
// "View" button.
//
// Both follow the pop-up pattern (screens/frames/SubController.h; frame at 0.9 of the
// host, a tap on the grey layer is Cancel): the caller creates the pop-up, fills its
// dto, sets OnClose, calls Present with its frame as host and frees the pop-up on a
// later turn after OnClose, reading dto->isChanged first. Done on an editable note writes the memo's text into the note
// (the notes column of its place, read afresh; or a recommended item's action note
// through the measures engine) and saves the anchor; on a read-only note it only saves
// the anchor. A notes column that does not read is left as stored: the pop-up says so
// and writes nothing.
//
// A recommended item's note that is a note list is never replaced: Done then writes
// nothing (logged); the notes summary opens such a note read-only.
//
// Quotation marks in a changed text become a double prime (U+2033) in area-item
// notes and in every photo note, two apostrophes in area and file text notes, and stay
// in recommended-item notes; the memo shows the replaced text.

#include "screens/case/NoteTargets.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class TKelvaneButton;
class TMeasuresEngine;
namespace ui {
class Image;
class Label;
class Layout;
class Memo;
}  // namespace ui

struct TSubControllerTextNoteDTO {
    TNotesTargetType target = TNotesTargetType::nttAreaItem;
    QString text;
    bool isChanged = false;             // out
    QString jsonID;                     // the note in its notes document (not recommended items)
    TMeasuresEngine* me = nullptr;      // recommended items; the caller's
    QString measureID;                  // recommended items
    QString tranformationID;            // recommended items
    bool isReadOnly = false;
};

struct TSubControllerPhotoNoteDTO {
    TPhotoNotesTargetType target = TPhotoNotesTargetType::nttAreaItem;
    QString text;
    QString photoPath;  // "mobile://" or "portal://" and the file name, or the file name
    bool isChanged = false;  // out
    QString jsonID;
    bool isReadOnly = false;
};

// The frame of both pop-ups: a title, Cancel and Done in the top bar, the memo, and in
// the photo note the picture under it.
class TSubViewFrmNote : public TSubViewFrame {
public:
    TSubViewFrmNote(ui::Component* owner, bool withPhoto);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmNote"); }

    ui::Layout* layTop = nullptr;
    ui::Label* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::Label* Label4 = nullptr;  // "Note" (photo note)
    ui::Memo* Memo1 = nullptr;
    ui::Label* Label2 = nullptr;  // "Photo" (photo note)
    ui::Image* imgPhoto = nullptr;
};

class TSubViewFrmTextNote : public TSubViewFrmNote {
public:
    explicit TSubViewFrmTextNote(ui::Component* owner) : TSubViewFrmNote(owner, false) {}
    QString ClassName() const override { return QStringLiteral("TSubViewFrmTextNote"); }
};

class TSubViewFrmPhotoNote : public TSubViewFrmNote {
public:
    explicit TSubViewFrmPhotoNote(ui::Component* owner) : TSubViewFrmNote(owner, true) {}
    QString ClassName() const override { return QStringLiteral("TSubViewFrmPhotoNote"); }
};

class TSubControllerTextNote : public TSubController {
public:
    TSubControllerTextNote();

    void Done() override;
    void Cancel() override;

    // The frame while presented.
    TSubViewFrmTextNote* NoteView() const { return static_cast<TSubViewFrmTextNote*>(view); }

    std::unique_ptr<TSubControllerTextNoteDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;
};

class TSubControllerPhotoNote : public TSubController {
public:
    TSubControllerPhotoNote();

    void Done() override;
    void Cancel() override;

    TSubViewFrmPhotoNote* NoteView() const { return static_cast<TSubViewFrmPhotoNote*>(view); }

    std::unique_ptr<TSubControllerPhotoNoteDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    // Also loads the photo from the photo folder; a file that is not there (or a name
    // that is not a plain file name) leaves the picture empty.
    void FillView() override;
};
