// The notes section of the item pop-ups (screens/items/ItemNotes), on a stand-in
// pop-up over the item list screen, driven through the window: notes written in the
// note dialog (over the main form, which takes the taps) show in document order with
// their author and time and go into the file's item notes under the item's first hash;
// editing keeps time and user and runs the property-change hook once; the delete
// question of each kind; the saved-notes search by words and the copy of a saved note;
// "Save Last Note" stored once and at once; the name check before the three buttons
// only; the recommendation's own list with its duplicate refusal; an error while adding.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/LocalNotesStore.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemNotes.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/FakeItemHooks.h"


namespace il = itemlisttest;

namespace {

// Each test opens a one-area file whose single item has the hash H-LAMP, shows a small pop-up with
// the notes panel and its TItemNotes logic, taps the controls, then compares the grid with what
// was kept. SetUp stores and opens the file; ShowItemNotes reads the file's notes into the helper
// before a store is built on it, and ShowWith binds another store in its place. Results are read
// at several depths: grid cells, the helper in memory, the file's notes column and the settings
// row in the database. A straight double quote typed in a note is expected back as the U+2033
// character defined here.
const QString kNotesDoublePrime = QString(QChar(0x2033));

// A pop-up holding nothing but the notes section, as the item pop-ups embed it.
class TNotesOnlyFrame : public TSubViewFrame {
public:
    // The kind is given to the panel here and again to TItemNotes in FillView; both must get the
    // same one, since captions and questions differ by kind.
    TNotesOnlyFrame(ui::Component* owner, TItemNotesKind kind) : TSubViewFrame(owner) {
        notesPanel = new TItemNotesPanel(this, this, kind);
        notesPanel->SetParent(this);
    }
    TItemNotesPanel* notesPanel = nullptr;
};

// CreateView has to run before FillView, which dereferences the frame to reach the panel. The
// TItemNotes object exists only from FillView on, so Panel(), the note dialog and Done() can be
// used only once the pop-up has been shown.
class TNotesOnlyPopup : public TSubController {
public:
    // A tap on the grey overlay is set to mean Done, which is how the tests close the pop-up. In
    // the initialisers the name inside the parentheses is the parameter, the one outside is the
    // member.
    TNotesOnlyPopup(TItemNotesKind kind, TItemNotesBinding binding)
        : TSubController(kSizeFactor, TOverlayTap::Done), kind(kind), binding(std::move(binding)) {}
    // The notes section is released before Close, while the panel it was built on is still there.
    void Done() override {
        DisableForClosing();
        notes->Release();
        Close();
    }
    TItemNotesPanel* Panel() const { return frame->notesPanel; }
    std::unique_ptr<TItemNotes> notes;

protected:
    // The frame is kept under its own type as well, because the base class knows it only as a
    // TSubViewFrame and has no notesPanel.
    TSubViewFrame* CreateView(ui::Component* owner) override {
        frame = new TNotesOnlyFrame(owner, kind);
        return frame;
    }
    void FillView() override {
        notes = std::make_unique<TItemNotes>(*frame->notesPanel, kind);
        notes->Bind(binding);
    }

private:
    TItemNotesKind kind;
    // Holds a plain pointer to the notes store. The fixture or the test owns that store and must
    // keep it alive while the section uses it.
    TItemNotesBinding binding;
    TNotesOnlyFrame* frame = nullptr;
};

// Reports an empty list, so the section fills normally and the first failure comes from AddNote.
// Its text "disk full" must turn up at the end of the error dialog's message.
class ThrowingNotesStore : public IItemNotesStore {
public:
    std::vector<TItemNoteEntry> Notes() const override { return {}; }
    bool AddNote(const QString&) override { throw rtl::Exception(QStringLiteral("disk full")); }
    void SetNoteText(int, const QString&) override {}
    void DeleteNote(int) override {}
};

class ItemNotes : public il::PopupFixture {
protected:
    // The hooks are set before the pop-up is shown, so the calls it causes are recorded. The
    // item's class "Lamp" is what saved notes are looked up by, and the changes to the item are
    // stored before the file is opened.
    void SetUp() override {
        il::PopupFixture::SetUp();
        StartSignedIn();
        app->SetItemHooks(&hooks);
        made = files->File(QStringLiteral("Notes")).Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
        item = made.items[0];
        il::SetItem(item, QStringLiteral("Lamp A"), QStringLiteral("H-LAMP"));
        item->SetClassIdentifier(QStringLiteral("Lamp"));
        il::Store(*app);
        Open(made.file);
    }
    // The application holds a pointer to the fixture's hooks, so it is cleared before the fixture
    // goes. The base runs first: calls made while the screens close still find the hooks. The
    // application may be gone by then, hence the check.
    void TearDown() override {
        il::PopupFixture::TearDown();
        if (app) app->SetItemHooks(nullptr);
    }

