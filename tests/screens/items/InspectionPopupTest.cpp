// The inspection state pop-up over the item list of an inspection file whose
// measure exchanges the T8 lamps in two areas, driven as a user does: a state tapped
// in the list, notes written in the memo, Done, Cancel and the grey layer. The states
// and label from the global script properties, the notes newest first and shared by
// the areas, the decision on what Done writes, a note still being written when Done
// is tapped, the self-sustained mode that writes the measures back itself, and stored
// lists with null entries and stored texts that do not read.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/ExpressionDocuments.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "app/NavigationHeader.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/LogCapture.h"

#include <functional>

namespace il = itemlisttest;

namespace {

// A note typed with straight quotes is expected back with this character in their place: Seal "ok"
// is stored as Seal ″ok″. The expected texts are built from it.
const QString kDoublePrime = QString(QChar(0x2033));

// Opens the item list on a small file, hands the pop-up pointers into the measures of the list
// controller's engine, and works it through taps. Because the pop-up writes into those same
// objects, Trans() and Target() show at once what Done wrote; they say nothing about the file's
// own measures text or the store. Tests concerned with those read the file through an engine or
// store manager of their own. Each test calls MakeFile before any other helper, as the lookups
// need an open file.
class InspectionPopup : public il::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
    }
    // Kitchen and Office with a T8 lamp each; T-1 exchanges them for an LED lamp kit
    // (the kitchen's target already "Failed"). `properties`: the global script
    // properties' JSON text.
    void MakeFile(const QString& properties, const QString& itemText = QString()) {
        // One item in each area, in the order Kitchen, Office. The indexes of made.items and
        // made.areas used below follow this order.
        made = files->File(QStringLiteral("Acme")).Kind(4).Stage(1).Area(QStringLiteral("Kitchen"), 1).Area(QStringLiteral("Office"), 1).Save();
        il::SetItem(made.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        il::SetItem(made.items[1], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 1);
        kitchen = il::AreaID(made.areas[0]);
        office = il::AreaID(made.areas[1]);
        il::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // The kitchen is listed first, so Target(0) is the kitchen with two lamps and
            // Target(1) the office with one. The tests rely on that order.
            TransformationV1* t = il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED lamp kit"),
                                               {{kitchen, 2}, {office, 1}});
            // The only state set in advance. It gives the tests a value that must be preselected
            // on opening and must survive whenever nothing is to be written; the office starts
            // without a state.
            t->actionV1->targets[0]->inspectionState = QStringLiteral("Failed");
            // Only a null text keeps the item that the exchange made. An empty but non-null text
            // would replace it.
            if (!itemText.isNull()) t->actionV1->jsonObject = itemText;
        });
        made.file->SetGlobalScriptProperties(properties);
        il::Store(*app);
        Open(made.file);
    }
    // The states are one value whose lines are parted by CR LF, so the list text yields three
    // states. The two property names are spelt in different case and the tests expect both to be
    // found. With both flags false the result is an empty items list, not an empty text.
    static QString Properties(bool withList, bool withLabel = true) {
        QStringList items;
        if (withLabel) items << QStringLiteral("{\"name\":\"tavo_lv_checkboxlabel\",\"value\":\"QA Check\"}");
        if (withList) items << QStringLiteral("{\"name\":\"TAVO_LV_CheckboxList\",\"value\":\"Passed\\r\\nFailed\\r\\nNot accessible\"}");
        return QStringLiteral("{\"items\":[%1]}").arg(items.join(u','));
    }
    // Looked up by the ids on every call, in the engine the controller holds at that moment, so no
    // pointer has to be kept from one pop-up to the next.
    TransformationV1* Trans() const { return Controller().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1")); }
    AreaTarget* Target(int index) const { return Trans()->actionV1->targets[index]; }
    // A negative index opens the pop-up without a target. Ownership passes to Show; the pointer
    // that comes back is also used for a pop-up that was refused and never presented, where only
    // IsPresented() is asked.
    TSubControllerInspectionState* OpenFor(int target, bool monitor = false) {
        auto popup = std::make_unique<TSubControllerInspectionState>();
        popup->dto->trans = Trans();
        popup->dto->target = target >= 0 ? Target(target) : nullptr;
        popup->dto->isMonitorInspection = monitor;
        return Show<TSubControllerInspectionState>(std::move(popup));
    }
    // The same button starts and finishes a note, and its caption tells which comes next. The
    // assertion on the caption leaves only this helper when it fails, as it does in any void
    // function, so the calling test runs on.
    void WriteNote(TSubControllerInspectionState* popup, const QString& text) {
        Tap(popup->Frame()->btnAddNote);
        ASSERT_EQ(popup->Frame()->btnAddNote->GetText(), QStringLiteral("Done"));
        TypeInto(popup->Frame()->memNote, text);
        Tap(popup->Frame()->btnAddNote);
    }
    // Returns the texts in stored order, oldest first, which is the reverse of what the memo
    // shows. A text that gives no notes object yields an empty list, and null entries are passed
    // over.
    QStringList NoteTexts(const QString& json) const {
        QStringList texts;
        std::unique_ptr<JSONNotes> notes = JSONNotes::FromJSONString(json);
        if (notes)
            for (const JSONNote* note : notes->Notes)
                if (note) texts << note->text;
        return texts;
    }

    testsupport::StoredFile made;
    QString kitchen;
    QString office;
};

