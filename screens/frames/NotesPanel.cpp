/*
 * Builds the notes panel and runs it for three kinds of record. TNotesPanel creates the controls;
 * TNotesPanelController connects them and works on two lists, the record's notes and the user's
 * saved notes, parsed from JSON in Enter. Edits change the lists in memory and then redraw the
 * grids. The record's notes are handed back through NotesText, which compares them with the text
 * taken on entry, while DoSaveLastNote stores the saved notes at once. A list that cannot be read
 * stays null, and each method checks for that, so its stored text is not replaced.
 */
#include "screens/frames/NotesPanel.h"

#include "app/StyledButtons.h"
#include "documents/LocalNotesStore.h"
#include "model/ApplicationServices.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Canvas.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NoteGlyphs.h"
#include "screens/frames/DateTexts.h"

#include <algorithm>

// ---- what differs between the screens -------------------------------------------------------------

TNotesPanelSettings TNotesPanelSettings::Of(TNotesPanelKind kind) {
    // The values fill the settings by position. The last one is the width ResizeNoteColumns leaves
    // free beside the columns. The building kind leaves the switch and takes the return at the
    // end, so each path returns a value.
    switch (kind) {
    case TNotesPanelKind::ClientInfo:
        return {QStringLiteral("sgClientNotes"), QStringLiteral("Layout4"), 233, QStringLiteral("mm/dd/yy"),
                QStringLiteral("New Client Information Note"), QStringLiteral("Edit Client Information Note"), 15};
    case TNotesPanelKind::ProjectInfo:
        return {QStringLiteral("sgClientNotes"), QStringLiteral("Layout4"), 233, QStringLiteral("mm/dd/yy"),
                QStringLiteral("New Project Information Note"), QStringLiteral("Edit Project Information Note"), 15};
    case TNotesPanelKind::BuildingInfo: break;
    }
    return {QStringLiteral("sgBuildingNotes"), QStringLiteral("layNotes"), 262, QStringLiteral("mm/dd/yyyy"),
            QStringLiteral("New Building Info Note"), QStringLiteral("Edit Building Info Note"), 18};
}

// Reads the column that SetSavedNotesColumn writes for the same kind; the two switches must stay
// paired, or one screen's saved notes would overwrite another's.
rtl::Nullable<QString> SavedNotesColumn(const TKOSettings& settings, TNotesPanelKind kind) {
    switch (kind) {
    case TNotesPanelKind::ClientInfo: return settings.LocalClientInfoNotes();
    case TNotesPanelKind::ProjectInfo: return settings.LocalProjectInfoNotes();
    case TNotesPanelKind::BuildingInfo: break;
    }
    return settings.LocalBuildingInfoNotes();
}

// Only sets the value on the settings object; DoSaveLastNote passes the object to the manager to
// be stored.
void SetSavedNotesColumn(TKOSettings& settings, TNotesPanelKind kind, const QString& text) {
    switch (kind) {
    case TNotesPanelKind::ClientInfo: settings.SetLocalClientInfoNotes(text); return;
    case TNotesPanelKind::ProjectInfo: settings.SetLocalProjectInfoNotes(text); return;
    case TNotesPanelKind::BuildingInfo: settings.SetLocalBuildingInfoNotes(text); return;
    }
}

// Splits the search at spaces, except between quotation marks, and drops the marks: roof "north
// side" leak gives roof, north side and leak. A mark does not end a word, so ab"c d" gives the
// single word abc d, and a mark left open runs to the end of the text. Empty words are not added.
// The words come out in lower case, which RefreshSavedNotesGrid relies on when it compares.
QStringList SavedNotesSearchWords(const QString& search) {
    const QString text = rtl::UnicodeLowerCase(search);
    QStringList words;
    QString word;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it to add it in the loop.
    if (!word.isEmpty()) words << word;
    return words;
}

// ---- the controls ---------------------------------------------------------------------------------

namespace notesparts {

TKelvaneButton* AddBarButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::Right, caption, 14);
    button->SetBounds(100000, 5, 107, 39);  // the right-aligned one furthest right goes rightmost
    button->SetMargins(ui::Bounds(8, 5, 0, 5));
    button->SetBackgroundColor(TNotesPanel::kButtonColor);
    button->SetShowFill(true);
    button->SetFontColor(0xFF000000);
    return button;
}