    // The section over the file's notes of the item's hash (the item info's form).
    TNotesOnlyPopup* ShowItemNotes(std::function<bool()> nameCheck = {}) {
        // Reading comes first because the store works on the helper that this fills. The hash is
        // given as fixed text, not read from the item, so notes stay under H-LAMP even when the
        // item's own hash changes later.
        EXPECT_TRUE(ReadFileItemNotes(*made.file, helper));
        store = std::make_unique<TFileItemNotesStore>(*made.file, helper, QStringLiteral("H-LAMP"), item);
        // The last value says whether the section may be used at all; with false the three buttons
        // are disabled.
        return ShowWith(TItemNotesKind::ItemInfo, {store.get(), QStringLiteral("Lamp"), std::move(nameCheck), true});
    }
    // Show takes over the pop-up and the fixture keeps a plain pointer to it. Panel() and
    // NoteDialog() follow the pop-up shown last, so a second call redirects them.
    TNotesOnlyPopup* ShowWith(TItemNotesKind kind, const TItemNotesBinding& binding) {
        popup = Show(std::make_unique<TNotesOnlyPopup>(kind, binding));
        return popup;
    }
    TItemNotesPanel* Panel() const { return popup->Panel(); }
    TNoteDialog& NoteDialog() const { return popup->notes->Dialog(); }
    // A failed ASSERT leaves this helper only, and the calling test runs on. The cast gives both
    // branches of the conditional a common pointer type. Drain then lets the work that the tap
    // queued finish before the caller looks at the result.
    void AnswerDialog(const QString& text, bool done = true) {
        ASSERT_TRUE(NoteDialog().IsOpen());
        TypeInto(NoteDialog().FDialogMemo, text);
        Tap(done ? static_cast<ui::Control*>(NoteDialog().btnDialogDone) : NoteDialog().btnDialogCancel);
        Drain();
    }
    // Expects the dialog to open, so a test in which the name check refuses has to tap the button
    // itself.
    void AddNote(const QString& text) {
        Tap(Panel()->btnAddNote);
        AnswerDialog(text);
    }
    // Lists one column from the top row down; a grid without rows gives an empty list. In the item
    // notes grid column 0 is author and time, 1 the text, 2 the pencil and 3 the cross; in the
    // saved notes grid 0 is the text and 1 the plus.
    static QStringList GridColumn(ui::StringGrid* grid, int col) {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->Cells(col, row);
        return texts;
    }
    // The text notes stored in the file's column: "hash: text" in document order.
    QStringList StoredNotes() const {
        // Parses the file's column into a helper of its own, so the result shows what was written
        // to the file and not what the fixture's helper holds in memory.
        TAreaItemNoteHelper stored;
        stored.FromJson(made.file->AreaItemNotes().ValueOrDefault(QString()));
        QStringList texts;
        for (const TAreaItemTextNote* note : stored.GetTextNotes()) texts << note->hash + QStringLiteral(": ") + note->text;
        return texts;
    }
    // Builds a new document and replaces the whole setting; earlier saved notes are lost. To add
    // to them, read the setting first.
    void StoreSavedNotes(const QString& classIdentifier, const QStringList& texts) {
        JSONLocalNotesWithClassIdentifiers saved;
        for (const QString& text : texts) saved.AddNote(classIdentifier, text);
        app->SettingsObject()->SetLocalNotes(saved.ToJSONString());
        app->SaveAnchor();
    }
    // The settings row's LocalNotes as the database holds it (read on the store's own
    // connection: what a flush wrote).
    QString StoredLocalNotes() const {
        orm::Statement read(app->ObjectManager()->Connection(), QStringLiteral("SELECT LOCAL_NOTES FROM KOSETTINGS"));
        // A missing row and a NULL column must stay apart: the first gives "<no row>", the second
        // a null string, which compares equal to an empty one.
        if (!read.Step()) return QStringLiteral("<no row>");
        return read.IsNull(0) ? QString() : read.ColumnText(0);
    }
    int PropertyChangeRuns() const {
        return int(hooks.CallNames().count(FakeItemHooks::Name(FakeItemHooks::THook::ItemInfoPropertyChange)));
    }

