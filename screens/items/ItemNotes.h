#pragma once
// The notes section of the item info and recommended info pop-ups: the grid of the
// shown item's notes in document order (column 0 "user (date time)", or the date and
// time alone without a user, "Earlier note" with neither; column 1 the text, then a
// pencil and a cross), the
// buttons "Saved Notes...", "Save Last Note" and "Add Note" (item info) or "New Note"
// (recommended info), the saved notes of the item's class identifier over the whole
// pop-up frame with a word search and a plus sign per note, and the note dialog over
// the main form.
//
// What the owner passes (TItemNotesBinding):
// - `store`: where the notes live. Item info: TFileItemNotesStore, the file's
//   AreaItemNotes document kept under the hash the item had when the pop-up opened
//   (each change rehashes the item and writes the document into the file at once).
//   Recommended info: TRecommendationNotesStore over the pop-up's own JSONNotes list
//   (returned on Done). Null: the object has no notes (building or client info).
// - `classIdentifier`: the class whose saved notes are offered and extended.
// - `nameCheck`: asked before "Add Note", "Saved Notes..." and "Save Last Note" (not
//   before editing, deleting or copying a saved note); it rehashes the item, shows its
//   own error dialog when the name is used in the area and answers false to stop the
//   action. Null: no check.
// - `enabled`: false disables the three buttons and the grids' taps (building or
//   client info: no item hash or class identifier).
// The owner keeps the store and whatever it refers to alive until Release.
//
// Embedding (the pop-up's frame and controller):
//     // frame constructor: the strip (aligned Top, 185 high for item info) and the
//     // saved-notes panel, which covers `this` (the frame) when shown
//     notesPanel = new TItemNotesPanel(this, this, TItemNotesKind::ItemInfo);
//     notesPanel->SetParent(this);
//     // controller members
//     TAreaItemNoteHelper noteHelper;
//     std::unique_ptr<TFileItemNotesStore> notesStore;
//     std::unique_ptr<TItemNotes> notes;     // made in Present, on the frame's panel
//     // Present, for an area item
//     const bool read = ReadFileItemNotes(*file, noteHelper);   // "null" read as empty
//     notesStore = std::make_unique<TFileItemNotesStore>(*file, noteHelper, originalHash, areaItemObject);
//     notes = std::make_unique<TItemNotes>(*frame->notesPanel, TItemNotesKind::ItemInfo);
//     notes->Bind({read ? notesStore.get() : nullptr, areaItemObject->ClassIdentifier(),
//                  [this] { return RehashAndCheckName(); }, read});
//     // Present, for the building or client info object
//     notes->Bind({nullptr, QString(), {}, false});
//     // the editors: TDefaultViewController(noExpressions, frame->notesPanel->rectNote)
//     // Done (ReleaseNoteGrids)
//     notes->Release();
//
// Saved notes: the settings row's LocalNotes (JSONLocalNotesWithClassIdentifiers),
// read by Bind; "Save Last Note" adds the newest note of the item to the class's group
// (a text the group holds is not added again) and saves the settings row at once;
// StoreSavedNotes does the same save for the owner's Done. A LocalNotes text that does
// not read is logged and never written back ("Save Last Note" then says so).
//
// Item info: editing a note or copying a saved note runs the store's AfterNoteEdited
// once, 50 ms later (the file store: the item's property-change hook); adding and
// deleting do not.
//
// Texts written here store straight double quotes (U+0022) as U+2033. An empty text
// from the note dialog changes nothing. Main thread only.

#include "platform/rtl/DateTime.h"
#include "platform/ui/Shapes.h"
#include "screens/frames/NoteDialog.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class JSONLocalNotesWithClassIdentifiers;
class JSONNotes;
class TAreaItemNoteHelper;
class TIBF_AreaItem;
class TIBF_File;
class TKelvaneButton;
namespace ui {
class Edit;
class GlyphColumn;
class ImageList;
class IntegerColumn;
class Label;
class StringColumn;
class StringGrid;
class Timer;
}  // namespace ui

// Which pop-up the section serves: names, titles and texts differ.
enum class TItemNotesKind { ItemInfo, RecommendedInfo };

// One note as the grid shows it.
struct TItemNoteEntry {
    QString id;
    QString text;
    rtl::TDateTime lastChangedDateTime = 0;
    QString userName;
};

// Where the shown item's notes live.
class IItemNotesStore {
public:
    virtual ~IItemNotesStore() = default;
    // The notes in document order.
    virtual std::vector<TItemNoteEntry> Notes() const = 0;
    // Appends a note of the signed-in user made now; false when the store refused it
    // (it told the user why).
    virtual bool AddNote(const QString& text) = 0;
    // The text of the note at `index` of Notes(); its time and user stay.
    virtual void SetNoteText(int index, const QString& text) = 0;
    virtual void DeleteNote(int index) = 0;
    // Runs once, 50 ms after a note was edited or copied from the saved notes.
    virtual void AfterNoteEdited() {}
};

// The text notes of one item hash in the current file's AreaItemNotes document, read
// through the owner's helper. Adding, editing and deleting rehash `item` (forced, file
// marked changed) and write the document into the file's AreaItemNotes at once;
// AfterNoteEdited runs the item's property-change hook with no property name.
class TFileItemNotesStore : public IItemNotesStore {
public:
    TFileItemNotesStore(TIBF_File& file, TAreaItemNoteHelper& helper, QString hash, TIBF_AreaItem* item);
    std::vector<TItemNoteEntry> Notes() const override;
    bool AddNote(const QString& text) override;
    void SetNoteText(int index, const QString& text) override;
    void DeleteNote(int index) override;
    void AfterNoteEdited() override;

private:
    void Rehash();
    void WriteDocument();

