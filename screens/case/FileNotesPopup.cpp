/*
 * Shows the text notes of the current file in a grid and lets the user add, edit and delete them,
 * writing nothing to the file before Done. FillView parses the stored JSON through the note helper
 * and fills textNotes; new notes collect in textNotesAdded and removed stored ones in
 * textNotesDeleted. Done replays the deletions and additions on the helper, puts its JSON into the
 * file and saves, while Cancel closes without writing. Both detach the grid before closing. If the
 * JSON does not parse, documentRead stays false, which blocks adding and storing.
 */
#include "screens/case/FileNotesPopup.h"

#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NoteGlyphs.h"
#include "screens/frames/DateTexts.h"

#include <algorithm>

namespace {

constexpr ui::TAlphaColor kFileNotesButtonColor = 0xFFCCCCCC;
// The grid's rows are as high when the pop-up opens as after a change (as in the
// other notes grids).
constexpr float kFileNotesRowHeight = 45;

const QString kFileNotesNotReadMessage =
    QStringLiteral("The notes of this file cannot be read. They are left as they are.\r\n");

// The height of 40 and the margins of 8 add up to 8 + 40 + 8 = 56, the height of the top and
// bottom bars; change them together.
TKelvaneButton* AddFileNotesButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                   const QString& caption, ui::AlignLayout align, float width) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, align, caption, 15);
    button->SetSize(width, 40);
    button->SetMargins(ui::Bounds(8, 8, 8, 8));
    button->SetBackgroundColor(kFileNotesButtonColor);
    button->SetShowFill(true);
    button->SetFontColor(0xFF000000);
    return button;
}

template <class ColumnType>
ColumnType* AddFileNotesColumn(ui::Component* owner, ui::Grid* grid, const QString& name, const QString& header,
                               float width) {
    auto* column = new ColumnType(owner);
    column->SetName(name);
    column->SetHeader(header);
    column->SetWidth(width);
    column->SetReadOnly(true);
    grid->AddColumn(column);
    return column;
}

// The short date of a stored UTC time, on the device's calendar.
QString ShortLocalDate(rtl::TDateTime utc) { return frames::LocalDateText(QStringLiteral("ddddd"), utc); }

// The grid's "Date/User" cell: the user, a blank and the short date in parentheses,
// alike for the notes read and those added; the date alone without a user.
QString NoteUserAndDate(const TAreaItemTextNote& note) {
    const QString date = ShortLocalDate(note.lastChangedDateTime);
    return note.userName.isEmpty() ? date : note.userName + QStringLiteral(" (") + date + QStringLiteral(")");
}

// Null without an application or an open file. FillView then shows an empty list, and Done closes
// without storing.
TIBF_File* FileNotesCurrentFile() { return Application() ? Application()->CurrentFile() : nullptr; }

}  // namespace

// ---- the frame ----------------------------------------------------------------------------------