    FakeItemHooks hooks;
    testsupport::StoredFile made;
    // Points into the made file and is not owned here.
    TIBF_AreaItem* item = nullptr;
    // Notes added or edited through the file's store can be seen here at once, without reading the
    // column again.
    TAreaItemNoteHelper helper;
    // Declared after the helper it is built on, so it is destroyed before it.
    std::unique_ptr<IItemNotesStore> store;
    TNotesOnlyPopup* popup = nullptr;
};

// Follows new notes from the dialog through grid, helper and file column, including the two ways
// of leaving the dialog that must add nothing.
TEST_F(ItemNotes, NotesWrittenInTheDialogShowInDocumentOrderAndGoIntoTheFile) {
    // "null" in any letter case reads as no notes.
    made.file->SetAreaItemNotes(QStringLiteral("NULL"));
    ShowItemNotes();
    EXPECT_EQ(made.file->AreaItemNotes().ValueOrDefault(QStringLiteral("<none>")), QString());
    EXPECT_EQ(Panel()->sgItemNotes->Name(), QStringLiteral("sgItemNotes"));
    EXPECT_EQ(Panel()->btnAddNote->GetText(), QStringLiteral("Add Note"));
    EXPECT_EQ(Panel()->sgItemNotes->RowCount(), 0);

    Tap(Panel()->btnAddNote);
    ASSERT_TRUE(NoteDialog().IsOpen());
    EXPECT_EQ(NoteDialog().lblDialogTitle->GetText(), QStringLiteral("New Existing Item Note"));
    // Over the main form, not over the pop-up: min(650, width - 40) by min(975, height - 80).
    EXPECT_EQ(NoteDialog().FOverlay->Parent(), form.get());
    // The box follows the form until a limit is reached: a form 500 wide gives 460, one 1000 wide
    // gives 650. In height a form of 800 gives 720, and from 1055 on the box stays at 975.
    EXPECT_EQ(NoteDialog().FDialogBox->Width(), std::min(650.f, form->Width() - 40));
    EXPECT_EQ(NoteDialog().FDialogBox->Height(), std::min(975.f, form->Height() - 80));
    TypeInto(NoteDialog().FDialogMemo, QStringLiteral("Ballast \"hums\" loudly"));
    // A tap where the pop-up's grey overlay lies reaches the dialog's layer only.
    TapOverlay(*popup);
    Drain();
    // Had the tap reached the pop-up's overlay, it would have meant Done and closed the pop-up.
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(NoteDialog().IsOpen());
    Screenshot(QStringLiteral("ItemNotes_NoteDialog"));
    Tap(NoteDialog().btnDialogDone);
    Drain();
    AddNote(QStringLiteral("Second note"));
    // An empty text with Done, and any text with Cancel, change nothing.
    AddNote(QString());
    Tap(Panel()->btnAddNote);
    AnswerDialog(QStringLiteral("Dropped"), false);

    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 1),
              QStringList({"Ballast " + kNotesDoublePrime + "hums" + kNotesDoublePrime + " loudly", "Second note"}));
    const QList<TAreaItemTextNote*> notes = helper.GetTextNotesForHash(QStringLiteral("H-LAMP"));
    ASSERT_EQ(notes.size(), 2);
    // The author comes from the sign-in, so the test asks only that there is one and builds the
    // expected cell from the stored note.
    EXPECT_FALSE(notes[0]->userName.isEmpty());
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 0).at(0),
              notes[0]->userName + " (" + rtl::DateTimeToStr(notes[0]->lastChangedDateTime) + ")");
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 2), QStringList({"1", "1"}));
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 3), QStringList({"0", "0"}));
    // Kept under the hash the item had when the pop-up opened, though adding rehashed it.
    EXPECT_EQ(StoredNotes(), QStringList({"H-LAMP: Ballast " + kNotesDoublePrime + "hums" + kNotesDoublePrime +
                                              " loudly",
                                          "H-LAMP: Second note"}));
    EXPECT_EQ(PropertyChangeRuns(), 0);  // adding does not run the hook

    TapOverlay(*popup);  // Done
    Drain();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
}

