/*
 * Keeps the notes grid of a pop-up in step with wherever the notes are stored. A tap or button
 * click reaches TItemNotes, which checks that the section is active, calls the bound store and
 * then refills the grid from the store's Notes(), so the grid is never the source of an item's
 * notes. Rows are store indexes, and the dialogs that close later compare the note's id again
 * before they change anything. The panel must exist before Bind, and Release must run while the
 * store is still alive. Saved notes take a separate path through the settings row.
 */
#include "screens/items/ItemNotes.h"

#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/LocalNotesStore.h"
#include "engine/expression/ItemHooks.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NoteGlyphs.h"
#include "screens/frames/NotesPanel.h"
#include "screens/frames/DateTexts.h"

#include <algorithm>

// ---- the stores -------------------------------------------------------------------------------------

TFileItemNotesStore::TFileItemNotesStore(TIBF_File& file, TAreaItemNoteHelper& helper, QString hash,
                                         TIBF_AreaItem* item)
    : file(file), helper(helper), hash(std::move(hash)), item(item) {}

// The position of an entry here is the index that SetNoteText and DeleteNote take, because all
// three ask the helper for the same hash list. A helper without a document gives an empty list.
std::vector<TItemNoteEntry> TFileItemNotesStore::Notes() const {
    std::vector<TItemNoteEntry> entries;
    if (!helper.Notes()) return entries;
    for (const TAreaItemTextNote* note : helper.GetTextNotesForHash(hash))
        entries.push_back({note->id, note->text, note->lastChangedDateTime, note->userName});
    return entries;
}

// Does nothing when there is no application object. The item's own hash may change here, but the
// `hash` member stays as constructed, so the notes are still found under the key they were filed
// with.
void TFileItemNotesStore::Rehash() {
    if (IApplicationServices* application = Application()) application->UpdateHash(item, true, true);
}

// Serializes the helper's whole document, with the notes of other hashes too. It therefore has to
// run after the helper was changed, or the file would keep the previous text.
void TFileItemNotesStore::WriteDocument() { file.SetAreaItemNotes(helper.ToJson()); }

// Always answers true: this store has no refusal of its own, and a failure can only arrive as an
// exception, which TItemNotes catches and shows.
bool TFileItemNotesStore::AddNote(const QString& text) {
    helper.AddTextNote(hash, text);
    Rehash();
    WriteDocument();
    return true;
}

// Writes through the pointer the helper returned, so the helper's document changes in place and
// WriteDocument picks it up. An index outside the list returns before the rehash and the write,
// leaving the file untouched.
void TFileItemNotesStore::SetNoteText(int index, const QString& text) {
    const QList<TAreaItemTextNote*> notes = helper.GetTextNotesForHash(hash);
    if (index < 0 || index >= notes.size()) return;
    notes[index]->text = text;
    Rehash();
    WriteDocument();
}

// The index only serves to find the note; the removal itself goes by id, since the list is just
// the part of the document that belongs to this hash.
void TFileItemNotesStore::DeleteNote(int index) {
    const QList<TAreaItemTextNote*> notes = helper.GetTextNotesForHash(hash);
    if (index < 0 || index >= notes.size()) return;
    helper.DeleteTextNote(notes[index]->id);
    WriteDocument();
    Rehash();
}

// Passes the item's area along with the item, so it needs an item and returns without one.
// TItemNotes reaches it through its timer, not directly from the edit.
void TFileItemNotesStore::AfterNoteEdited() {
    if (!item) return;
    ItemHooks().HandleOnItemInfoPropertyChange(&file, item->Area(), item, item, nullptr, QString(), QString());
}