// Draws the heading on one line when it fits, otherwise breaks it before the user's part:
// "03/04/24 (user)" becomes "03/04/24" above "(user)". What is still too wide is trimmed.
void AuthorTimeColumn::DrawCell(ui::Canvas& canvas, const ui::RectF& bounds, const rtl::Variant& value, float opacity,
                                const ui::TextSettings& settings) const {
    QString text = ValueText(value);
    const ui::RectF box = bounds.Inflate(-6, 0);  // the grid's own inset of a cell's text
    if (text.isEmpty() || box.IsEmpty()) return;
    ui::TextLayout layout;
    layout.BeginUpdate();
    layout.SetFont(settings.font);
    layout.SetColor(settings.fontColor);
    layout.SetHorizontalAlign(HorzAlign());
    layout.SetVerticalAlign(ui::TextAlign::Center);
    layout.SetText(text);
    layout.EndUpdate();
    // The last " (" is taken. At position 0 there would be nothing for the first line, so such a
    // text is not broken.
    const int parenthesis = text.lastIndexOf(QStringLiteral(" ("));
    // Measured before a maximum size and trimming are set, so this is the full width of the text
    // on one line.
    if (parenthesis > 0 && layout.TextWidth() > box.Width()) {
        // Skipping one character past the break drops the space, so the second line starts with
        // the parenthesis.
        text = text.left(parenthesis) + QLatin1Char('\n') + text.mid(parenthesis + 1);
        layout.SetText(text);
    }
    layout.BeginUpdate();
    layout.SetTrimming(ui::TextTrimming::Character);
    layout.SetMaxSize(box.Size());
    layout.EndUpdate();
    canvas.DrawTextLayout(layout, box.TopLeft(), opacity);
}

ui::StringGrid* AddGrid(ui::Component* owner, ui::Control* parent, const QString& name, float rowHeight,
                        ui::ImageList* images) {
    auto* grid = new ui::StringGrid(owner);
    grid->SetName(name);
    grid->SetAlign(ui::AlignLayout::Client);
    grid->SetRowSelect(true);
    grid->SetAlternatingRowBackground(true);
    grid->SetShowHeader(true);
    // The cells are not edited in place; notes change through the dialog that a click on the
    // pencil opens.
    grid->SetEditing(false);
    grid->SetRowHeight(rowHeight);
    grid->SetFontSize(14);
    grid->SetImages(images);
    grid->SetParent(parent);
    return grid;
}

}  // namespace notesparts