// Seeds the column with finished notes, then edits them, to tell the fields an edit may change
// from those it must leave alone.
TEST_F(ItemNotes, EditingKeepsTimeAndUserAndRunsTheHookOnceLater) {
    // This zone is two hours ahead of UTC, the sign in its name being reversed. A conversion to
    // local time would turn 3/5/2024 23:30 into 3/6/2024 01:30, so the expected cell below proves
    // that none is made.
    SetZone("Etc/GMT-2");
    {
        TAreaItemNoteHelper seed;
        seed.FromJson(QString());
        TAreaItemTextNote* first = seed.AddTextNote(QStringLiteral("H-LAMP"), QStringLiteral("Dusty lens"));
        first->userName = QStringLiteral("Pat Doe");
        first->userID = QStringLiteral("U-7");
        first->lastChangedDateTime = rtl::EncodeDateTime(2024, 3, 5, 23, 30, 0, 0);
        // Sits between the two lamp notes on purpose: grid row 1 is then the third note in the
        // document, and an edit that used the row as a document index would hit this one.
        seed.AddTextNote(QStringLiteral("H-OTHER"), QStringLiteral("Not this item"));
        TAreaItemTextNote* second = seed.AddTextNote(QStringLiteral("H-LAMP"), QStringLiteral("No author"));
        // Cleared explicitly, so that the row shows a time without an author whatever AddTextNote
        // filled in.
        second->userName.clear();
        second->lastChangedDateTime = rtl::EncodeDateTime(2024, 3, 6, 8, 0, 0, 0);
        made.file->SetAreaItemNotes(seed.ToJson());
    }
    ShowItemNotes();
    // The stored UTC time as it is; without a user the time alone.
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 0),
              QStringList({"Pat Doe (3/5/2024 23:30:00)", "3/6/2024 08:00:00"}));

    // Column 0 does nothing; the text and the pencil edit.
    TapCell(Panel()->sgItemNotes, 0, 0);
    EXPECT_FALSE(NoteDialog().IsOpen());
    TapCell(Panel()->sgItemNotes, 1, 0);
    ASSERT_TRUE(NoteDialog().IsOpen());
    EXPECT_EQ(NoteDialog().lblDialogTitle->GetText(), QStringLiteral("Edit Existing Item Note"));
    EXPECT_EQ(NoteDialog().FDialogMemo->GetText(), QStringLiteral("Dusty lens"));
    AnswerDialog(QStringLiteral("Lens \"cleaned\""));
    TapCell(Panel()->sgItemNotes, 2, 1);
    AnswerDialog(QString());  // an emptied text keeps the note

    const QList<TAreaItemTextNote*> notes = helper.GetTextNotesForHash(QStringLiteral("H-LAMP"));
    ASSERT_EQ(notes.size(), 2);
    // The text alone has changed. User name, user ID and time are still the seeded ones, although
    // another user edited the note.
    EXPECT_EQ(notes[0]->text, "Lens " + kNotesDoublePrime + "cleaned" + kNotesDoublePrime);
    EXPECT_EQ(notes[0]->userName, QStringLiteral("Pat Doe"));
    EXPECT_EQ(notes[0]->userID, QStringLiteral("U-7"));
    EXPECT_EQ(notes[0]->lastChangedDateTime, rtl::EncodeDateTime(2024, 3, 5, 23, 30, 0, 0));
    EXPECT_EQ(notes[1]->text, QStringLiteral("No author"));
    EXPECT_EQ(StoredNotes().at(0), "H-LAMP: Lens " + kNotesDoublePrime + "cleaned" + kNotesDoublePrime);

    // 50 ms after the edit the property-change hook runs once, for the item, with no property.
    EXPECT_EQ(PropertyChangeRuns(), 0);
    // The run is still pending here; Settle lets the timer fire.
    EXPECT_TRUE(popup->notes->DeferredNoteUpdateTimer()->Enabled());
    EXPECT_TRUE(Settle());
    // Two dialogs ended with Done, but the second left its note as it was, and one run is the
    // expected total.
    EXPECT_EQ(PropertyChangeRuns(), 1);
    ASSERT_FALSE(hooks.calls.empty());
    EXPECT_EQ(hooks.calls.back().item, item);
    EXPECT_EQ(hooks.calls.back().existingItem, item);
    EXPECT_EQ(hooks.calls.back().area, made.areas[0]);
}