// The stored word is compared in lower case, so "NULL" and "Null" are cleared as well, and the
// parser then gets an empty text instead. An exception from the parser ends here as false; the
// caller should then bind no store, because a later write would replace the unread text.
bool ReadFileItemNotes(TIBF_File& file, TAreaItemNoteHelper& helper) {
    if (file.AreaItemNotes().ValueOrDefault(QString()).toLower() == u"null") file.SetAreaItemNotes(QString());
    try {
        helper.FromJson(file.AreaItemNotes().ValueOrDefault(QString()));
        return true;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Item notes: the file's item notes cannot be read, they are left as "
                                            "stored: %1")
                                 .arg(rtl::MessageOf(e)));
        return false;
    }
}

// One entry per list element, so that a row number can be used directly as an index into the list.
std::vector<TItemNoteEntry> TRecommendationNotesStore::Notes() const {
    std::vector<TItemNoteEntry> entries;
    for (const JSONNote* note : notes.Notes) {
        if (note) entries.push_back({note->id, note->text, note->lastChangedDateTime, note->userName});
        else entries.push_back({});  // a null element of a stored list keeps its row
    }
    return entries;
}

// The list answers null when it refuses a text, which becomes false here.
bool TRecommendationNotesStore::AddNote(const QString& text) { return notes.AddNote(text) != nullptr; }

// A null element has a row but no note to write to, so editing it changes nothing.
void TRecommendationNotesStore::SetNoteText(int index, const QString& text) {
    if (index < 0 || index >= notes.Notes.Count() || !notes.Notes[index]) return;
    notes.Notes[index]->text = text;
}

// Unlike SetNoteText this accepts a null element, so such a row can still be removed.
void TRecommendationNotesStore::DeleteNote(int index) {
    if (index < 0 || index >= notes.Notes.Count()) return;
    notes.Notes.Delete(index);
}

// ---- the controls -----------------------------------------------------------------------------------

namespace {

bool IsItemInfo(TItemNotesKind kind) { return kind == TItemNotesKind::ItemInfo; }

}  // namespace