TEST_F(InspectionPopup, StatesComeFromTheScriptPropertiesAndDoneStoresTheChosenOne) {
    MakeFile(Properties(true));
    TSubControllerInspectionState* popup = OpenFor(0);
    TSubViewFrmInspectionState& f = *popup->Frame();
    EXPECT_EQ(f.lblTitle->GetText(), QStringLiteral("QA Check for LED lamp kit"));
    EXPECT_EQ(f.lblState->GetText(), QStringLiteral("QA Check"));
    // An empty entry stands ahead of the three states, so every state sits one higher than in the
    // property: "Failed", the second state, is index 2.
    EXPECT_EQ(f.lbStates->Texts(), QStringList({"", "Passed", "Failed", "Not accessible"}));
    EXPECT_EQ(f.lbStates->ItemIndex(), 2);
    EXPECT_FALSE(f.lblMessage->Visible());
    EXPECT_TRUE(f.memNote->GetText().isEmpty());
    EXPECT_FALSE(f.btnAddSavedNote->Visible());
    Tap(f.lbStates->ItemByIndex(1));
    // Moves the clock between opening and Done. A date taken when the pop-up opened would no
    // longer match the one expected below.
    clock.Advance(1500);
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Passed"));
    EXPECT_EQ(Target(0)->inspectionDate, rtl::DateTimeToIso(rtl::NowUtc()));
    // Opened without the monitor flag, the pop-up writes the plain inspection fields only; the
    // next test covers the opposite case.
    EXPECT_TRUE(Target(0)->monitorInspectionState.isEmpty());
    EXPECT_TRUE(Target(1)->inspectionState.isEmpty());
    EXPECT_TRUE(Settle());
}

TEST_F(InspectionPopup, AStateNotInTheListOpensOnTheEmptyEntryAndIsStoredEmpty) {
    MakeFile(Properties(true, false));
    // Set straight in the live target, with a text that is none of the three states, so the list
    // has nothing to select but its empty entry.
    Target(0)->monitorInspectionState = QStringLiteral("Gone");
    TSubControllerInspectionState* popup = OpenFor(0, true);
    // Without the label property the title falls back to "Inspection".
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Inspection for LED lamp kit"));
    EXPECT_EQ(popup->Frame()->lbStates->ItemIndex(), 0);
    Tap(popup->Frame()->btnDone);
    // The empty entry counts as a selection. Done therefore replaces "Gone" with an empty state
    // and still stamps the date, even though the user touched nothing in the list.
    EXPECT_TRUE(Target(0)->monitorInspectionState.isEmpty());
    EXPECT_EQ(Target(0)->monitorInspectionDate, rtl::DateTimeToIso(rtl::NowUtc()));
    EXPECT_TRUE(Target(0)->monitorInspectionDate.endsWith(QStringLiteral("Z")));
    EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Failed"));
    EXPECT_TRUE(Settle());
}