// Runs the same two taps for both kinds, each on its own store, and checks the place where that
// kind keeps its notes.
TEST_F(ItemNotes, TheCrossAsksTheKindsQuestionAndDeletesOnYesOnly) {
    const struct {
        TItemNotesKind kind;
        const char* question;
    } cases[] = {
        {TItemNotesKind::ItemInfo, "Do you want to delete the selected note?"},
        {TItemNotesKind::RecommendedInfo, "Do you want to delete this note?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        JSONNotes list;
        list.AddNote(QStringLiteral("Keep"));
        list.AddNote(QStringLiteral("Remove"));
        // Works on the list itself, which is why the list's count can be checked after the delete.
        TRecommendationNotesStore recommendation(list);
        if (c.kind == TItemNotesKind::ItemInfo) {
            made.file->SetAreaItemNotes(QString());
            ShowItemNotes();
            AddNote(QStringLiteral("Keep"));
            AddNote(QStringLiteral("Remove"));
        } else {
            ShowWith(c.kind, {&recommendation, QStringLiteral("Lamp"), {}, true});
        }
        // The dialog records pile up over both rounds, so each round counts from where it began.
        const int before = int(dialogs.Records().size());
        // The answers are used in order: the first tap on the cross gets No and keeps both notes,
        // the second gets Yes.
        dialogs.Script({ui::mrNo, ui::mrYes});
        TapCell(Panel()->sgItemNotes, 3, 1);
        Drain();
        EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 1), QStringList({"Keep", "Remove"}));
        TapCell(Panel()->sgItemNotes, 3, 1);
        Drain();
        EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 1), QStringList({"Keep"}));
        ASSERT_EQ(int(dialogs.Records().size()), before + 2);
        EXPECT_EQ(dialogs.Records().back().text, QString::fromLatin1(c.question));
        EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Confirmation);
        if (c.kind == TItemNotesKind::ItemInfo) EXPECT_EQ(StoredNotes(), QStringList({"H-LAMP: Keep"}));
        else EXPECT_EQ(list.Notes.Count(), 1);
        // The pop-up has to be closed within the round, because the list and the store it is bound
        // to end with it.
        TapOverlay(*popup);
        EXPECT_TRUE(Settle());
    }
}