TNotesPanel::TNotesPanel(ui::Component* owner, ui::Control* frame, TNotesPanelKind kind) : ui::Layout(owner) {
    SetAlign(ui::AlignLayout::Top);
    SetWidth(768);
    // Created before the grids, which are given this list for their glyph columns.
    ilNoteGlyphs = frames::CreateNoteGlyphs(this);

    rectNotesBackground = new ui::Rectangle(this);
    rectNotesBackground->SetName(QStringLiteral("rectNotesBackground"));
    rectNotesBackground->SetAlign(ui::AlignLayout::Client);
    rectNotesBackground->SetFillKind(ui::BrushKind::None);
    rectNotesBackground->SetStrokeKind(ui::BrushKind::None);
    rectNotesBackground->SetParent(this);

    layNoteButtons = new ui::Layout(this);
    layNoteButtons->SetName(QStringLiteral("layNoteButtons"));
    layNoteButtons->SetAlign(ui::AlignLayout::Bottom);
    layNoteButtons->SetHeight(49);
    layNoteButtons->SetMargins(ui::Bounds(0, 0, 20, 0));
    layNoteButtons->SetParent(rectNotesBackground);
    btnAddSavedNote = notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnAddSavedNote"), QStringLiteral("Saved Notes..."));
    btnSaveLastNote = notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnSaveLastNote"), QStringLiteral("Save Last Note"));
    btnAddNote = notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnAddNote"), QStringLiteral("New Note"));

    lblNotes = frames::AddLabel(this, rectNotesBackground, QStringLiteral("lblNotes"), ui::AlignLayout::Left, 15,
                                0xFF333333, QStringLiteral("Notes"));
    lblNotes->SetWidth(50);
    lblNotes->SetMargins(ui::Bounds(8, 0, 0, 0));
    lblNotes->SetVertTextAlign(ui::TextAlign::Leading);

    rectNote = new ui::Rectangle(this);
    rectNote->SetName(QStringLiteral("rectNote"));
    rectNote->SetAlign(ui::AlignLayout::Client);
    rectNote->SetMargins(ui::Bounds(8, 0, 20, 0));
    rectNote->SetFillColor(0xFFFFFFFF);
    rectNote->SetStrokeColor(0xFFCCCCCC);
    rectNote->SetParent(rectNotesBackground);
    // Has no name yet: the name depends on the kind, and ApplyKind sets it at the end of the
    // constructor.
    sgNotesGrid = notesparts::AddGrid(this, rectNote, QString(), 45, ilNoteGlyphs);
    // The order in which the columns are added gives their indexes: 0 heading, 1 note, 2 pencil, 3
    // cross. RefreshNotesGrid fills the cells and NotesGridCellClick chooses the action by these
    // numbers.
    TextColumn3 = notesparts::AddColumn<notesparts::AuthorTimeColumn>(this, sgNotesGrid, QStringLiteral("TextColumn3"),
                                              QStringLiteral("Date/User"), 225);
    TextColumn4 =
        notesparts::AddColumn<ui::StringColumn>(this, sgNotesGrid, QStringLiteral("TextColumn4"), QStringLiteral("Note"), 380);
    GlyphColumn3 = notesparts::AddColumn<ui::GlyphColumn>(this, sgNotesGrid, QStringLiteral("GlyphColumn3"), QString(), 31);
    GlyphColumn4 = notesparts::AddColumn<ui::GlyphColumn>(this, sgNotesGrid, QStringLiteral("GlyphColumn4"), QString(), 31);

    // The saved notes cover the whole frame while shown.
    rectSavedNotes = new ui::Rectangle(this);
    rectSavedNotes->SetName(QStringLiteral("rectSavedNotes"));
    rectSavedNotes->SetAlign(ui::AlignLayout::Contents);
    rectSavedNotes->SetFillColor(kSavedNotesFill);
    rectSavedNotes->SetStrokeKind(ui::BrushKind::None);
    rectSavedNotes->SetPadding(ui::Bounds(30, 30, 30, 30));
    rectSavedNotes->SetVisible(false);
    // Owned by the panel but placed on the frame, since inside the panel it could cover no more
    // than the panel's own area.
    rectSavedNotes->SetParent(frame);

    edtSearchSavedNotes = new ui::Edit(this);
    edtSearchSavedNotes->SetName(QStringLiteral("edtSearchSavedNotes"));
    edtSearchSavedNotes->SetAlign(ui::AlignLayout::Top);
    edtSearchSavedNotes->SetHeight(40);
    edtSearchSavedNotes->SetFontSize(16);
    edtSearchSavedNotes->SetTextPrompt(QStringLiteral("Enter search text"));
    edtSearchSavedNotes->SetParent(rectSavedNotes);
    auto* clear = new ui::ClearEditButton(this);
    clear->SetName(QStringLiteral("ClearEditButton1"));
    clear->SetParent(edtSearchSavedNotes);
    auto* search = new ui::SearchEditButton(this);
    search->SetName(QStringLiteral("SearchEditButton1"));
    search->SetParent(edtSearchSavedNotes);

    btnCancel = frames::AddButton(this, rectSavedNotes, QStringLiteral("btnCancel"), ui::AlignLayout::Bottom,
                                  QStringLiteral("Cancel"), 16);
    btnCancel->SetHeight(44);
    btnCancel->SetMargins(ui::Bounds(0, 10, 0, 0));
    btnCancel->SetBackgroundColor(kButtonColor);
    btnCancel->SetShowFill(true);
    btnCancel->SetFontColor(0xFFCC0000);

    sgNotes = notesparts::AddGrid(this, rectSavedNotes, QStringLiteral("sgNotes"), 60, ilNoteGlyphs);
    sgNotes->SetMargins(ui::Bounds(0, 10, 0, 0));
    TextColumn = notesparts::AddColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("TextColumn"), QStringLiteral("Note"), 600);
    GlyphColumn1 = notesparts::AddColumn<ui::GlyphColumn>(this, sgNotes, QStringLiteral("GlyphColumn1"), QString(), 31);
    // Column 2 has width 0 and carries the note's id out of sight. ResizeNoteColumns therefore
    // leaves it out of its sum.
    IntegerColumn1 = notesparts::AddColumn<ui::IntegerColumn>(this, sgNotes, QStringLiteral("IntegerColumn1"), QString(), 0);

    // Must follow the creation of sgNotesGrid, which it names.
    ApplyKind(kind);
}

