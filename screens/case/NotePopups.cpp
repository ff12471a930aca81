/*
 * Builds the two note pop-ups and puts the edited memo text back into the open project file.
 * FillView copies the dto into the frame and wires the buttons; Done writes the text back and
 * Cancel does not. Each sets what it has to in dto->isChanged before Close, because the owner
 * reads it from its close handler. Notes kept in a column go through WriteNoteText, which parses
 * the column again, lets a callback change one note and stores the whole document, while a
 * recommended item's note is changed in the object the measures engine hands out.
 */
#include "screens/case/NotePopups.h"

#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NoteDialog.h"

#include <QFileInfo>

namespace {

constexpr ui::TAlphaColor kPopupButtonColor = 0xFFCCCCCC;

// Shown by both Done methods when WriteNoteText returns false. The pop-up closes after the message
// all the same.
const QString kNotesNotReadMessage =
    QStringLiteral("The note cannot be saved: the notes it belongs to cannot be read. They are left as they are.");

// A button of the top bar, placed right of those made before it.
TKelvaneButton* AddPopupButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::Right, caption, 15);
    button->SetBounds(100000, 8, 64, 40);  // the right-aligned one furthest right goes rightmost
    // The left margin of 8 is the gap between neighbouring buttons.
    button->SetMargins(ui::Bounds(8, 8, 0, 8));
    button->SetBackgroundColor(kPopupButtonColor);
    button->SetShowFill(true);
    button->SetFontColor(0xFF000000);
    return button;
}

// Reads the column of `target` afresh and, when `changeNote` finds and changes the
// note, writes the column back. False when the column does not read (logged; nothing
// is written).
template <class ChangeNote>
bool WriteNoteText(TNotesTargetType target, ChangeNote changeNote) {
    // Without an application or an open file there is nothing to write to. The result is still
    // true, as false is kept for a column that does not read, the one case the user is told about.
    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;
    if (!file) return true;
    TAreaItemNoteHelper helper;
    // The parse has to succeed before anything is stored, because ToJson below replaces the whole
    // column: writing a helper that did not take in the stored document would lose its other
    // notes.
    try {
        helper.FromJson(NotesColumnText(*file, target));
    } catch (const std::exception& e) {
        LogMessage(ltExcept,
                   QStringLiteral("Note pop-up: the notes column %1 of file %2 cannot be read, nothing is written: %3")
                       .arg(int(target))
                       .arg(file->ID.ToString(), rtl::MessageOf(e)));
        return false;
    }
    // A callback that returns false, as when no note has the wanted id, skips the write, so the
    // column is not reported as changed. That still counts as success here.
    if (changeNote(helper)) SetNotesColumnText(*file, target, helper.ToJson());
    return true;
}

// Both Done methods call this last, so the save takes in the text just written. It also runs for a
// read-only note and after a column that did not read.
void SaveNotesAnchor() {
    if (IApplicationServices* application = Application()) application->SaveAnchor();
}

}  // namespace

// ---- the frames ---------------------------------------------------------------------------------