TEST_F(InspectionPopup, NotesAreShownNewestFirstKeptInTheActionAndSharedByTheAreas) {
    // The sign in this zone name is reversed by convention: Etc/GMT-2 is two hours ahead of UTC.
    // The notes stored at 8 and 9 o'clock must therefore show as 10:00 and 11:00.
    SetZone("Etc/GMT-2");
    MakeFile(Properties(true));
    {
        JSONNotes notes;
        // Added oldest first, as the store keeps them. The second text has a line break, to show
        // that one note may fill several memo lines.
        for (const auto& [id, text, hour] : {std::tuple{"N-1", "First look", 8}, std::tuple{"N-2", "Second\nlook", 9}}) {
            auto* note = new JSONNote();
            note->id = QString::fromUtf8(id);
            note->text = QString::fromUtf8(text);
            note->userName = QStringLiteral("Ina Inspector");
            note->lastChangedDateTime = rtl::EncodeDateTime(2024, 4, 2, hour, 0, 0, 0);
            notes.Notes.Add(note);
        }
        Trans()->actionV1->note = notes.ToJSONString();
    }
    TSubControllerInspectionState* popup = OpenFor(0);
    TSubViewFrmInspectionState& f = *popup->Frame();
    EXPECT_EQ(f.memNote->Lines(), QStringList({"4/2/2024 11:00:00 by Ina Inspector:", "Second", "look",
                                               "4/2/2024 10:00:00 by Ina Inspector:", "First look"}));
    EXPECT_TRUE(f.memNote->ReadOnly());

    Tap(f.btnAddNote);
    EXPECT_EQ(f.memNote->GetText(), QStringLiteral("New Note"));
    EXPECT_FALSE(f.memNote->ReadOnly());
    EXPECT_EQ(f.btnAddNote->GetText(), QStringLiteral("Done"));
    EXPECT_EQ(f.rectNotesBackground->Fill().kind, ui::BrushKind::Solid);
    EXPECT_EQ(f.rectNotesBackground->Fill().color, 0xFFEEEEEEu);
    TypeInto(f.memNote, QStringLiteral("Seal \"ok\""));
    Screenshot(QStringLiteral("ItemInspectionStateWritingNote"));
    Tap(f.btnAddNote);
    EXPECT_EQ(f.btnAddNote->GetText(), QStringLiteral("Add Note"));
    EXPECT_TRUE(f.memNote->ReadOnly());
    const QString stored = QStringLiteral("Seal ") + kDoublePrime + QStringLiteral("ok") + kDoublePrime;
    // Only the end of the heading is compared, because its beginning is the time of writing.
    EXPECT_TRUE(f.memNote->Line(0).endsWith(QStringLiteral(" by ") + app->GetUserFullname() + QStringLiteral(":")))
        << f.memNote->Line(0).toStdString();
    EXPECT_EQ(f.memNote->Line(1), stored);
    // The same text again is refused.
    WriteNote(popup, QStringLiteral("Seal \"ok\""));
    EXPECT_EQ(DialogTexts(), QStringList({JSONNotes::kDuplicateNoteMessage}));
    EXPECT_TRUE(Drain());
    Screenshot(QStringLiteral("ItemInspectionStatePopup"));
    Tap(f.btnDone);
    // The new note is appended after the older ones, although the memo shows it on top. Three
    // entries and not four: the refused duplicate left nothing behind.
    EXPECT_EQ(NoteTexts(Trans()->actionV1->note), QStringList({"First look", "Second\nlook", stored}));
    EXPECT_TRUE(Settle());

    // The office's pop-up shows the same notes.
    popup = OpenFor(1);
    EXPECT_EQ(popup->Frame()->memNote->Line(1), stored);
    TapOverlay(*popup);
    EXPECT_TRUE(Settle());
}