// Builds both grids and all buttons but wires no events; TItemNotes::Bind does that. `kind`
// selects names, captions, heights and colours only, and the column order is the same for both
// kinds.
TItemNotesPanel::TItemNotesPanel(ui::Component* owner, ui::Control* frame, TItemNotesKind kind)
    : ui::Layout(owner) {
    const bool itemInfo = IsItemInfo(kind);
    SetName(itemInfo ? QStringLiteral("layItemNotes") : QStringLiteral("layNotes"));
    SetAlign(ui::AlignLayout::Top);
    SetHeight(itemInfo ? 185 : 193);
    // Created before the grids because both take this list for their pencil, cross and plus
    // images.
    ilNoteGlyphs = frames::CreateNoteGlyphs(this);

    lblNotes = frames::AddLabel(this, this, QStringLiteral("lblNotes"), ui::AlignLayout::Left, 15, 0xFF333333,
                                QStringLiteral("Notes"));
    lblNotes->SetWidth(50);
    lblNotes->SetMargins(ui::Bounds(8, 0, 0, 0));
    lblNotes->SetVertTextAlign(ui::TextAlign::Leading);

    rectNote = new ui::Rectangle(this);
    rectNote->SetName(QStringLiteral("rectNote"));
    rectNote->SetAlign(ui::AlignLayout::Client);
    rectNote->SetMargins(ui::Bounds(8, 0, 10, 0));
    rectNote->SetFillColor(0xFFFFFFFF);
    rectNote->SetStrokeColor(0xFFCCCCCC);
    rectNote->SetParent(this);

    layNoteButtons = new ui::Layout(this);
    layNoteButtons->SetName(QStringLiteral("layNoteButtons"));
    layNoteButtons->SetAlign(ui::AlignLayout::Bottom);
    layNoteButtons->SetHeight(49);
    layNoteButtons->SetMargins(ui::Bounds(0, 0, 8, 0));
    layNoteButtons->SetParent(rectNote);
    btnAddSavedNote =
        notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnAddSavedNote"), QStringLiteral("Saved Notes..."));
    btnSaveLastNote =
        notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnSaveLastNote"), QStringLiteral("Save Last Note"));
    btnAddNote = notesparts::AddBarButton(this, layNoteButtons, QStringLiteral("btnAddNote"),
                                    itemInfo ? QStringLiteral("Add Note") : QStringLiteral("New Note"));

    sgItemNotes = notesparts::AddGrid(this, rectNote,
                                   itemInfo ? QStringLiteral("sgItemNotes") : QStringLiteral("sgRecommendationNotes"),
                                   45, ilNoteGlyphs);
    // The order of these four calls fixes the column indexes 0 to 3. FillNotesGrid writes its
    // cells by these numbers and DoNotesCellClick chooses the action by them, so a column added or
    // moved here needs the same change there.
    colUserDate = notesparts::AddColumn<notesparts::AuthorTimeColumn>(
        this, sgItemNotes, QStringLiteral("colUserDate"),
        itemInfo ? QStringLiteral("User/Date") : QStringLiteral("Date/User"), 225);
    colNote = notesparts::AddColumn<ui::StringColumn>(this, sgItemNotes, QStringLiteral("colNote"), QStringLiteral("Note"),
                                                   380);
    colEdit = notesparts::AddColumn<ui::GlyphColumn>(this, sgItemNotes, QStringLiteral("colEdit"), QString(), 31);
    colDelete = notesparts::AddColumn<ui::GlyphColumn>(this, sgItemNotes, QStringLiteral("colDelete"), QString(), 31);

    // The saved notes cover the whole frame while shown.
    rectSavedNotes = new ui::Rectangle(this);
    rectSavedNotes->SetName(QStringLiteral("rectSavedNotes"));
    rectSavedNotes->SetAlign(ui::AlignLayout::Contents);
    rectSavedNotes->SetFillColor(kSavedNotesFill);
    rectSavedNotes->SetStrokeKind(ui::BrushKind::None);
    rectSavedNotes->SetPadding(ui::Bounds(30, 30, 30, 30));
    rectSavedNotes->SetVisible(false);
    // The parent is the frame and not this layout: Contents alignment fills the parent, and inside
    // this layout the panel would cover only the strip of 185 or 193 points.
    rectSavedNotes->SetParent(frame);

    edtSearchSavedNotes = new ui::Edit(this);
    edtSearchSavedNotes->SetName(QStringLiteral("edtSearchSavedNotes"));
    edtSearchSavedNotes->SetAlign(ui::AlignLayout::Top);
    edtSearchSavedNotes->SetHeight(40);
    edtSearchSavedNotes->SetFontSize(16);
    edtSearchSavedNotes->SetTextPrompt(QStringLiteral("Enter search text"));
    edtSearchSavedNotes->SetParent(rectSavedNotes);

    btnCancel = frames::AddButton(this, rectSavedNotes, QStringLiteral("btnCancel"), ui::AlignLayout::Bottom,
                                  itemInfo ? QStringLiteral("Close") : QStringLiteral("Cancel"), 16);
    btnCancel->SetHeight(44);
    btnCancel->SetMargins(ui::Bounds(0, 10, 0, 0));
    btnCancel->SetBackgroundColor(kButtonColor);
    btnCancel->SetShowFill(true);
    btnCancel->SetFontColor(itemInfo ? 0xFF000000 : 0xFFCC0000);

    sgNotes = notesparts::AddGrid(this, rectSavedNotes, QStringLiteral("sgNotes"), 60, ilNoteGlyphs);
    sgNotes->SetMargins(ui::Bounds(0, 10, 0, 0));
    // Column 0 must hold the complete note text, because CopySavedNote reads it back from the
    // cell. Column 1 is the plus sign that DoNotesCellClick tests for.
    colSavedNote =
        notesparts::AddColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("colSavedNote"), QStringLiteral("Note"), 350);
    colSavedNoteAdd = notesparts::AddColumn<ui::GlyphColumn>(this, sgNotes, QStringLiteral("colSavedNoteAdd"), QString(), 41);
    colSavedNoteID = notesparts::AddColumn<ui::IntegerColumn>(this, sgNotes, QStringLiteral("colSavedNoteID"), QString(), 0);
}