// Runs in the constructor and again on each Enter, so one panel can change from one kind to
// another; the controls stay the same and only the names and the height differ.
void TNotesPanel::ApplyKind(TNotesPanelKind kind) {
    const TNotesPanelSettings settings = TNotesPanelSettings::Of(kind);
    SetName(settings.layoutName);
    SetHeight(settings.layoutHeight);
    sgNotesGrid->SetName(settings.gridName);
}

// ---- the controller -------------------------------------------------------------------------------

TNotesPanelController::TNotesPanelController(TNotesPanel& panel)
    : settings(TNotesPanelSettings::Of(TNotesPanelKind::BuildingInfo)), panel(panel) {
    // Until Enter is called the settings are those of the building kind and both lists are null,
    // so the note actions do nothing.
    panel.btnAddNote->OnClick = [this](rtl::TObject*) { DoAddNote(); };
    panel.btnAddSavedNote->OnClick = [this](rtl::TObject*) { ShowSavedNotes(); };
    panel.btnSaveLastNote->OnClick = [this](rtl::TObject*) { DoSaveLastNote(); };
    // Written with this-> because the constructor's parameter has the same name as the member and
    // is not captured.
    panel.btnCancel->OnClick = [this](rtl::TObject*) { this->panel.rectSavedNotes->SetVisible(false); };
    panel.edtSearchSavedNotes->OnChangeTracking = [this](rtl::TObject*) { RefreshSavedNotesGrid(); };
    panel.sgNotesGrid->OnResize = [this](rtl::TObject*) { ResizeNoteColumns(); };
    panel.sgNotes->OnResize = [this](rtl::TObject*) { ResizeNoteColumns(); };
    WireGrids();
}

// The action queued by Leave and the answer to the delete question may arrive after this; both
// hold a copy of the pointer and stop when it reads false.
TNotesPanelController::~TNotesPanelController() { *alive = false; }

// Called by the constructor and by each Enter, because Leave takes these handlers off the grids.
void TNotesPanelController::WireGrids() {
    panel.sgNotesGrid->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        if (column) NotesGridCellClick(column->Index(), row);
    };
    panel.sgNotes->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        if (column) SavedNotesGridCellClick(column->Index(), row);
    };
}

// Starts a visit: switches the panel to the kind, parses both lists, records their texts for later
// comparison and fills the notes grid. The two lists are parsed separately, so failure of one
// leaves the other usable.
void TNotesPanelController::Enter(TNotesPanelKind newKind, const QString& notesText, rtl::TDateTime earlierNotesTime) {
    kind = newKind;
    settings = TNotesPanelSettings::Of(kind);
    panel.ApplyKind(kind);
    panel.rectSavedNotes->SetVisible(false);
    WireGrids();

    // Emptied before parsing, so that a failure leaves null and not the list of the record shown
    // before.
    notes.reset();
    try {
        notes = JSONNotes::FromJSONString(notesText);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Notes panel: the notes of the record cannot be read, they are left as "
                                            "stored: %1")
                                 .arg(rtl::MessageOf(e)));
    }
    localnotes.reset();
    try {
        // The application or its settings row may be absent; an empty text is then parsed in place
        // of the column.
        const TKOSettings* settingsRow = Application() ? Application()->SettingsObject() : nullptr;
        const QString saved = settingsRow ? SavedNotesColumn(*settingsRow, kind).ValueOrDefault(QString()) : QString();
        localnotes = JSONNotes::FromJSONString(saved);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Notes panel: the saved notes cannot be read, they are left as stored: %1")
                                 .arg(rtl::MessageOf(e)));
    }
    // Fixed for the visit, so that a list nobody changed writes as it was read.
    savedNotesTime = rtl::LocalToUtc(rtl::Now());
    // An earlier time of 0 means none was given, and the time of this entry is used. The same
    // value goes into the text below and the one in NotesText, so the two differ only when the
    // list does.
    notesTime = earlierNotesTime != 0 ? earlierNotesTime : savedNotesTime;
    // The list's own output is kept, not the text passed in: a stored text spaced or ordered
    // differently would otherwise look like a change.
    enteredNotes = notes ? notes->ToJSONString(notesTime) : QString();
    enteredSavedNotes = localnotes ? localnotes->ToJSONString(savedNotesTime) : QString();
    EnableNoteButtons();
    RefreshNotesGrid();
    ResizeNoteColumns();
}