TEST_F(InspectionPopup, CancelAndTheGreyLayerDropNewNotes) {
    MakeFile(Properties(true));
    // Both ways of leaving run on the same file, so the second round also shows that the first one
    // left nothing behind.
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "grey layer" : "Cancel");
        TSubControllerInspectionState* popup = OpenFor(0);
        WriteNote(popup, QStringLiteral("Not kept"));
        // Selects "Passed" so that finding "Failed" afterwards proves the selection was dropped;
        // without this tap the state would be the same either way.
        Tap(popup->Frame()->lbStates->ItemByIndex(1));
        if (overlay) TapOverlay(*popup);
        else Tap(popup->Frame()->btnCancel);
        EXPECT_TRUE(Trans()->actionV1->note.isEmpty());
        EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Failed"));
        EXPECT_TRUE(Settle());
    }
}

// What Done writes: the notes only when notes were added, whatever the list; the
// state only with an entry selected, which needs a state list and a target.
TEST_F(InspectionPopup, DoneWritesTheNotesOnlyWhenAddedAndTheStateOnlyWhenSelected) {
    struct Case {
        const char* name;
        bool list;
        bool target;
        bool addNote;
        bool stateWritten;
        bool noteWritten;
    };
    MakeFile(Properties(true));
    const QString withList = Properties(true);
    const QString withoutList = Properties(false);
    // Counts up only in the cases that write a note, so the check at the end of the round expects
    // the number just used: the three such cases give Note 1, Note 2 and Note 3.
    int n = 0;
    for (const Case& c : {Case{"list, selected, note", true, true, true, true, true},
                          Case{"list, selected, no note", true, true, false, true, false},
                          Case{"no list, note", false, true, true, false, true},
                          Case{"no list, no note", false, true, false, false, false},
                          Case{"no target, note", true, false, true, false, true},
                          Case{"no target, no note", true, false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        // Replaced while the file is open in the item list. This works because the pop-up takes
        // the properties when it opens, not when the list does.
        made.file->SetGlobalScriptProperties(c.list ? withList : withoutList);
        // Notes, state and date are emptied for each case, so whatever is found after Done was
        // written by that case alone.
        Trans()->actionV1->note.clear();
        Target(1)->inspectionState.clear();
        Target(1)->inspectionDate.clear();
        TSubControllerInspectionState* popup = OpenFor(c.target ? 1 : -1);
        TSubViewFrmInspectionState& f = *popup->Frame();
        // Without a state list there is no empty entry either: the count is 0, not 1. With it, the
        // three states and the empty entry make 4. The list is enabled by the target alone, even
        // when it has no entries.
        EXPECT_EQ(f.lbStates->Count(), c.list ? 4 : 0);
        EXPECT_EQ(f.lbStates->Enabled(), c.target);
        EXPECT_EQ(f.lblMessage->Visible(), !c.target);
        if (!c.target && c.addNote) Screenshot(QStringLiteral("ItemInspectionStateNoTarget"));
        if (c.addNote) WriteNote(popup, QStringLiteral("Note %1").arg(++n));
        if (c.list && c.target) Tap(f.lbStates->ItemByIndex(3));
        Tap(f.btnDone);
        // The date tells whether the state was written, since an empty state is itself a value
        // that Done can store. In the cases without a target this still looks at the office, which
        // must stay as it was.
        EXPECT_EQ(!Target(1)->inspectionDate.isEmpty(), c.stateWritten);
        if (c.stateWritten) {
            EXPECT_EQ(Target(1)->inspectionState, QStringLiteral("Not accessible"));
        }
        EXPECT_EQ(!Trans()->actionV1->note.isEmpty(), c.noteWritten) << Trans()->actionV1->note.toStdString();
        if (c.addNote) {
            EXPECT_EQ(NoteTexts(Trans()->actionV1->note), QStringList({QStringLiteral("Note %1").arg(n)}));
        }
        EXPECT_TRUE(Settle());
    }
}

// A note kept as plain text from before notes named their author: shown as an earlier
// note of nobody, left as stored unless a note is added; then written without author
// and dated with the file's modification date as the pop-up found it.
TEST_F(InspectionPopup, APlainTextNoteNamesNobodyAndStaysAsStoredUnlessANoteIsAdded) {
    MakeFile(Properties(true));
    const QString plain = QStringLiteral("LED tubes throughout the public rooms");
    const rtl::TDateTime modified = rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0);
    made.file->SetLastModifiedDate(modified);
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "a note added" : "only a state");
        // Reset for each round. The first round must leave exactly this text, not a JSON form of
        // it; the second must turn it into a list entry.
        Trans()->actionV1->note = plain;
        TSubControllerInspectionState* popup = OpenFor(0);
        TSubViewFrmInspectionState& f = *popup->Frame();
        EXPECT_EQ(f.memNote->Lines(), QStringList({QStringLiteral("Earlier note:"), plain}));
        if (add) {
            WriteNote(popup, QStringLiteral("Tubes lit"));
            EXPECT_EQ(f.memNote->Lines().mid(1), QStringList({QStringLiteral("Tubes lit"), QStringLiteral("Earlier note:"), plain}));
            EXPECT_TRUE(f.memNote->Line(0).endsWith(QStringLiteral(" by ") + app->GetUserFullname() + u':'));
            Screenshot(QStringLiteral("ItemInspectionStateEarlierNote"));
        }
        Tap(f.lbStates->ItemByIndex(1));
        Tap(f.btnDone);
        EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Passed"));
        if (!add) {
            EXPECT_EQ(Trans()->actionV1->note, plain);
        } else {
            const std::unique_ptr<JSONNotes> notes = JSONNotes::FromJSONString(Trans()->actionV1->note);
            ASSERT_EQ(notes->Notes.Count(), 2);
            EXPECT_EQ(notes->Notes[0]->text, plain);
            EXPECT_EQ(notes->Notes[0]->userID, QString());
            EXPECT_EQ(notes->Notes[0]->userName, QString());
            // Adding a note converts the plain text into the first entry of the list. It has no
            // date of its own, so it gets the modification date set above, not the time of the
            // conversion.
            EXPECT_EQ(notes->Notes[0]->lastChangedDateTime, modified);
            EXPECT_EQ(notes->Notes[1]->text, QStringLiteral("Tubes lit"));
            EXPECT_EQ(notes->Notes[1]->userName, app->GetUserFullname());
        }
        EXPECT_TRUE(Settle());
    }
}

