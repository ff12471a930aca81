#pragma once
// The text note pop-up and the photo note pop-up: one note of the open project file
// in a memo (the photo note with its picture), changed and kept with Done or left with
// Cancel (or a tap on the grey layer). The notes summary opens them from a row's
// "View" button.
//
// The caller creates the pop-up, fills its dto, sets OnClose, calls Present with its
// frame as host and frees the pop-up on a later turn after OnClose, reading
// dto->isChanged first. Done on an editable note writes the memo's text into the note
// (the notes column of its place, read afresh; or a recommended item's action note
// through the measures engine) and saves the anchor; on a read-only note it only saves
// the anchor. A notes column that does not read is left as stored: the pop-up says so
// and writes nothing.
//
// Quotation marks in a changed text become a double prime (U+2033) in area-item
// notes and in every photo note, two apostrophes in area and file text notes, and stay
// in recommended-item notes; the memo shows the replaced text.

#include "platform/rtl/Object.h"
#include "platform/ui/Shapes.h"
#include "screens/case/NoteTargets.h"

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
class TSubViewFrmNote : public ui::Rectangle {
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

class TSubControllerTextNote : public rtl::TObject {
public:
    static constexpr float kSizeFactor = 0.9f;

    TSubControllerTextNote();
    // Detaches the grey layer from the host and frees it with the frame.
    ~TSubControllerTextNote() override;

    void Present(ui::Control* host);
    void Done();
    void Cancel();

    ui::Rectangle* background = nullptr;
    TSubViewFrmTextNote* view = nullptr;
    ui::TNotifyEvent OnClose;
    std::unique_ptr<TSubControllerTextNoteDTO> dto;
};

class TSubControllerPhotoNote : public rtl::TObject {
public:
    static constexpr float kSizeFactor = 0.9f;

    TSubControllerPhotoNote();
    ~TSubControllerPhotoNote() override;

    // Also loads the photo from the photo folder; a file that is not there (or a name
    // that is not a plain file name) leaves the picture empty.
    void Present(ui::Control* host);
    void Done();
    void Cancel();

    ui::Rectangle* background = nullptr;
    TSubViewFrmPhotoNote* view = nullptr;
    ui::TNotifyEvent OnClose;
    std::unique_ptr<TSubControllerPhotoNoteDTO> dto;
};