// ---- the section ------------------------------------------------------------------------------------

TItemNotes::TItemNotes(TItemNotesPanel& panel, TItemNotesKind kind)
    : panel(panel), kind(kind), deferredNoteUpdateTimer(std::make_unique<ui::Timer>()) {
    deferredNoteUpdateTimer->SetEnabled(false);
    deferredNoteUpdateTimer->SetInterval(kDeferredNoteUpdateMs);
    deferredNoteUpdateTimer->OnTimer = [this](rtl::TObject*) {
        // Switching off first makes this a single run per arming instead of one every 50 ms. The
        // store is tested again because Release may have cleared the binding.
        deferredNoteUpdateTimer->SetEnabled(false);
        if (binding.store) binding.store->AfterNoteEdited();
    };
}

// A delete question can still be open when this object goes. Its callback holds its own share of
// the flag, so it can read false there without touching the destroyed object.
TItemNotes::~TItemNotes() { *alive = false; }

QString TItemNotes::NewNoteTitle() const {
    return IsItemInfo(kind) ? QStringLiteral("New Existing Item Note") : QStringLiteral("New Measure Note");
}

QString TItemNotes::EditNoteTitle() const {
    return IsItemInfo(kind) ? QStringLiteral("Edit Existing Item Note") : QStringLiteral("Edit Measure Note");
}

QString TItemNotes::DeleteQuestion() const {
    return IsItemInfo(kind) ? QStringLiteral("Do you want to delete the selected note?")
                            : QStringLiteral("Do you want to delete this note?");
}

// Copies the binding but not the store, which stays with the owner. The handlers capture `this`,
// and both grids are filled through the panel's columns. Release removes those columns and nothing
// here creates them again, so a further Bind needs a new panel.
void TItemNotes::Bind(const TItemNotesBinding& newBinding) {
    binding = newBinding;
    panel.btnAddNote->OnClick = [this](rtl::TObject*) { DoAddNoteClick(); };
    panel.btnAddSavedNote->OnClick = [this](rtl::TObject*) { DoSavedNotesClick(); };
    panel.btnSaveLastNote->OnClick = [this](rtl::TObject*) { DoSaveLastNoteClick(); };
    panel.btnCancel->OnClick = [this](rtl::TObject*) { panel.rectSavedNotes->SetVisible(false); };
    panel.edtSearchSavedNotes->OnChangeTracking = [this](rtl::TObject*) { FillSavedNotes(); };
    panel.sgItemNotes->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        // A click without a column has no index to act on and is ignored.
        if (column) DoNotesCellClick(panel.sgItemNotes, column->Index(), row);
    };
    panel.sgNotes->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        if (column) DoNotesCellClick(panel.sgNotes, column->Index(), row);
    };
    panel.sgItemNotes->OnResize = [this](rtl::TObject*) { SizeNoteColumns(); };
    panel.sgNotes->OnResize = [this](rtl::TObject*) { SizeNoteColumns(); };
    for (TKelvaneButton* button : {panel.btnAddNote, panel.btnAddSavedNote, panel.btnSaveLastNote})
        button->SetEnabled(Active());
    panel.rectSavedNotes->SetVisible(false);

    // Cleared before reading, so that a failed read leaves null. That null is what keeps the
    // stored text: FillSavedNotes shows no rows, DoSaveLastNoteClick refuses and StoreSavedNotes
    // returns before it writes.
    localNotes.reset();
    try {
        const TKOSettings* settings = Application() ? Application()->SettingsObject() : nullptr;
        localNotes = JSONLocalNotesWithClassIdentifiers::FromJSONString(
            settings ? settings->LocalNotes().ValueOrDefault(QString()) : QString());
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Item notes: the saved notes cannot be read, they are left as stored: %1")
                                 .arg(rtl::MessageOf(e)));
    }
    FillNotesGrid();
    SizeNoteColumns();
}