TEST_F(InspectionPopup, AnItemThatDoesNotDecodeLeavesTheNameOutOfTheTitle) {
    MakeFile(Properties(true), QStringLiteral("not an item"));
    TSubControllerInspectionState* popup = OpenFor(0);
    // Only the label is left: without a name the joining "for" goes too.
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("QA Check"));
    Tap(popup->Frame()->btnCancel);
    EXPECT_TRUE(Settle());
}

TEST_F(InspectionPopup, TheSelfSustainedModeWritesTheMeasuresBackItself) {
    MakeFile(Properties(true));
    // Found by the ids: the state reaches the file's measures.
    auto popup = std::make_unique<TSubControllerInspectionState>();
    // In this mode the opener gives ids instead of pointers, and the pop-up finds the
    // transformation and the target itself.
    popup->dto->selfSustained = true;
    popup->dto->suMeaureID = QStringLiteral("M-1");
    popup->dto->suTransID = QStringLiteral("T-1");
    popup->dto->suAreaID = office;
    TSubControllerInspectionState* shown = Show<TSubControllerInspectionState>(std::move(popup));
    // The office has no state yet, so the empty entry is selected. The kitchen would open on index
    // 2, so this also shows that the area id was followed.
    EXPECT_EQ(shown->Frame()->lbStates->ItemIndex(), 0);
    Tap(shown->Frame()->lbStates->ItemByIndex(1));
    WriteNote(shown, QStringLiteral("Checked alone"));
    Tap(shown->Frame()->btnDone);
    {
        // A fresh engine reads the measures from the file, so these checks pass only if the pop-up
        // wrote them back. Trans() would look at the controller's objects instead.
        TMeasuresEngine engine;
        ASSERT_TRUE(engine.SetFile(made.file));
        TransformationV1* t = engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->actionV1->targets[1]->inspectionState, QStringLiteral("Passed"));
        EXPECT_EQ(t->actionV1->targets[0]->inspectionState, QStringLiteral("Failed"));
        EXPECT_EQ(NoteTexts(t->actionV1->note), QStringList({"Checked alone"}));
    }
    EXPECT_TRUE(Settle());

    // Ids that match nothing and no transformation from the opener: said, nothing written.
    const QString measures = made.file->FileMeasures().ValueOrDefault(QString());
    popup = std::make_unique<TSubControllerInspectionState>();
    popup->dto->selfSustained = true;
    popup->dto->suMeaureID = QStringLiteral("M-1");
    popup->dto->suTransID = QStringLiteral("T-9");
    popup->dto->suAreaID = office;
    shown = Show<TSubControllerInspectionState>(std::move(popup));
    EXPECT_TRUE(shown->Frame()->lblMessage->Visible());
    EXPECT_EQ(shown->Frame()->lblMessage->GetText(), TSubControllerInspectionState::kNothingToInspect);
    EXPECT_FALSE(shown->Frame()->btnAddNote->Enabled());
    Screenshot(QStringLiteral("ItemInspectionStateNothingToInspect"));
    Tap(shown->Frame()->btnDone);
    // Done still closes a pop-up that has nothing to inspect; the count covers both pop-ups of
    // this test.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(made.file->FileMeasures().ValueOrDefault(QString()), measures);
    EXPECT_TRUE(Settle());
}