TSubViewFrmAreaItemNotes::TSubViewFrmAreaItemNotes(ui::Component* owner) : TSubViewFrame(owner) {
    SetSize(508, 620);
    ImageList1 = frames::CreateNoteGlyphs(this);

    layTop = new ui::Layout(this);
    layTop->SetName(QStringLiteral("layTop"));
    layTop->SetAlign(ui::AlignLayout::Top);
    layTop->SetHeight(56);
    layTop->SetMargins(ui::Bounds(16, 0, 8, 0));
    layTop->SetParent(this);
    btnAddNote = AddFileNotesButton(this, layTop, QStringLiteral("btnAddNote"), QStringLiteral("New Note"),
                                    ui::AlignLayout::Right, 107);
    lblTitle = frames::AddLabel(this, layTop, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, 0xFF333333);
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    layBottom = new ui::Layout(this);
    layBottom->SetName(QStringLiteral("layBottom"));
    layBottom->SetAlign(ui::AlignLayout::Bottom);
    layBottom->SetHeight(56);
    layBottom->SetMargins(ui::Bounds(8, 0, 8, 0));
    layBottom->SetParent(this);
    btnCancel = AddFileNotesButton(this, layBottom, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                                   ui::AlignLayout::Left, 64);
    btnCancel->SetFontColor(0xFFCC0000);
    btnDone = AddFileNotesButton(this, layBottom, QStringLiteral("btnDone"), QStringLiteral("Done"),
                                 ui::AlignLayout::Right, 64);

    sgNotes = new ui::StringGrid(this);
    sgNotes->SetName(QStringLiteral("sgNotes"));
    sgNotes->SetAlign(ui::AlignLayout::Client);
    sgNotes->SetMargins(ui::Bounds(16, 0, 16, 0));
    sgNotes->SetRowHeight(kFileNotesRowHeight);
    sgNotes->SetShowHeader(true);
    sgNotes->SetAlternatingRowBackground(true);
    sgNotes->SetRowSelect(true);
    // Cells are not edited in place: text changes go through the note dialog into the note
    // objects, and RefreshGrid copies them back to the cells.
    sgNotes->SetEditing(false);
    sgNotes->SetFontSize(14);
    sgNotes->SetImages(ImageList1);
    sgNotes->SetParent(this);
    // The order of these calls gives the columns their indexes 0 to 3. SetDateAndText writes by
    // these numbers and GridCellClick tests them, so a column added in between needs changes in
    // both.
    DateColumn =
        AddFileNotesColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("DateColumn"), QStringLiteral("Date/User"), 225);
    TextColumn = AddFileNotesColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("TextColumn"), QStringLiteral("Note"), 200);
    GlyphColumn1 = AddFileNotesColumn<ui::GlyphColumn>(this, sgNotes, QStringLiteral("GlyphColumn1"), QString(), 31);
    GlyphColumn2 = AddFileNotesColumn<ui::GlyphColumn>(this, sgNotes, QStringLiteral("GlyphColumn2"), QString(), 31);
}

// ---- the pop-up ---------------------------------------------------------------------------------

TSubControllerFileNotes::TSubControllerFileNotes()
    : TSubController(kSizeFactor, TOverlayTap::Cancel),
      noteHelper(std::make_unique<TAreaItemNoteHelper>()),
      dto(std::make_unique<TSubControllerFileNotesDTO>()) {}

// The delete question may be answered after this object is gone; its callback shares this flag and
// stops when it reads false.
TSubControllerFileNotes::~TSubControllerFileNotes() {
    *alive = false;
    textNotes.clear();
    textNotesDeleted.clear();
    textNotesAdded.clear();
}

TSubViewFrame* TSubControllerFileNotes::CreateView(ui::Component* owner) { return new TSubViewFrmAreaItemNotes(owner); }

void TSubControllerFileNotes::FillView() {
    TSubViewFrmAreaItemNotes& frame = *NotesView();
    // The layout runs first because the text column's width is computed from the grid's width just
    // below.
    background->Realign();

    const auto sizeTextColumn = [this] {
        TSubViewFrmAreaItemNotes* notesView = NotesView();
        // DetachGrid sets TextColumn to null, so a late call finds nothing to size.
        if (!notesView || !notesView->TextColumn) return;
        // The text column takes what the others leave. At the designed frame width of 508 the grid
        // is 508 - 16 - 16 = 476 wide, which gives 476 - 31 - 31 - 225 - 10 = 179. The lower bound
        // of 0 keeps a very narrow grid from producing a negative width.
        notesView->TextColumn->SetWidth(std::max(0.f, notesView->sgNotes->Width() - notesView->GlyphColumn1->Width() -
                                                          notesView->GlyphColumn2->Width() -
                                                          notesView->DateColumn->Width() - 10));
    };
    sizeTextColumn();
    frame.sgNotes->OnResize = [sizeTextColumn](rtl::TObject*) { sizeTextColumn(); };
    frame.lblTitle->SetText(QStringLiteral("File Notes..."));

    // "null" in any letter case reads as an empty document; the column is left as it is.
    TIBF_File* file = FileNotesCurrentFile();
    // Lists and flag are reset before parsing, so a failure leaves an empty grid and documentRead
    // false rather than notes of an earlier fill.
    textNotes.clear();
    textNotesAdded.clear();
    textNotesDeleted.clear();
    documentRead = false;
    try {
        // A missing file or a null column is read as an empty text.
        noteHelper->FromJson(file ? file->FileNotes().ValueOrDefault(QString()) : QString());
        textNotes = noteHelper->GetTextNotes();
        documentRead = true;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("File notes: the notes of file %1 cannot be read, they are left as stored: %2")
                                 .arg(file ? file->ID.ToString() : QString(), rtl::MessageOf(e)));
        // Cancel stays available. The documentRead tests in Done and DoAddNote hold as well if
        // either is reached without its button.
        frame.btnDone->SetEnabled(false);
        frame.btnAddNote->SetEnabled(false);
        ui::Dialogs::ShowMessage(kFileNotesNotReadMessage + rtl::MessageOf(e));
    }

    frame.sgNotes->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        if (column) GridCellClick(column->Index(), row);
    };
    RefreshGrid();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnAddNote->OnClick = [this](rtl::TObject*) { DoAddNote(); };
}