// The dialog is closed first, as not confirmed, while the binding is still in place. The grid
// handlers go before the rows and columns, so that emptying the grids cannot call back into this
// object.
void TItemNotes::Release() {
    dialog.CloseNoteDialog(false);
    deferredNoteUpdateTimer->SetEnabled(false);
    for (ui::StringGrid* grid : {panel.sgItemNotes, panel.sgNotes}) {
        grid->OnCellClick = nullptr;
        grid->OnResize = nullptr;
        grid->SetRowCount(0);
        grid->ClearColumns();
    }
    // SizeNoteColumns tests these pointers, so a call after the columns are gone skips them.
    // Clearing the binding then makes Active() false and stops callbacks that test the store.
    panel.colUserDate = panel.colNote = panel.colSavedNote = nullptr;
    panel.colEdit = panel.colDelete = panel.colSavedNoteAdd = nullptr;
    panel.colSavedNoteID = nullptr;
    binding = {};
}

// ---- the grids ----------------------------------------------------------------------------------------

void TItemNotes::FillNotesGrid() {
    // Rebuilds every row from the store, which keeps row numbers equal to store indexes after an
    // add or a delete. An empty list or a missing store leaves no rows and returns before
    // BeginUpdate, so each BeginUpdate meets its EndUpdate.
    ui::StringGrid& grid = *panel.sgItemNotes;
    const std::vector<TItemNoteEntry> notes = binding.store ? binding.store->Notes() : std::vector<TItemNoteEntry>();
    if (notes.empty()) {
        grid.SetRowCount(0);
        return;
    }
    grid.BeginUpdate();
    grid.SetRowCount(int(notes.size()));
    grid.SetRowHeight(45);
    for (int row = 0; row < int(notes.size()); ++row) {
        const TItemNoteEntry& note = notes[size_t(row)];
        // The stored time as it is (not converted to local time).
        const QString when = frames::DateText(QStringLiteral("c"), note.lastChangedDateTime);
        grid.SetCells(0, row, note.userName.isEmpty() ? frames::UnsignedNoteHeading(when)
                                                      : note.userName + QStringLiteral(" (") + when + u')');
        grid.SetCells(1, row, note.text);
        // Glyph cells carry the image number as text.
        grid.SetCells(2, row, QString::number(frames::ngPencil));
        grid.SetCells(3, row, QString::number(frames::ngCross));
    }
    grid.EndUpdate();
}

// Gives the text column what the fixed columns leave. With a grid 700 wide and the built widths,
// item info gets 700 - 31 - 31 - 225 - 18 = 395 and recommended info 393. A grid too narrow for
// the others gives 0, not a negative width.
void TItemNotes::SizeNoteColumns() {
    const float margin = IsItemInfo(kind) ? 18 : 20;
    if (panel.colNote && panel.colUserDate && panel.colEdit && panel.colDelete)
        panel.colNote->SetWidth(std::max(0.f, panel.sgItemNotes->Width() - panel.colEdit->Width() -
                                                  panel.colDelete->Width() - panel.colUserDate->Width() - margin));
    if (panel.colSavedNote && panel.colSavedNoteAdd)
        panel.colSavedNote->SetWidth(std::max(0.f, panel.sgNotes->Width() - panel.colSavedNoteAdd->Width() - 15));
}