// Done while a note is being written keeps it, as the note button would (quotes as
// double primes); the placeholder left untouched is no note. Self-sustained, the
// note reaches the store with the opener's save: a second store manager reads it.
TEST_F(InspectionPopup, DoneKeepsTheNoteBeingWrittenButNotThePlaceholder) {
    MakeFile(Properties(true));
    TSubControllerInspectionState* popup = OpenFor(0);
    TSubViewFrmInspectionState& f = *popup->Frame();
    Tap(f.btnAddNote);
    ASSERT_EQ(f.btnAddNote->GetText(), QStringLiteral("Done"));
    TypeInto(f.memNote, QStringLiteral("Seal \"broken\""));
    // Tapped without finishing the note first: the memo is still open for writing at this point.
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    const QString kept = QStringLiteral("Seal ") + kDoublePrime + QStringLiteral("broken") + kDoublePrime;
    EXPECT_EQ(NoteTexts(Trans()->actionV1->note), QStringList({kept}));
    EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Failed"));  // the state chosen (as it was) is written too
    EXPECT_FALSE(Target(0)->inspectionDate.isEmpty());
    EXPECT_TRUE(Settle());

    // The placeholder as it was: no note, and no note written for the state list's want.
    popup = OpenFor(1);
    Tap(popup->Frame()->btnAddNote);
    EXPECT_EQ(popup->Frame()->memNote->GetText(), QStringLiteral("New Note"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 2);
    // Still the single note of the first pop-up; the untouched "New Note" was not appended.
    EXPECT_EQ(NoteTexts(Trans()->actionV1->note), QStringList({kept}));
    EXPECT_TRUE(Settle());

    // Self-sustained (as the case screens open it, their close saving the file): in
    // the store at once.
    const rtl::TGUID fileID = made.file->ID;
    auto self = std::make_unique<TSubControllerInspectionState>();
    self->dto->selfSustained = true;
    self->dto->suMeaureID = QStringLiteral("M-1");
    self->dto->suTransID = QStringLiteral("T-1");
    self->dto->suAreaID = office;
    TSubControllerInspectionState* shown =
        Show<TSubControllerInspectionState>(std::move(self), [this](TSubControllerInspectionState&) { app->SaveAnchor(); });
    Tap(shown->Frame()->btnAddNote);
    TypeInto(shown->Frame()->memNote, QStringLiteral("Meter sealed"));
    Tap(shown->Frame()->btnDone);
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(Settle());
    // A second manager on the same database file has loaded no objects yet, so it must read the
    // saved row. The check that the two file pointers differ guards against comparing the file
    // with itself.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* reloaded = store.Find<TIBF_File>(fileID);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(reloaded, made.file);
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(reloaded));
    const TransformationV1* stored = engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
    ASSERT_NE(stored, nullptr);
    // Only the new note is there. The note of the first pop-up lives in the list controller's
    // measures and had not been written to the file, which is where the self-sustained mode reads
    // from.
    EXPECT_EQ(NoteTexts(stored->actionV1->note), QStringList({QStringLiteral("Meter sealed")}));
}