// All three buttons depend on the record's notes, even the one for the saved notes, because a
// saved note is picked in order to be copied into the record's.
void TNotesPanelController::EnableNoteButtons() {
    const bool notesRead = notes != nullptr;
    panel.btnAddNote->SetEnabled(notesRead);
    panel.btnSaveLastNote->SetEnabled(notesRead);
    panel.btnAddSavedNote->SetEnabled(notesRead);
}

void TNotesPanelController::Leave() {
    // Closes as Cancel, so text typed in an open dialog is dropped and the lists stay as they are.
    dialog.CloseNoteDialog(false);
    const std::shared_ptr<bool> token = alive;
    rtl::MainThread::ForceQueue([this, token] {
        if (!*token) return;
        panel.sgNotesGrid->OnCellClick = nullptr;
        panel.sgNotes->OnCellClick = nullptr;
        panel.sgNotesGrid->SetRowCount(0);
        panel.sgNotes->SetRowCount(0);
    });
}

// Gives a value only when there is something to store. Nothing comes back both for an unchanged
// list and for one that could not be read, so a caller must not take nothing to mean an empty
// list.
std::optional<QString> TNotesPanelController::NotesText() const {
    if (!notes) return std::nullopt;
    QString text = notes->ToJSONString(notesTime);
    if (text == enteredNotes) return std::nullopt;
    return text;
}

std::optional<QString> TNotesPanelController::SavedNotesText() const {
    if (!localnotes) return std::nullopt;
    QString text = localnotes->ToJSONString(savedNotesTime);
    // DoSaveLastNote moves enteredSavedNotes forward, so a note it has already stored is not
    // reported here again.
    if (text == enteredSavedNotes) return std::nullopt;
    return text;
}

// ---- the grids ----------------------------------------------------------------------------------

void TNotesPanelController::RefreshNotesGrid() {
    // Shows the list in reverse, the last note on top: with three notes, row 0 shows Notes[2] and
    // row 2 shows Notes[0]. NotesGridCellClick turns a row back with the same formula, so the two
    // must change together.
    ui::StringGrid& grid = *panel.sgNotesGrid;
    const int count = notes ? notes->Notes.Count() : 0;
    if (count == 0) {
        grid.SetRowCount(0);
        return;
    }
    grid.BeginUpdate();
    grid.SetRowCount(count);
    grid.SetRowHeight(45);
    for (int row = 0; row < count; ++row) {
        const JSONNote* note = notes->Notes[count - row - 1];
        // The row still exists, only unfilled; leaving it out would shift the rows below against
        // their list indexes.
        if (!note) continue;  // a null element of a stored list
        const QString when = frames::LocalDateText(settings.dateFormat, note->lastChangedDateTime);
        // A signed note reads "03/04/24 (user)", or just "(user)" when there is no date.
        // AuthorTimeColumn looks for the space and parenthesis put in here when it breaks the
        // line.
        grid.SetCells(0, row,
                      note->userName.isEmpty()
                          ? frames::UnsignedNoteHeading(when)
                          : (when.isEmpty() ? QString() : when + u' ') + QStringLiteral("(") + note->userName + u')');
        grid.SetCells(1, row, note->text);
        // The texts in the glyph columns are image indexes: 1 is the pencil and 0 the cross, in
        // the order of CreateNoteGlyphs.
        grid.SetCells(2, row, QStringLiteral("1"));
        grid.SetCells(3, row, QStringLiteral("0"));
    }
    grid.EndUpdate();
}