// The last two columns take image indexes as text: image 1 in column 2, where a click edits, and
// image 0 in column 3, where a click deletes.
void TSubControllerFileNotes::SetDateAndText(int row, const QString& dateUser, const TAreaItemTextNote& note) {
    NotesView()->sgNotes->SetCells(0, row, dateUser);
    NotesView()->sgNotes->SetCells(1, row, note.text);
    NotesView()->sgNotes->SetCells(2, row, QStringLiteral("1"));
    NotesView()->sgNotes->SetCells(3, row, QStringLiteral("0"));
}

// Rebuilds all rows from the two lists, stored notes first and added ones after them. NoteOfRow
// relies on this same order to get from a row back to its note.
void TSubControllerFileNotes::RefreshGrid() {
    ui::StringGrid& grid = *NotesView()->sgNotes;
    if (textNotes.isEmpty() && textNotesAdded.empty()) {
        grid.SetRowCount(0);
        return;
    }
    grid.BeginUpdate();
    grid.SetRowCount(int(textNotes.size() + textNotesAdded.size()));
    grid.SetRowHeight(kFileNotesRowHeight);
    int row = 0;
    for (const TAreaItemTextNote* note : textNotes) SetDateAndText(row++, NoteUserAndDate(*note), *note);
    for (const auto& note : textNotesAdded) SetDateAndText(row++, NoteUserAndDate(*note), *note);
    grid.EndUpdate();
}

// With 3 stored and 2 added notes, row 4 is added note 4 - 3 = 1, and row 5 gives index 2, which
// is past the end, so null. Negative rows are refused first, so the cast to size_t cannot wrap.
TAreaItemTextNote* TSubControllerFileNotes::NoteOfRow(int row) const {
    if (row < 0) return nullptr;
    if (row < textNotes.size()) return textNotes[row];
    const size_t added = size_t(row - textNotes.size());
    return added < textNotesAdded.size() ? textNotesAdded[added].get() : nullptr;
}

// Clicks on the date and text columns do nothing.
void TSubControllerFileNotes::GridCellClick(int col, int row) {
    if (col == 2) DoEditNote(row);
    else if (col == 3) DoDeleteNote(row);
}

void TSubControllerFileNotes::DoAddNote() {
    if (!documentRead) return;
    dialog.ShowNoteDialog(NotesView()->RootForm(), QStringLiteral("New File Note"), QString(), [this](bool ok, const QString& entered) {
        if (!ok) return;
        try {
            // Quotation marks are replaced before the text is stored; an empty text adds no note.
            const QString text = ReplaceQuotationMarks(entered, DoublePrime());
            if (text.isEmpty()) return;
            auto note = std::make_unique<TAreaItemTextNote>();
            // Done hands only the hash and the text to the helper. The user name and time set here
            // are what the grid shows until then.
            note->hash = rtl::TGUID::NewGuid().ToString();
            note->text = text;
            note->userID = CurrentUserID();
            note->userName = CurrentUserFullname();
            note->lastChangedDateTime = rtl::NowUtc();
            // Each note sits behind its own pointer, so a note held by an open dialog keeps its
            // address when the vector grows.
            textNotesAdded.push_back(std::move(note));
            RefreshGrid();
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QString::fromLatin1(kAddNoteError) + rtl::MessageOf(e));
            ui::Dialogs::MessageDlg(QString::fromLatin1(kAddNoteError) + rtl::MessageOf(e), ui::MsgDlgType::Error, ui::mbOK,
                                    ui::mbOK);
        }
    });
}