TEST_F(ItemNotes, SavedNotesOfTheClassAreFoundByAllWordsAndCopiedIntoTheNotes) {
    // Saved under "LAMP" while the item's class is "Lamp": the class is matched without regard to
    // case.
    StoreSavedNotes(QStringLiteral("LAMP"), {QStringLiteral("Replace the LED driver"),
                                             QStringLiteral("LED strip in the Kitchen"), QStringLiteral("kitchen fan")});
    {
        auto saved = JSONLocalNotesWithClassIdentifiers::FromJSONString(
            app->SettingsObject()->LocalNotes().ValueOrDefault(QString()));
        // Holds both words of the search "led KITCHEN" but belongs to another class, so it must
        // not be listed for the lamp. It is added to the document read back, since StoreSavedNotes
        // would replace the lamp's notes.
        saved->AddNote(QStringLiteral("Fan"), QStringLiteral("LED kitchen fan"));
        app->SettingsObject()->SetLocalNotes(saved->ToJSONString());
    }
    ShowItemNotes();
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
    Tap(Panel()->btnAddSavedNote);
    ASSERT_TRUE(Panel()->rectSavedNotes->Visible());
    // The words must all occur, in any order and case. For "led KITCHEN" the driver note lacks
    // "kitchen" and the fan note lacks "led", which leaves the strip; for "kitchen pump" no note
    // has both.
    const struct {
        const char* search;
        QStringList listed;
    } searches[] = {
        {"", {"Replace the LED driver", "LED strip in the Kitchen", "kitchen fan"}},
        {"led KITCHEN", {"LED strip in the Kitchen"}},
        {"kitchen", {"LED strip in the Kitchen", "kitchen fan"}},
        {"kitchen pump", {}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.search);
        TypeInto(Panel()->edtSearchSavedNotes, QString::fromLatin1(s.search));
        EXPECT_EQ(GridColumn(Panel()->sgNotes, 0), s.listed);
        EXPECT_EQ(GridColumn(Panel()->sgNotes, 1), QStringList(s.listed.size(), QStringLiteral("2")));
    }
    // Narrows the list to one row, so row 0 in the taps below is "kitchen fan".
    TypeInto(Panel()->edtSearchSavedNotes, QStringLiteral("fan"));
    Screenshot(QStringLiteral("ItemNotes_SavedNotes"));
    // Only the plus copies.
    TapCell(Panel()->sgNotes, 0, 0);
    EXPECT_TRUE(Panel()->rectSavedNotes->Visible());
    TapCell(Panel()->sgNotes, 1, 0);
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
    EXPECT_EQ(StoredNotes(), QStringList({"H-LAMP: kitchen fan"}));
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 1), QStringList({"kitchen fan"}));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(PropertyChangeRuns(), 1);  // a copy runs the hook as an edit does

    // "Close" hides the panel.
    Tap(Panel()->btnAddSavedNote);
    EXPECT_EQ(Panel()->btnCancel->GetText(), QStringLiteral("Close"));
    Tap(Panel()->btnCancel);
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
}

// Taps the button with no note, then twice with two notes; the saved document must end with one
// class holding one note.
TEST_F(ItemNotes, SaveLastNoteStoresTheNewestNoteOnceAndAtOnce) {
    ShowItemNotes();
    Tap(Panel()->btnSaveLastNote);  // no notes: nothing
    // Equal to a null string, so the settings row exists and has no saved notes yet.
    EXPECT_EQ(StoredLocalNotes(), QString());
    AddNote(QStringLiteral("First"));
    AddNote(QStringLiteral("Check the \"timer\""));
    Tap(Panel()->btnSaveLastNote);
    Tap(Panel()->btnSaveLastNote);
    // Read from the database though the test itself has saved nothing since the taps, so the
    // button must have written the row.
    const auto stored = JSONLocalNotesWithClassIdentifiers::FromJSONString(StoredLocalNotes());
    ASSERT_EQ(stored->items.Count(), 1);
    EXPECT_EQ(stored->items[0]->classIdentifier, QStringLiteral("Lamp"));
    ASSERT_EQ(stored->items[0]->notes.Count(), 1);
    EXPECT_EQ(stored->items[0]->notes[0]->text, "Check the " + kNotesDoublePrime + "timer" + kNotesDoublePrime);
}