// Runs when the panel opens and on each change of the search text. No saved notes, or no group for
// this class, empties the grid.
void TItemNotes::FillSavedNotes() {
    ui::StringGrid& grid = *panel.sgNotes;
    const JSONLocalNotes* group = localNotes ? localNotes->GetNotes(binding.classIdentifier) : nullptr;
    if (!group) {
        grid.SetRowCount(0);
        return;
    }
    const QStringList words = SavedNotesSearchWords(panel.edtSearchSavedNotes->GetText());
    grid.BeginUpdate();
    // Starts from no rows and adds one per match, so notes that are filtered out leave no gaps,
    // and a grid row is not an index into the group.
    grid.SetRowCount(0);
    for (const JSONLocalNote* note : group->notes) {
        if (!note) continue;
        if (!words.isEmpty()) {
            const QString text = rtl::UnicodeLowerCase(note->text);
            // Every word must occur somewhere in the lower-cased text, in any order and also
            // inside longer words. With the words "oil" and "pump", "Pump needs oil" stays and
            // "Pump noise" is dropped. Without words, all notes are listed.
            if (!std::all_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); }))
                continue;
        }
        const int row = grid.RowCount();
        grid.SetRowCount(row + 1);
        grid.SetCells(0, row, note->text);
        grid.SetCells(1, row, QString::number(frames::ngPlus));
        grid.SetCells(2, row, note->id);
    }
    grid.EndUpdate();
    SizeNoteColumns();
}

// While the saved notes are shown, only their plus column reacts and taps on the notes grid are
// dropped. Otherwise the text and the pencil both edit, the cross deletes, and the user/date
// column does nothing.
void TItemNotes::DoNotesCellClick(ui::StringGrid* grid, int col, int row) {
    if (!Active()) return;
    if (panel.rectSavedNotes->Visible()) {
        if (grid == panel.sgNotes && col == 1) CopySavedNote(row);
        return;
    }
    if (grid != panel.sgItemNotes) return;
    if (col == 1 || col == 2) {
        EditNote(row);
    } else if (col == 3) {
        DeleteNote(row);
    }
}

// ---- the notes ----------------------------------------------------------------------------------------

void TItemNotes::ShowNoteDialog(const QString& title, const QString& text, TNoteDialog::TCloseProc onClose) {
    dialog.ShowNoteDialog(panel.RootForm(), title, text, std::move(onClose));
}

