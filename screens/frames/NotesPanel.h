#pragma once
// The notes panel of the info screens (building info, client info, project info): a
// grid of the shown record's notes, newest first, with a pencil and a cross per row,
// and the buttons "Saved Notes...", "Save Last Note" and "New Note"; the saved-notes
// panel that covers the whole screen with a search field, the saved notes (a plus
// sign copies one into the record's notes) and "Cancel"; and the note dialog for
// writing and changing a note.
//
// The record's notes and the saved notes are JSONNotes lists. The owning screen hands
// the record's notes column to Enter when it is entered (the saved notes come from the
// settings row column of the panel's kind) and, when it is left, calls Leave and
// stores NotesText and SavedNotesText, each only when it has a value: a list that did
// not read (it is logged, its grid stays empty and the panel does not change it), and
// a list the user did not change here, is never written back. Keeping the newest note
// as a saved note stores the saved notes in the settings row at once.
//
// A column that holds plain text (from before notes named their author) reads as one
// note without author and time; the grid shows it as "Earlier note". Written back
// after a change, it is a note without author dated with the time Enter was given
// (the file's modification date before the visit: the latest it can be from).
//
// Embedding:
//     // frame constructor
//     NotesPanel = new TNotesPanel(this, this, TNotesPanelKind::BuildingInfo);
//     NotesPanel->SetParent(scrollContent);       // aligned Top, its height set
//     // controller
//     notesPanel = std::make_unique<TNotesPanelController>(*view.NotesPanel);
//     BeforeEnterView: notesPanel->Enter(kind, building->Notes().ValueOrDefault(QString()),
//                                        file->LastModifiedDate());
//     BeforeLeaveView: notesPanel->Leave();
//                      if (auto text = notesPanel->NotesText()) building->SetNotes(*text); ...

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Nullable.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Shapes.h"
#include "screens/frames/NoteDialog.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class JSONNotes;
class TKelvaneButton;
class TKOSettings;
namespace ui {
class Column;
class Edit;
class GlyphColumn;
class ImageList;
class IntegerColumn;
class Label;
class StringColumn;
class StringGrid;
}  // namespace ui

enum class TNotesPanelKind { BuildingInfo, ClientInfo, ProjectInfo };

// What differs between the screens that carry the panel.
struct TNotesPanelSettings {
    QString gridName;     // the notes grid
    QString layoutName;   // the panel
    float layoutHeight;
    QString dateFormat;   // of the grid's dates
    QString newNoteTitle;
    QString editNoteTitle;
    float noteColumnMargin;  // subtracted from the note columns' widths

    static TNotesPanelSettings Of(TNotesPanelKind kind);
};

// The settings row's column of the kind's saved notes.
rtl::Nullable<QString> SavedNotesColumn(const TKOSettings& settings, TNotesPanelKind kind);
void SetSavedNotesColumn(TKOSettings& settings, TNotesPanelKind kind, const QString& text);

// The words of a saved-notes search: lower-cased, split at blanks; a part in double
// quotes is one word (a phrase).
QStringList SavedNotesSearchWords(const QString& search);

class TNotesPanel : public ui::Layout {
public:
    static constexpr ui::TAlphaColor kButtonColor = 0xFFCCCCCC;
    static constexpr ui::TAlphaColor kSavedNotesFill = 0xFFEEEEEE;

    // The panel's controls, owned by `owner`; the saved-notes panel lies on `frame`
    // (the screen's frame), which it covers when shown.
    TNotesPanel(ui::Component* owner, ui::Control* frame, TNotesPanelKind kind);
    QString ClassName() const override { return QStringLiteral("TNotesPanel"); }

    // Names and height of the kind.
    void ApplyKind(TNotesPanelKind kind);

    ui::Rectangle* rectNotesBackground = nullptr;
    ui::Layout* layNoteButtons = nullptr;
    TKelvaneButton* btnAddNote = nullptr;
    TKelvaneButton* btnSaveLastNote = nullptr;
    TKelvaneButton* btnAddSavedNote = nullptr;
    ui::Label* lblNotes = nullptr;
    ui::Rectangle* rectNote = nullptr;
    ui::StringGrid* sgNotesGrid = nullptr;  // sgBuildingNotes or sgClientNotes
    ui::StringColumn* TextColumn3 = nullptr;
    ui::StringColumn* TextColumn4 = nullptr;
    ui::GlyphColumn* GlyphColumn3 = nullptr;
    ui::GlyphColumn* GlyphColumn4 = nullptr;