// Gives the note column what the others leave. A notes grid 740 wide with columns of 225, 31 and
// 31 and a margin of 15 leaves 438. In a grid too narrow for the others the width stops at 0
// instead of going negative.
void TNotesPanelController::ResizeNoteColumns() {
    if (panel.sgNotesGrid && panel.TextColumn4 && panel.TextColumn3 && panel.GlyphColumn3 && panel.GlyphColumn4)
        panel.TextColumn4->SetWidth(std::max(0.f, panel.sgNotesGrid->Width() - panel.TextColumn3->Width() -
                                                      panel.GlyphColumn3->Width() - panel.GlyphColumn4->Width() -
                                                      settings.noteColumnMargin));
    if (panel.sgNotes && panel.TextColumn && panel.GlyphColumn1)
        panel.TextColumn->SetWidth(
            std::max(0.f, panel.sgNotes->Width() - panel.GlyphColumn1->Width() - settings.noteColumnMargin));
}

// Lists the saved notes that contain every search word, in any order and also inside longer words;
// with no words it lists them all. Runs on each change of the search text, when the list is opened
// and after a note is saved.
void TNotesPanelController::RefreshSavedNotesGrid() {
    ui::StringGrid& grid = *panel.sgNotes;
    if (!localnotes || localnotes->Notes.Count() == 0) {
        grid.SetRowCount(0);
        return;
    }
    const QStringList words = SavedNotesSearchWords(panel.edtSearchSavedNotes->GetText());
    grid.BeginUpdate();
    grid.SetRowCount(0);
    for (const JSONNote* note : localnotes->Notes) {
        if (!note) continue;
        if (!words.isEmpty()) {
            // The search words are in lower case already, so the note's text must be too for case
            // not to matter.
            const QString text = rtl::UnicodeLowerCase(note->text);
            if (!std::all_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); }))
                continue;
        }
        // Rows are added one per match, so under a search a row number is not an index into
        // localnotes. SavedNotesGridCellClick reads the note's text from the cell for this reason.
        const int row = grid.RowCount();
        grid.SetRowCount(row + 1);
        grid.SetCells(0, row, note->text);
        grid.SetCells(1, row, QStringLiteral("2"));
        grid.SetCells(2, row, note->id);
    }
    grid.EndUpdate();
}

void TNotesPanelController::NotesGridCellClick(int col, int row) {
    if (!notes) return;
    // A row of -1 gives an index equal to the count, and a row past the end gives a negative one;
    // DoEditNote and DoDeleteNote refuse both.
    const int index = notes->Notes.Count() - row - 1;  // the grid shows the newest first
    if (col == 2) DoEditNote(index);
    else if (col == 3) DoDeleteNote(index);
}

void TNotesPanelController::SavedNotesGridCellClick(int col, int row) {
    // Only a click on the plus sign copies; one on the note's text does nothing.
    if (col != 1 || !notes || row < 0 || row >= panel.sgNotes->RowCount()) return;
    // Adds a new note with the saved one's text, so later edits in the record leave the saved note
    // unchanged. It goes in as stored, without the replacement of quotation marks that typed text
    // gets.
    notes->AddNote(panel.sgNotes->Cells(0, row));
    RefreshNotesGrid();
    panel.rectSavedNotes->SetVisible(false);
}

void TNotesPanelController::ShowSavedNotes() {
    panel.rectSavedNotes->SetVisible(true);
    panel.rectSavedNotes->BringToFront();
    // The text of an earlier search is still in the field and filters the list again.
    RefreshSavedNotesGrid();
    ResizeNoteColumns();
}

// ---- the notes ----------------------------------------------------------------------------------

void TNotesPanelController::ShowNoteDialog(const QString& title, const QString& text, TNoteDialog::TCloseProc onClose) {
    // With no root form the dialog answers at once as Cancel, so the callers need no check of
    // their own.
    dialog.ShowNoteDialog(panel.RootForm(), title, text, std::move(onClose));
}