// Shared by adding and by copying a saved note, so both report with the same prefix, in the log
// and to the user.
void TItemNotes::ShowAddNoteError(const std::exception& e) {
    const QString message = QString::fromLatin1(kAddNoteError) + rtl::MessageOf(e);
    LogMessage(ltExcept, message);
    ui::Dialogs::MessageDlg(message, ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
}

void TItemNotes::DoAddNoteClick() {
    // Active() comes first, so the name check, which can rehash the item and show its own dialog,
    // does not run for an object without notes. The catch below serves the opening of the dialog;
    // AddNoteDialogClosed has its own for the storing.
    if (!Active() || !PassesNameCheck()) return;
    try {
        ShowNoteDialog(NewNoteTitle(), QString(), [this](bool ok, const QString& text) { AddNoteDialogClosed(ok, text); });
    } catch (const std::exception& e) {
        ShowAddNoteError(e);
    }
}

void TItemNotes::AddNoteDialogClosed(bool ok, const QString& entered) {
    if (!ok || !binding.store) return;
    // Straight double quotes are replaced before the text reaches the store: 12" pipe is kept as
    // 12″ pipe.
    const QString text = ReplaceQuotationMarks(entered, DoublePrime());
    if (text.isEmpty()) return;
    try {
        binding.store->AddNote(text);
        // The grid is refilled whatever AddNote answers; after a refusal it simply shows the same
        // notes again.
        FillNotesGrid();
        SizeNoteColumns();
    } catch (const std::exception& e) {
        ShowAddNoteError(e);
    }
}

// The dialog reports back through a callback, so the note's id is remembered with its row. The id
// tells whether that row still holds the same note when the user confirms.
void TItemNotes::EditNote(int row) {
    if (!binding.store) return;
    const std::vector<TItemNoteEntry> notes = binding.store->Notes();
    if (row < 0 || row >= int(notes.size())) return;
    const QString noteID = notes[size_t(row)].id;
    ShowNoteDialog(EditNoteTitle(), notes[size_t(row)].text, [this, row, noteID](bool ok, const QString& entered) {
        if (!ok || entered.isEmpty() || !binding.store) return;
        // The note shown when the dialog opened, still at its row.
        const std::vector<TItemNoteEntry> current = binding.store->Notes();
        // If the list changed meanwhile, the edit is dropped rather than written to another note.
        // With three notes and row 2 open, removing the first leaves two, so row 2 is out of
        // range; if another note had moved into the row, its id would differ.
        if (row >= int(current.size()) || current[size_t(row)].id != noteID) return;
        binding.store->SetNoteText(row, ReplaceQuotationMarks(entered, DoublePrime()));
        FillNotesGrid();
        if (IsItemInfo(kind)) deferredNoteUpdateTimer->SetEnabled(true);
    });
}

void TItemNotes::DeleteNote(int row) {
    if (!binding.store) return;
    const std::vector<TItemNoteEntry> notes = binding.store->Notes();
    if (row < 0 || row >= int(notes.size())) return;
    const QString noteID = notes[size_t(row)].id;
    // The question box is not owned by this object and may be answered after it is destroyed, so
    // the callback gets its own copy of the flag.
    const std::shared_ptr<bool> token = alive;
    ui::Dialogs::MessageDlg(DeleteQuestion(), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbNo,
                            [this, token, row, noteID](ui::TModalResult result) {
                                // The flag has to be tested first, since `binding` is a member and
                                // must not be read once the object is gone. After Release alone
                                // the flag is still true and the empty store stops the deletion.
                                if (!*token || result != ui::mrYes || !binding.store) return;
                                const std::vector<TItemNoteEntry> current = binding.store->Notes();
                                if (row >= int(current.size()) || current[size_t(row)].id != noteID) return;
                                binding.store->DeleteNote(row);
                                FillNotesGrid();
                            });
}

// ---- the saved notes ----------------------------------------------------------------------------------

void TItemNotes::DoSavedNotesClick() {
    if (!Active() || !PassesNameCheck()) return;
    panel.rectSavedNotes->SetVisible(true);
    panel.rectSavedNotes->BringToFront();
    FillSavedNotes();
}

// Takes the text from the grid cell, as filtered rows do not match positions in the group. On an
// exception the panel stays open for another try; otherwise it closes, even when the store refused
// the text and answered false.
void TItemNotes::CopySavedNote(int row) {
    if (!binding.store || row < 0 || row >= panel.sgNotes->RowCount()) return;
    try {
        binding.store->AddNote(panel.sgNotes->Cells(0, row));
    } catch (const std::exception& e) {
        ShowAddNoteError(e);
        return;
    }
    FillNotesGrid();
    panel.rectSavedNotes->SetVisible(false);
    if (IsItemInfo(kind)) deferredNoteUpdateTimer->SetEnabled(true);
}

void TItemNotes::DoSaveLastNoteClick() {
    if (!Active() || !PassesNameCheck()) return;
    const std::vector<TItemNoteEntry> notes = binding.store->Notes();
    if (notes.empty()) return;
    if (!localNotes) {
        // The stored saved notes did not read: they stay as stored.
        LogMessage(ltExcept, QStringLiteral("Item notes: the saved notes were not read, the note is not kept"));
        ui::Dialogs::ShowMessage(QStringLiteral("The saved notes cannot be read, so this note cannot be kept."));
        return;
    }
    // The newest note is taken by position, the last in document order. Times are not compared, so
    // editing an earlier note does not make it the one that is kept.
    localNotes->AddNote(binding.classIdentifier, notes.back().text);
    StoreSavedNotes();
}

// Writes the groups of all classes, not just the bound one, into the settings object and then
// saves it. Without an object manager the new text stays in the settings object in memory and is
// not stored from here.
void TItemNotes::StoreSavedNotes() {
    IApplicationServices* application = Application();
    TKOSettings* settings = application ? application->SettingsObject() : nullptr;
    if (!localNotes || !settings) return;
    settings->SetLocalNotes(localNotes->ToJSONString());
    if (orm::TObjectManager* manager = application->ObjectManager()) {
        manager->SaveOrUpdate(settings);
        manager->Flush();
    }
}