    ui::Rectangle* rectSavedNotes = nullptr;
    ui::Edit* edtSearchSavedNotes = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::StringGrid* sgNotes = nullptr;
    ui::StringColumn* TextColumn = nullptr;
    ui::GlyphColumn* GlyphColumn1 = nullptr;
    ui::IntegerColumn* IntegerColumn1 = nullptr;  // the saved note's id, not shown

    ui::ImageList* ilNoteGlyphs = nullptr;
};

class TNotesPanelController {
public:
    static constexpr const char* kDeleteQuestion = "Do you want to delete this note?";
    static constexpr const char* kAddNoteError = "Error in DoAddNote: ";

    // Wires the panel's buttons, grids and search field.
    explicit TNotesPanelController(TNotesPanel& panel);
    ~TNotesPanelController();
    TNotesPanelController(const TNotesPanelController&) = delete;
    TNotesPanelController& operator=(const TNotesPanelController&) = delete;

    // The owning screen is entered: the saved notes hidden, the record's notes read
    // from `notesText` and the kind's saved notes from the settings row, the grid filled.
    // `earlierNotesTime` is the time a note without one (a plain text) is written with.
    void Enter(TNotesPanelKind kind, const QString& notesText, rtl::TDateTime earlierNotesTime);
    // The owning screen is left: an open note dialog is cancelled, and in a later turn
    // the grids let go of their rows and cell taps.
    void Leave();
    // What to store, none when the list was not read or is as it was read.
    std::optional<QString> NotesText() const;
    std::optional<QString> SavedNotesText() const;

    void DoAddNote();
    void DoEditNote(int index);
    void DoDeleteNote(int index);
    // Keeps the newest note as a saved note and stores the saved notes at once.
    void DoSaveLastNote();
    // Shows the saved notes over the screen.
    void ShowSavedNotes();
    void RefreshNotesGrid();
    void RefreshSavedNotesGrid();
    void ResizeNoteColumns();
    // A tap on a cell of the notes grid (pencil: edit, cross: delete) and of the
    // saved-notes grid (plus sign: copy into the notes).
    void NotesGridCellClick(int col, int row);
    void SavedNotesGridCellClick(int col, int row);

    void ShowNoteDialog(const QString& title, const QString& text, TNoteDialog::TCloseProc onClose);
    void CloseNoteDialog(bool ok) { dialog.CloseNoteDialog(ok); }
    void LayoutNoteDialog() { dialog.LayoutNoteDialog(); }
    void DialogMemoMouseDown() { dialog.DialogMemoMouseDown(); }

    TNotesPanelKind Kind() const { return kind; }
    const TNotesPanelSettings& Settings() const { return settings; }

    std::unique_ptr<JSONNotes> notes;       // null when not read
    std::unique_ptr<JSONNotes> localnotes;  // null when not read
    TNoteDialog dialog;

private:
    void WireGrids();
    void EnableNoteButtons();

    TNotesPanelKind kind = TNotesPanelKind::BuildingInfo;
    // The times notes without one are written with, and the lists as Enter read them.
    rtl::TDateTime notesTime = 0;
    rtl::TDateTime savedNotesTime = 0;
    QString enteredNotes;
    QString enteredSavedNotes;
    TNotesPanelSettings settings;
    TNotesPanel& panel;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The controls every notes strip is made of (the info screens' panel and the item
// pop-ups' notes).
namespace notesparts {

// A button of a notes bar, placed right of those made before it.
TKelvaneButton* AddBarButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption);

// A read-only column of a notes grid.
template <class ColumnType>
ColumnType* AddColumn(ui::Component* owner, ui::Grid* grid, const QString& name, const QString& header, float width) {
    auto* column = new ColumnType(owner);
    column->SetName(name);
    column->SetHeader(header);
    column->SetWidth(width);
    column->SetReadOnly(true);
    grid->AddColumn(column);
    return column;
}

// The column of a note's author and time ("name (time)", or "time (name)"): on one line
// when it fits the column, otherwise the part in parentheses goes to a second line, so
// that neither is cut (a line that still does not fit ends with an ellipsis).
class AuthorTimeColumn : public ui::StringColumn {
public:
    explicit AuthorTimeColumn(ui::Component* owner = nullptr) : ui::StringColumn(owner) {}
    void DrawCell(ui::Canvas& canvas, const ui::RectF& bounds, const rtl::Variant& value, float opacity,
                  const ui::TextSettings& settings) const override;
};

// A notes grid filling its parent: whole rows selected, alternating rows, a header, no
// editing, text of size 14.
ui::StringGrid* AddGrid(ui::Component* owner, ui::Control* parent, const QString& name, float rowHeight,
                        ui::ImageList* images);

}  // namespace notesparts