// Opens an empty dialog and returns; the note is added later, in the close procedure, which checks
// the list again because it may have been replaced by then.
void TNotesPanelController::DoAddNote() {
    if (!notes) return;
    ShowNoteDialog(settings.newNoteTitle, QString(), [this](bool ok, const QString& entered) {
        if (!ok || !notes) return;
        const QString text = ReplaceQuotationMarks(entered, DoublePrime());
        // Done on an empty memo adds nothing.
        if (text.isEmpty()) return;
        try {
            notes->AddNote(text);
            RefreshNotesGrid();
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QString::fromLatin1(kAddNoteError) + rtl::MessageOf(e));
            ui::Dialogs::MessageDlg(QString::fromLatin1(kAddNoteError) + rtl::MessageOf(e), ui::MsgDlgType::Error,
                                    ui::mbOK, ui::mbOK);
        }
    });
}

// Takes an index into the list, not a grid row. The id is copied before the dialog opens, because
// on closing, the same index may hold another note or none.
void TNotesPanelController::DoEditNote(int index) {
    if (!notes || index < 0 || index >= notes->Notes.Count() || !notes->Notes[index]) return;
    const QString noteID = notes->Notes[index]->id;
    ShowNoteDialog(settings.editNoteTitle, notes->Notes[index]->text, [this, index, noteID](bool ok, const QString& entered) {
        // Done with an empty memo leaves the note as it was; removing a note goes through
        // DoDeleteNote.
        if (!ok || entered.isEmpty() || !notes) return;
        // The list may have changed while the dialog was open: the note is the one shown.
        if (index >= notes->Notes.Count() || !notes->Notes[index] || notes->Notes[index]->id != noteID) return;
        notes->Notes[index]->text = ReplaceQuotationMarks(entered, DoublePrime());
        RefreshNotesGrid();
    });
}

void TNotesPanelController::DoDeleteNote(int index) {
    if (!notes || index < 0 || index >= notes->Notes.Count() || !notes->Notes[index]) return;
    const QString noteID = notes->Notes[index]->id;
    // The answer can come after the controller has been destroyed, so the callback carries the
    // flag and tests it before touching any member.
    const std::shared_ptr<bool> token = alive;
    ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbNo,
                            [this, token, index, noteID](ui::TModalResult result) {
                                if (!*token || result != ui::mrYes || !notes) return;
                                // The same check as after an edit: the note at the index must
                                // still be the one the question was asked about, or another would
                                // be deleted.
                                if (index >= notes->Notes.Count() || !notes->Notes[index] ||
                                    notes->Notes[index]->id != noteID)
                                    return;
                                notes->Notes.Delete(index);
                                RefreshNotesGrid();
                            });
}

void TNotesPanelController::DoSaveLastNote() {
    // Last() is the newest note, the one on the grid's top row.
    if (!notes || notes->Notes.Count() == 0 || !notes->Notes.Last()) return;
    IApplicationServices* application = Application();
    TKOSettings* settingsRow = application ? application->SettingsObject() : nullptr;
    // A missing application or settings row ends here too, before localnotes is changed, so the
    // list never holds a note that has no place to be stored.
    if (!localnotes || !settingsRow) {
        // The stored saved notes did not read: they stay as stored until repaired.
        LogMessage(ltExcept, QStringLiteral("Notes panel: the saved notes were not read, the note is not kept"));
        ui::Dialogs::ShowMessage(QStringLiteral("The saved notes cannot be read, so this note cannot be kept."));
        return;
    }
    localnotes->AddNote(notes->Notes.Last()->text);
    // Uses the search text now in the field, so a note that does not match it is kept but not
    // listed.
    RefreshSavedNotesGrid();
    // The new text becomes the one SavedNotesText compares with, and the same string goes into the
    // column, so the two cannot differ.
    enteredSavedNotes = localnotes->ToJSONString(savedNotesTime);
    SetSavedNotesColumn(*settingsRow, kind, enteredSavedNotes);
    // Without a manager the settings object still has the new text, but nothing is written from
    // here.
    if (orm::TObjectManager* manager = application->ObjectManager()) {
        manager->SaveOrUpdate(settingsRow);
        manager->Flush();
    }
}