TSubViewFrmNote::TSubViewFrmNote(ui::Component* owner, bool withPhoto) : TSubViewFrame(owner) {
    // The photo frame is 115 higher than the text frame (651 against 536) to make room for the two
    // captions and the picture.
    SetSize(withPhoto ? 460 : 424, withPhoto ? 651 : 536);
    SetPadding(ui::Bounds(0, 0, 0, 10));

    layTop = new ui::Layout(this);
    layTop->SetName(QStringLiteral("layTop"));
    layTop->SetAlign(ui::AlignLayout::Top);
    layTop->SetHeight(56);
    layTop->SetMargins(ui::Bounds(16, 0, 10, 0));
    layTop->SetParent(this);
    // Made before btnDone, so Done ends up to the right of Cancel.
    btnCancel = AddPopupButton(this, layTop, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    btnDone = AddPopupButton(this, layTop, QStringLiteral("btnDone"), QStringLiteral("Done"));
    // Replaces the black that AddPopupButton gave the caption.
    btnCancel->SetFontColor(0xFFCC0000);
    lblTitle = frames::AddLabel(this, layTop, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, 0xFF333333);
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    // Label4, Label2 and imgPhoto stay null in the text note, so code that serves both frames must
    // not touch them. The y values 60, 90 and 200 follow the order from top to bottom: caption,
    // memo, caption.
    if (withPhoto) {
        Label4 = frames::AddLabel(this, this, QStringLiteral("Label4"), ui::AlignLayout::Top, 15, 0xFF333333,
                                  QStringLiteral("Note"));
        Label4->SetBounds(0, 60, 460, 24);
        Label4->SetMargins(ui::Bounds(10, 0, 10, 0));
    }
    Memo1 = new ui::Memo(this);
    Memo1->SetName(QStringLiteral("Memo1"));
    // In the text note the memo fills what the top bar leaves. In the photo note it is a strip 103
    // high at the top, and the picture takes the rest.
    Memo1->SetAlign(withPhoto ? ui::AlignLayout::Top : ui::AlignLayout::Client);
    Memo1->SetBounds(0, 90, 460, 103);
    Memo1->SetMargins(ui::Bounds(10, 0, 10, 0));
    Memo1->SetWordWrap(true);
    Memo1->SetFontSize(16);
    Memo1->SetParent(this);
    if (withPhoto) {
        Label2 = frames::AddLabel(this, this, QStringLiteral("Label2"), ui::AlignLayout::Top, 15, 0xFF333333,
                                  QStringLiteral("Photo"));
        Label2->SetBounds(0, 200, 460, 24);
        Label2->SetMargins(ui::Bounds(10, 6, 10, 0));
        imgPhoto = new ui::Image(this);
        imgPhoto->SetName(QStringLiteral("imgPhoto"));
        imgPhoto->SetAlign(ui::AlignLayout::Client);
        imgPhoto->SetMargins(ui::Bounds(10, 4, 10, 0));
        imgPhoto->SetWrapMode(ui::ImageWrapMode::Fit);
        imgPhoto->SetParent(this);
    }
}

// ---- text note ----------------------------------------------------------------------------------

TSubControllerTextNote::TSubControllerTextNote()
    : TSubController(kSizeFactor, TOverlayTap::Cancel), dto(std::make_unique<TSubControllerTextNoteDTO>()) {}

// NoteView casts the base class's view to TSubViewFrmTextNote without a check, so the frame made
// here must be of that type.
TSubViewFrame* TSubControllerTextNote::CreateView(ui::Component* owner) { return new TSubViewFrmTextNote(owner); }

void TSubControllerTextNote::FillView() {
    TSubViewFrmTextNote& frame = *NoteView();
    frame.lblTitle->SetText(QStringLiteral("Text Note"));
    frame.Memo1->SetText(dto->text);
    frame.Memo1->SetReadOnly(dto->isReadOnly);
    // The handlers hold a bare pointer to this controller, so it must outlive a click that is
    // still being handled. That is why the owner frees the pop-up on a later turn and not inside
    // OnClose.
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
}

void TSubControllerTextNote::Cancel() {
    DisableForClosing();
    // Set before Close, whose handler reads it.
    dto->isChanged = false;
    Close();
}

void TSubControllerTextNote::Done() {
    TSubViewFrmTextNote& frame = *NoteView();
    DisableForClosing({frame.btnDone});
    if (!dto->isReadOnly) {
        // Means that Done was pressed on an editable note, not that the text differs. It is also
        // true when the note is not found, is a note list or its column does not read; the caller
        // then reloads unchanged notes.
        dto->isChanged = true;
        if (dto->target == TNotesTargetType::nttRecommendedItem) {
            // The action's note takes the text as it stands.
            TransformationV1* transformation =
                dto->me ? dto->me->GetTransformation(dto->measureID, dto->tranformationID) : nullptr;
            // A note list (with its authors and times) is never replaced by a text.
            if (transformation && transformation->actionV1) {
                // A result other than null means the stored text is a note list, not plain text.
                if (JSONNotes::FromNoteListText(transformation->actionV1->note)) {
                    LogMessage(ltInfo, QStringLiteral("Text note: the note of transformation %1 is a note list, "
                                                         "it is left as it is")
                                              .arg(dto->tranformationID));
                } else {
                    transformation->actionV1->note = frame.Memo1->GetText();
                    // The text was changed in the engine's own object, so the engine has to carry
                    // it over to the file.
                    dto->me->UpdateFile();
                }
            }
        } else {
            const bool written = WriteNoteText(dto->target, [this, &frame](TAreaItemNoteHelper& helper) {
                TAreaItemTextNote* note = helper.GetTextNoteByID(dto->jsonID);
                // The document was read afresh, so the note may be gone since the pop-up was
                // filled. Returning false leaves the column as stored.
                if (!note) return false;
                // For example, 6" duct becomes 6″ duct in an area-item note, and 6'' duct, with
                // two apostrophes, in an area or file note.
                const QString replacement =
                    dto->target == TNotesTargetType::nttAreaItem ? DoublePrime() : QStringLiteral("''");
                // The replacement goes through the memo first and the note then takes the memo's
                // text, so what is shown and what is stored agree. A text without quotation marks
                // leaves the memo untouched.
                if (frame.Memo1->GetText().contains(QChar(0x0022)))
                    frame.Memo1->SetText(ReplaceQuotationMarks(frame.Memo1->GetText(), replacement));
                note->text = frame.Memo1->GetText();
                return true;
            });
            if (!written) ui::Dialogs::ShowMessage(kNotesNotReadMessage);
        }
    }
    SaveNotesAnchor();
    Close();
}

// ---- photo note ---------------------------------------------------------------------------------

TSubControllerPhotoNote::TSubControllerPhotoNote()
    : TSubController(kSizeFactor, TOverlayTap::Cancel), dto(std::make_unique<TSubControllerPhotoNoteDTO>()) {}

// Must be a TSubViewFrmPhotoNote, as NoteView casts to it without a check.
TSubViewFrame* TSubControllerPhotoNote::CreateView(ui::Component* owner) { return new TSubViewFrmPhotoNote(owner); }

void TSubControllerPhotoNote::FillView() {
    TSubViewFrmPhotoNote& frame = *NoteView();
    frame.lblTitle->SetText(QStringLiteral("Photo Note"));
    frame.Memo1->SetText(dto->text);
    frame.Memo1->SetReadOnly(dto->isReadOnly);
    // A failure here costs only the picture: it is logged, and the buttons below are still wired,
    // so the note can be read, changed and closed.
    try {
        // A name that is not a plain file name is refused (and logged) there.
        const QString path = TPhotosEncodeDecode::PhotoFilePath(dto->photoPath);
        ui::Bitmap photo;
        if (QFileInfo(path).isFile() && photo.LoadFromFile(path)) frame.imgPhoto->SetBitmap(photo);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Photo note: no picture for %1: %2").arg(dto->photoPath, rtl::MessageOf(e)));
    }
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
}

void TSubControllerPhotoNote::Cancel() {
    DisableForClosing({NoteView()->btnCancel});
    // Set before Close, as in the text note.
    dto->isChanged = false;
    Close();
}

void TSubControllerPhotoNote::Done() {
    TSubViewFrmPhotoNote& frame = *NoteView();
    DisableForClosing({frame.btnDone});
    if (!dto->isReadOnly) {
        dto->isChanged = true;
        // Photo notes have no recommended-item place, so each one is found in a column and no
        // engine branch is needed.
        const bool written = WriteNoteText(NotesTargetOf(dto->target), [this, &frame](TAreaItemNoteHelper& helper) {
            TAreaItemPhotoNote* note = helper.GetPhotoNoteByID(dto->jsonID);
            if (!note) return false;
            // The place makes no difference here: 4" valve becomes 4″ valve even in an area's
            // photo note, where a text note would get two apostrophes.
            if (frame.Memo1->GetText().contains(QChar(0x0022)))
                frame.Memo1->SetText(ReplaceQuotationMarks(frame.Memo1->GetText(), DoublePrime()));
            note->text = frame.Memo1->GetText();
            return true;
        });
        if (!written) ui::Dialogs::ShowMessage(kNotesNotReadMessage);
    }
    SaveNotesAnchor();
    Close();
}