// Null entries of the stored lists (the notes, the script properties) are passed
// over; script properties that do not read stop the pop-up before it shows: the
// error is said, nothing stays over the screen, nothing is written, and the screen's
// back button still leaves it.
TEST_F(InspectionPopup, NullEntriesAreSkippedAndTextsThatDoNotReadAreReported) {
    struct Case {
        const char* name;
        QString properties;
        QString note;
        bool opens;
    };
    // The null stands before the real entry, so the reader has to get past it to reach "First
    // look".
    const QString twoNotes = QStringLiteral(
        "{\"Notes\":[null,{\"id\":\"N-1\",\"text\":\"First look\",\"lastChangedDateTime\":\"2024-04-02T08:00:00.000Z\","
        "\"userID\":\"U\",\"userName\":\"Ina\"}]}");
    const QString withNullProperty = Properties(true).replace(QStringLiteral("{\"items\":["), QStringLiteral("{\"items\":[null,"));
    const Case cases[] = {
        {"a null note", Properties(true), twoNotes, true},
        {"a null script property", withNullProperty, QString(), true},
        {"script properties that do not read", QStringLiteral("{\"items\":[{\"name\":"), QString(), false},
        {"script properties of the wrong shape", QStringLiteral("{\"items\":{\"name\":1}}"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        // The counter runs through the whole test, so it is reset for the single close that each
        // case expects.
        closes = 0;
        MakeFile(c.properties);
        Trans()->actionV1->note = c.note;
        // Taken once the item list is open and before the pop-up is asked for. A refused pop-up
        // must bring the number of the screen's controls back to this one.
        const int children = int(Screen().Controls().size());
        // Dialog records add up over the cases, so the check is for one more than before and not
        // for a total.
        const size_t shown = dialogs.Records().size();
        TSubControllerInspectionState* popup = OpenFor(0);
        if (c.opens) {
            ASSERT_TRUE(popup->IsPresented());
            TSubViewFrmInspectionState& f = *popup->Frame();
            EXPECT_EQ(f.lbStates->Texts(), QStringList({"", "Passed", "Failed", "Not accessible"}));
            if (!c.note.isEmpty()) {
                EXPECT_EQ(f.memNote->Line(1), QStringLiteral("First look"));
                EXPECT_FALSE(log.LinesWith(QStringLiteral("Inspection state: notes of the transformation: a null entry is skipped"))
                                 .isEmpty());
            }
            WriteNote(popup, QStringLiteral("Checked"));
            Tap(f.lbStates->ItemByIndex(1));
            Tap(f.btnDone);
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Passed"));
            EXPECT_TRUE(NoteTexts(Trans()->actionV1->note).contains(QStringLiteral("Checked")));
        } else {
            EXPECT_FALSE(popup->IsPresented());
            EXPECT_EQ(int(Screen().Controls().size()), children);
            ASSERT_EQ(dialogs.Records().size(), shown + 1);
            EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
            // A refused pop-up reports its close as well, which lets the screen release it; the
            // check on Held() below confirms that.
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(Target(0)->inspectionState, QStringLiteral("Failed"));
            EXPECT_TRUE(Trans()->actionV1->note.isEmpty());
        }
        // The error dialog is answered before the back button is tapped, so that the tap reaches
        // the screen.
        EXPECT_TRUE(Drain());
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Current(), TViewEnum::Home) << log.Lines().join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