void TSubControllerFileNotes::DoEditNote(int row) {
    TAreaItemTextNote* note = NoteOfRow(row);
    if (!note) return;
    dialog.ShowNoteDialog(NotesView()->RootForm(), QStringLiteral("Edit File Note"), note->text,
                          [this, note](bool ok, const QString& entered) {
                              // The note may have been deleted meanwhile.
                              const bool shown = textNotes.contains(note) ||
                                                 std::any_of(textNotesAdded.begin(), textNotesAdded.end(),
                                                             [note](const auto& added) { return added.get() == note; });
                              // A deleted added note is already freed, so the test above compares
                              // addresses only and must pass before the note is written to. An
                              // empty entry keeps the old text. Only the text changes here, not
                              // the note's date or user.
                              if (!ok || entered.isEmpty() || !shown) return;
                              note->text = ReplaceQuotationMarks(entered, DoublePrime());
                              RefreshGrid();
                          });
}

void TSubControllerFileNotes::DoDeleteNote(int row) {
    TAreaItemTextNote* note = NoteOfRow(row);
    if (!note) return;
    // The callback holds its own share of the flag, which therefore outlives the pop-up.
    const std::shared_ptr<bool> token = alive;
    ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbNo,
                            [this, token, note](ui::TModalResult result) {
                                // The flag is tested first: once it is false, NotesView() and the
                                // lists must not be touched.
                                if (!*token || result != ui::mrYes || !NotesView()) return;
                                // A stored note is only moved to the deleted list, since its
                                // removal from the document waits for Done and needs its id.
                                if (textNotes.removeOne(note)) {
                                    textNotesDeleted.append(note);
                                } else {
                                    const auto it = std::find_if(textNotesAdded.begin(), textNotesAdded.end(),
                                                                 [note](const auto& added) { return added.get() == note; });
                                    // The note is in neither list when an earlier answer already
                                    // removed it.
                                    if (it == textNotesAdded.end()) return;
                                    // An added note was never in the document, so erasing it here
                                    // frees it and leaves Done nothing to delete.
                                    textNotesAdded.erase(it);
                                }
                                RefreshGrid();
                            });
}

// Handlers go first, so no click or resize arrives while the columns are being removed. The
// frame's column pointers are then set to null so that nothing uses them afterwards.
void TSubControllerFileNotes::DetachGrid() {
    ui::StringGrid& grid = *NotesView()->sgNotes;
    grid.OnCellClick = nullptr;
    grid.OnResize = nullptr;
    grid.ClearColumns();
    NotesView()->DateColumn = nullptr;
    NotesView()->TextColumn = nullptr;
    NotesView()->GlyphColumn1 = nullptr;
    NotesView()->GlyphColumn2 = nullptr;
    grid.SetRowCount(0);
}

void TSubControllerFileNotes::Done() {
    if (!documentRead || !NotesView()) return;
    DisableForClosing({NotesView()->btnDone});
    // With 3 stored notes, 1 deleted and 2 added, the JSON written below holds 3 - 1 + 2 = 4
    // notes.
    for (const TAreaItemTextNote* note : textNotesDeleted) noteHelper->DeleteTextNote(note->id);
    // These lists hold plain pointers obtained from the helper, which may not stay good once it
    // changes, so they are dropped before notes are added.
    textNotesDeleted.clear();
    textNotes.clear();
    // Stored with a new id, the time of now and the signed-in user.
    for (const auto& note : textNotesAdded) noteHelper->AddTextNote(note->hash, note->text);
    if (TIBF_File* file = FileNotesCurrentFile()) {
        // The new text has to be in the file before SaveAnchor, which does the saving.
        file->SetFileNotes(noteHelper->ToJson());
        Application()->SaveAnchor();
    }
    DetachGrid();
    Close();
}

// Edits already made to the note objects need no undoing: the helper belongs to this pop-up, and
// its JSON is not written on this path.
void TSubControllerFileNotes::Cancel() {
    if (!NotesView()) return;
    DisableForClosing();
    DetachGrid();
    Close();
}