TEST_F(ItemNotes, TheNameCheckStopsTheThreeButtonsButNotEditsOrDeletes) {
    made.file->SetAreaItemNotes(QString());
    bool nameFree = true;
    int checks = 0;
    // The check captures both locals by reference: the test can turn the answer round while the
    // pop-up is open and count how often it is asked.
    ShowItemNotes([&] {
        ++checks;
        return nameFree;
    });
    AddNote(QStringLiteral("Before"));
    EXPECT_EQ(checks, 1);
    StoreSavedNotes(QStringLiteral("Lamp"), {QStringLiteral("Saved")});
    nameFree = false;

    Tap(Panel()->btnAddNote);
    EXPECT_FALSE(NoteDialog().IsOpen());
    Tap(Panel()->btnAddSavedNote);
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
    Tap(Panel()->btnSaveLastNote);
    EXPECT_EQ(app->SettingsObject()->LocalNotes().ValueOrDefault(QString()).count(QStringLiteral("Before")), 0);
    // One check for the note added at the start and one for each of the three refused buttons: 1 +
    // 3 = 4. The pencil and the cross below must leave it at 4.
    EXPECT_EQ(checks, 4);

    TapCell(Panel()->sgItemNotes, 2, 0);
    ASSERT_TRUE(NoteDialog().IsOpen());
    AnswerDialog(QStringLiteral("After"));
    dialogs.Script({ui::mrYes});
    TapCell(Panel()->sgItemNotes, 3, 0);
    Drain();
    EXPECT_EQ(StoredNotes(), QStringList());
    EXPECT_EQ(checks, 4);
    EXPECT_TRUE(Settle());
}

// The store does hold a note, so a button or cross that still worked would show in the count of
// the list or in a dialog.
TEST_F(ItemNotes, WithoutNotesTheButtonsAndGridsDoNothing) {
    JSONNotes list;
    list.AddNote(QStringLiteral("Shown"));
    TRecommendationNotesStore recommendation(list);
    ShowWith(TItemNotesKind::ItemInfo, {&recommendation, QString(), {}, false});
    for (TKelvaneButton* button : {Panel()->btnAddNote, Panel()->btnAddSavedNote, Panel()->btnSaveLastNote}) {
        EXPECT_FALSE(button->Enabled());
        // Tapped although disabled, to show that the tap has no effect either.
        Tap(button);
    }
    TapCell(Panel()->sgItemNotes, 3, 0);
    Drain();
    EXPECT_FALSE(NoteDialog().IsOpen());
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
    EXPECT_TRUE(dialogs.Records().empty());
    EXPECT_EQ(list.Notes.Count(), 1);
}

TEST_F(ItemNotes, ARecommendationsListRefusesATextItHoldsAndAFailedAddIsReported) {
    JSONNotes list;
    TRecommendationNotesStore recommendation(list);
    ShowWith(TItemNotesKind::RecommendedInfo, {&recommendation, QStringLiteral("Lamp"), {}, true});
    EXPECT_EQ(Panel()->sgItemNotes->Name(), QStringLiteral("sgRecommendationNotes"));
    EXPECT_EQ(Panel()->colUserDate->Header(), QStringLiteral("Date/User"));
    EXPECT_EQ(Panel()->btnAddNote->GetText(), QStringLiteral("New Note"));
    EXPECT_EQ(Panel()->btnCancel->GetText(), QStringLiteral("Cancel"));
    Tap(Panel()->btnAddNote);
    EXPECT_EQ(NoteDialog().lblDialogTitle->GetText(), QStringLiteral("New Measure Note"));
    AnswerDialog(QStringLiteral("Seal the duct"));
    // Differs from the first note in case alone and is still refused as a duplicate; the message
    // is the one dialog shown so far.
    AddNote(QStringLiteral("SEAL THE DUCT"));
    Drain();
    EXPECT_EQ(GridColumn(Panel()->sgItemNotes, 1), QStringList({"Seal the duct"}));
    EXPECT_EQ(DialogTexts(), QStringList({JSONNotes::kDuplicateNoteMessage}));
    TapOverlay(*popup);
    EXPECT_TRUE(Settle());

    ThrowingNotesStore failing;
    ShowWith(TItemNotesKind::RecommendedInfo, {&failing, QStringLiteral("Lamp"), {}, true});
    AddNote(QStringLiteral("Lost?"));
    Drain();
    // The exception thrown in AddNote does not leave the section: its text is put behind the name
    // of the failing step and shown as an error.
    EXPECT_EQ(DialogTexts().last(), QStringLiteral("Error in DoAddNote: disk full"));
    EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
}

}  // namespace