    TIBF_File& file;
    TAreaItemNoteHelper& helper;
    QString hash;
    TIBF_AreaItem* item;
};

// Loads the file's AreaItemNotes into `helper`; a value of "null" in any letter case
// is first replaced by an empty text in the file. False (logged) when the text does
// not read: the helper then holds no document and nothing may be written back.
bool ReadFileItemNotes(TIBF_File& file, TAreaItemNoteHelper& helper);

// A recommendation's notes: a JSONNotes list the owner holds. Adding refuses a text
// the list already holds (letter case ignored) with that list's message.
class TRecommendationNotesStore : public IItemNotesStore {
public:
    explicit TRecommendationNotesStore(JSONNotes& notes) : notes(notes) {}
    std::vector<TItemNoteEntry> Notes() const override;
    bool AddNote(const QString& text) override;
    void SetNoteText(int index, const QString& text) override;
    void DeleteNote(int index) override;

private:
    JSONNotes& notes;
};

// The section's controls: a layout aligned to the top (lblNotes on the left, rectNote
// holding the grid and, under it, the bar of three buttons aligned right) and the
// hidden saved-notes panel, which lies on `frame` and covers it when shown.
class TItemNotesPanel : public ui::Layout {
public:
    static constexpr ui::TAlphaColor kButtonColor = 0xFFCCCCCC;
    static constexpr ui::TAlphaColor kSavedNotesFill = 0xFFEEEEEE;

    TItemNotesPanel(ui::Component* owner, ui::Control* frame, TItemNotesKind kind);
    QString ClassName() const override { return QStringLiteral("TItemNotesPanel"); }

    ui::Label* lblNotes = nullptr;
    ui::Rectangle* rectNote = nullptr;  // the rectangle the generated editors' scripts show and hide
    ui::StringGrid* sgItemNotes = nullptr;  // sgItemNotes or sgRecommendationNotes
    ui::StringColumn* colUserDate = nullptr;
    ui::StringColumn* colNote = nullptr;
    ui::GlyphColumn* colEdit = nullptr;
    ui::GlyphColumn* colDelete = nullptr;
    ui::Layout* layNoteButtons = nullptr;
    TKelvaneButton* btnAddSavedNote = nullptr;
    TKelvaneButton* btnSaveLastNote = nullptr;
    TKelvaneButton* btnAddNote = nullptr;

    ui::Rectangle* rectSavedNotes = nullptr;
    ui::Edit* edtSearchSavedNotes = nullptr;
    ui::StringGrid* sgNotes = nullptr;
    ui::StringColumn* colSavedNote = nullptr;
    ui::GlyphColumn* colSavedNoteAdd = nullptr;
    ui::IntegerColumn* colSavedNoteID = nullptr;  // width 0
    TKelvaneButton* btnCancel = nullptr;  // "Close" (item info) or "Cancel"

    ui::ImageList* ilNoteGlyphs = nullptr;
};

// What the owner hands the section when its pop-up is presented.
struct TItemNotesBinding {
    IItemNotesStore* store = nullptr;
    QString classIdentifier;
    std::function<bool()> nameCheck;
    bool enabled = true;
};

class TItemNotes {
public:
    static constexpr int kDeferredNoteUpdateMs = 50;
    static constexpr const char* kAddNoteError = "Error in DoAddNote: ";

    TItemNotes(TItemNotesPanel& panel, TItemNotesKind kind);
    ~TItemNotes();
    TItemNotes(const TItemNotes&) = delete;
    TItemNotes& operator=(const TItemNotes&) = delete;

    // Wires the buttons, grids and search, hides the saved notes, reads the saved
    // notes of the settings row and fills the notes grid.
    void Bind(const TItemNotesBinding& binding);
    // The pop-up closes: an open note dialog is cancelled, a pending property-change
    // run dropped, and both grids lose their taps, rows and columns.
    void Release();
    // Writes the saved notes into the settings row and saves it (nothing when they did
    // not read).
    void StoreSavedNotes();

    // The buttons' and grids' actions (also reached through the controls).
    void DoAddNoteClick();
    void DoSavedNotesClick();
    void DoSaveLastNoteClick();
    // A tap on a cell of the notes grid or, while shown, of the saved-notes grid.
    void DoNotesCellClick(ui::StringGrid* grid, int col, int row);
    void EditNote(int row);
    void DeleteNote(int row);
    void FillNotesGrid();
    void FillSavedNotes();
    void SizeNoteColumns();

    // The texts of the kind.
    QString NewNoteTitle() const;
    QString EditNoteTitle() const;
    QString DeleteQuestion() const;

    TItemNotesKind Kind() const { return kind; }
    // The saved notes (null when they did not read).
    JSONLocalNotesWithClassIdentifiers* LocalNotes() const { return localNotes.get(); }
    TNoteDialog& Dialog() { return dialog; }
    ui::Timer* DeferredNoteUpdateTimer() const { return deferredNoteUpdateTimer.get(); }

private:
    bool Active() const { return binding.enabled && binding.store; }
    bool PassesNameCheck() const { return !binding.nameCheck || binding.nameCheck(); }
    void ShowNoteDialog(const QString& title, const QString& text, TNoteDialog::TCloseProc onClose);
    void AddNoteDialogClosed(bool ok, const QString& text);
    void CopySavedNote(int row);
    void ShowAddNoteError(const std::exception& e);

    TItemNotesPanel& panel;
    TItemNotesKind kind;
    TItemNotesBinding binding;
    std::unique_ptr<JSONLocalNotesWithClassIdentifiers> localNotes;
    std::unique_ptr<ui::Timer> deferredNoteUpdateTimer;
    TNoteDialog dialog{ui::TextAlign::Center};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
