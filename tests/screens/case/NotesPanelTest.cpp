// The notes panel of the info screens (screens/frames/NotesPanel), embedded in a
// stand-in of an info screen on the main form and driven through the window: notes
// written in the note dialog show newest first, the pencil and the cross of a row act
// on the note it shows, the dates and titles of each kind, the saved-notes search by
// words and by phrase, keeping the newest note as a saved note (stored at once, a
// duplicate refused), copying a saved note, the dialog's size as the window turns, an
// error while adding, lists that do not read, and a plain-text column (a note of
// nobody, written back only with a new note); screenshots of the panel, its
// saved-notes panel and its dialog.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/StyledButtons.h"
#include "documents/LocalNotesStore.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/VirtualKeyboard.h"
#include "tests/screens/case/support/NotesFixture.h"

namespace {

using casetest::NotesFixture;

const QString kPanelDoublePrime = QString(QChar(0x2033));

class NotesPanel : public NotesFixture {
protected:
    ui::StringGrid* NotesGrid() const { return Panel()->sgNotesGrid; }
    ui::StringGrid* SavedGrid() const { return Panel()->sgNotes; }
    void AddNote(const QString& text) {
        Tap(Panel()->btnAddNote);
        AnswerNoteDialog(PanelController().dialog, text);
    }
    // Saved notes of the building info screen in the settings row, as stored.
    void StoreSavedNotes(const QStringList& texts) {
        JSONNotes saved;
        for (const QString& text : texts) saved.AddNote(text);
        app->SettingsObject()->SetLocalBuildingInfoNotes(saved.ToJSONString());
        app->SaveAnchor();
    }
    QStringList SavedTexts() const { return Column(SavedGrid(), 0); }
};

TEST_F(NotesPanel, NotesShowNewestFirstAndTheRowButtonsActOnTheNoteShown) {
    StartWithFile();
    OpenPanel();
    EXPECT_EQ(Panel()->Name(), QStringLiteral("layNotes"));
    EXPECT_EQ(Panel()->Height(), 262);
    EXPECT_EQ(NotesGrid()->Name(), QStringLiteral("sgBuildingNotes"));
    EXPECT_EQ(NotesGrid()->RowCount(), 0);
    // "New Note" rightmost, then "Save Last Note", then "Saved Notes...".
    EXPECT_GT(Panel()->btnAddNote->AbsoluteRect().left, Panel()->btnSaveLastNote->AbsoluteRect().left);
    EXPECT_GT(Panel()->btnSaveLastNote->AbsoluteRect().left, Panel()->btnAddSavedNote->AbsoluteRect().left);
    for (const char* text : {"A", "B", "C"}) AddNote(QString::fromLatin1(text));
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList({"C", "B", "A"}));
    EXPECT_EQ(NotesGrid()->RowHeight(), 45);
    EXPECT_EQ(Column(NotesGrid(), 2), QStringList({"1", "1", "1"}));
    EXPECT_EQ(Column(NotesGrid(), 3), QStringList({"0", "0", "0"}));

    // The pencil of the first row edits C.
    TapCell(NotesGrid(), 2, 0);
    ASSERT_TRUE(PanelController().dialog.IsOpen());
    EXPECT_EQ(PanelController().dialog.lblDialogTitle->GetText(), QStringLiteral("Edit Building Info Note"));
    EXPECT_EQ(PanelController().dialog.FDialogMemo->GetText(), QStringLiteral("C"));
    AnswerNoteDialog(PanelController().dialog, QStringLiteral("C \"edited\""));
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList({"C " + kPanelDoublePrime + "edited" + kPanelDoublePrime, "B", "A"}));
    // An emptied text with Done leaves the note as it was.
    TapCell(NotesGrid(), 2, 1);
    AnswerNoteDialog(PanelController().dialog, QString());
    EXPECT_EQ(Column(NotesGrid(), 1).at(1), QStringLiteral("B"));

    // The cross of the last row deletes A, after a Yes.
    dialogs.Script({ui::mrNo, ui::mrYes});
    TapCell(NotesGrid(), 3, 2);
    Drain();
    EXPECT_EQ(NotesGrid()->RowCount(), 3);
    TapCell(NotesGrid(), 3, 2);
    Drain();
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList({"C " + kPanelDoublePrime + "edited" + kPanelDoublePrime, "B"}));
    EXPECT_EQ(DialogTexts(), QStringList(2, QStringLiteral("Do you want to delete this note?")));
    Screenshot(QStringLiteral("CaseNotesPanel"));

    // Leaving the screen writes the notes into the building record, oldest first.
    LeavePanel();
    const auto stored = JSONNotes::FromJSONString(file->BuildingInfo()->Notes().ValueOrDefault(QString()));
    ASSERT_EQ(stored->Notes.Count(), 2);
    EXPECT_EQ(stored->Notes[0]->text, QStringLiteral("B"));
    EXPECT_EQ(stored->Notes[1]->text, "C " + kPanelDoublePrime + "edited" + kPanelDoublePrime);
    EXPECT_EQ(stored->Notes[1]->userName, UserName());
    // The grids let go of their rows and taps a turn later.
    EXPECT_EQ(NotesGrid()->RowCount(), 0);
    EXPECT_FALSE(NotesGrid()->OnCellClick);
}

TEST_F(NotesPanel, EachKindDatesAndTitlesItsNotes) {
    SetZone("Etc/GMT-2");
    StartWithFile();
    // 23:30 UTC on March 5 is March 6 here.
    JSONNotes notes;
    notes.AddNote(QStringLiteral("Late note"))->lastChangedDateTime = rtl::EncodeDateTime(2024, 3, 5, 23, 30, 0, 0);
    const QString text = notes.ToJSONString();
    file->BuildingInfo()->SetNotes(text);
    file->ClientInfo()->SetNotes(text);
    file->ProjectInfo()->SetNotes(text);
    const struct {
        TNotesPanelKind kind;
        const char* date;
        const char* newTitle;
        const char* grid;
        float height;
    } cases[] = {
        {TNotesPanelKind::BuildingInfo, "03/06/2024", "New Building Info Note", "sgBuildingNotes", 262},
        {TNotesPanelKind::ClientInfo, "03/06/24", "New Client Information Note", "sgClientNotes", 233},
        {TNotesPanelKind::ProjectInfo, "03/06/24", "New Project Information Note", "sgClientNotes", 233},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newTitle);
        OpenPanel(c.kind);
        EXPECT_EQ(Column(NotesGrid(), 0), QStringList{QString::fromLatin1(c.date) + " (" + UserName() + ")"});
        EXPECT_EQ(NotesGrid()->Name(), QString::fromLatin1(c.grid));
        EXPECT_EQ(Panel()->Height(), c.height);
        Tap(Panel()->btnAddNote);
        EXPECT_EQ(PanelController().dialog.lblDialogTitle->GetText(), QString::fromLatin1(c.newTitle));
        AnswerNoteDialog(PanelController().dialog, QString(), false);
        // The note column fills the grid less the other columns and the kind's margin.
        const float margin = c.kind == TNotesPanelKind::BuildingInfo ? 18 : 15;
        EXPECT_NEAR(Panel()->TextColumn4->Width(), NotesGrid()->Width() - 225 - 31 - 31 - margin, 0.5);
        LeavePanel();
    }
}

TEST_F(NotesPanel, SavedNotesSearchFindsAllWordsOrAPhrase) {
    StartWithFile();
    StoreSavedNotes({QStringLiteral("Boiler room needs venting"), QStringLiteral("Check the ROOM next to the BOILER"),
                     QStringLiteral("Boiler only"), QStringLiteral("Roomy attic")});
    OpenPanel();
    Tap(Panel()->btnAddSavedNote);
    ASSERT_TRUE(Panel()->rectSavedNotes->Visible());
    EXPECT_EQ(Panel()->edtSearchSavedNotes->TextPrompt(), QStringLiteral("Enter search text"));
    EXPECT_EQ(SavedTexts().size(), 4);
    EXPECT_EQ(Column(SavedGrid(), 1), QStringList(4, QStringLiteral("2")));
    EXPECT_EQ(SavedGrid()->RowHeight(), 60);
    const struct {
        const char* search;
        QStringList found;
    } cases[] = {
        {"boiler room", {"Boiler room needs venting", "Check the ROOM next to the BOILER"}},
        {"ROOM Boiler", {"Boiler room needs venting", "Check the ROOM next to the BOILER"}},
        {"\"boiler room\"", {"Boiler room needs venting"}},
        {"boiler", {"Boiler room needs venting", "Check the ROOM next to the BOILER", "Boiler only"}},
        {"cellar", {}},
        {"", {"Boiler room needs venting", "Check the ROOM next to the BOILER", "Boiler only", "Roomy attic"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        TypeInto(Panel()->edtSearchSavedNotes, QString::fromLatin1(c.search));
        EXPECT_EQ(SavedTexts(), c.found);
    }
    TypeInto(Panel()->edtSearchSavedNotes, QStringLiteral("boiler room"));
    Screenshot(QStringLiteral("CaseNotesPanelSavedNotes"));

    // The plus sign copies the note into the notes and hides the saved notes.
    TapCell(SavedGrid(), 1, 1);
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList{QStringLiteral("Check the ROOM next to the BOILER")});
    // A tap on the text does nothing; a note copied twice is refused with the message.
    Tap(Panel()->btnAddSavedNote);
    TapCell(SavedGrid(), 0, 1);
    EXPECT_TRUE(Panel()->rectSavedNotes->Visible());
    TapCell(SavedGrid(), 1, 1);
    Drain();
    EXPECT_EQ(NotesGrid()->RowCount(), 1);
    EXPECT_EQ(DialogTexts(),
              QStringList{QStringLiteral("Unable to copy this Saved Note to your notes.\r\nIt is already in your notes.")});
    // Cancel hides the saved notes.
    Tap(Panel()->btnAddSavedNote);
    Tap(Panel()->btnCancel);
    EXPECT_FALSE(Panel()->rectSavedNotes->Visible());
}

TEST_F(NotesPanel, KeepingTheNewestNoteStoresTheSavedNotesAtOnceAndOnlyOnce) {
    StartWithFile();
    OpenPanel();
    // Nothing to keep without notes.
    Tap(Panel()->btnSaveLastNote);
    EXPECT_EQ(StoredSettingsColumn(QStringLiteral("LOCAL_BUILDING_INFO_NOTES")), QStringLiteral("<null>"));
    AddNote(QStringLiteral("Older"));
    AddNote(QStringLiteral("Meter \"A\" is read monthly"));
    Tap(Panel()->btnSaveLastNote);
    Tap(Panel()->btnSaveLastNote);
    Drain();
    EXPECT_EQ(DialogTexts(),
              QStringList{QStringLiteral("Unable to copy this Saved Note to your notes.\r\nIt is already in your notes.")});
    // Stored in the settings row right away, before the screen is left.
    const auto saved = JSONNotes::FromJSONString(StoredSettingsColumn(QStringLiteral("LOCAL_BUILDING_INFO_NOTES")));
    ASSERT_EQ(saved->Notes.Count(), 1);
    EXPECT_EQ(saved->Notes[0]->text, "Meter " + kPanelDoublePrime + "A" + kPanelDoublePrime + " is read monthly");
    // The other kinds' saved notes stay as they were.
    EXPECT_EQ(StoredSettingsColumn(QStringLiteral("LOCAL_CLIENT_INFO_NOTES")), QStringLiteral("<null>"));
}

TEST_F(NotesPanel, TheNoteDialogIsSizedByTheFormAndAgainWhenTheWindowTurns) {
    StartWithFile();
    OpenPanel();
    Tap(Panel()->btnAddNote);
    TNoteDialog& dialog = PanelController().dialog;
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.FOverlay->Fill().color, 0xAA000000u);
    EXPECT_EQ(dialog.FOverlay->Width(), 768);
    EXPECT_EQ(dialog.FOverlay->Height(), 1024);
    EXPECT_EQ(dialog.FDialogBox->Width(), 650);
    EXPECT_EQ(dialog.FDialogBox->Height(), 944);
    EXPECT_EQ(dialog.lblDialogTitle->TextSettings().horzAlign, ui::TextAlign::Leading);
    EXPECT_TRUE(dialog.FDialogMemo->WordWrap());
    TypeInto(dialog.FDialogMemo, QStringLiteral("Written on the tablet"));
    Screenshot(QStringLiteral("CaseNotesPanelDialog"));
    // A tap beside the box does nothing.
    TapAt(QPointF(10, 10));
    EXPECT_TRUE(dialog.IsOpen());

    form->SetSize(1024, 768);
    EXPECT_EQ(dialog.FDialogBox->Width(), 650);
    EXPECT_EQ(dialog.FDialogBox->Height(), 688);
    form->SetSize(768, 1024);
    Tap(dialog.btnDialogDone);
    Drain();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.FOverlay, nullptr);  // freed a turn later
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList{QStringLiteral("Written on the tablet")});
}

TEST_F(NotesPanel, TouchingTheMemoShowsTheKeyboardWhereFocusAloneDoesNot) {
    ui::SimulatedVirtualKeyboard keyboard;
    ui::VirtualKeyboardScope keyboardScope(keyboard);
    StartWithFile();
    // Text fields do not bring the keyboard up by themselves here.
    const ui::VKAutoShowMode mode = ui::VirtualKeyboard::AutoShowMode();
    ui::VirtualKeyboard::SetAutoShowMode(ui::VKAutoShowMode::Never);
    OpenPanel();
    Tap(Panel()->btnAddNote);
    TNoteDialog& dialog = PanelController().dialog;
    Tap(dialog.FDialogMemo);
    EXPECT_TRUE(dialog.FDialogMemo->IsFocused());
    EXPECT_FALSE(keyboard.IsVisible());  // in a later turn
    Drain();
    EXPECT_TRUE(keyboard.IsVisible());
    EXPECT_EQ(keyboard.Target(), dialog.FDialogMemo);
    ui::VirtualKeyboard::SetAutoShowMode(mode);
    keyboard.HideVirtualKeyboard();
    AnswerNoteDialog(dialog, QString(), false);
}

// A dialog service that fails the first message it is asked to show.
class FailingFirstMessage : public ui::IDialogService {
public:
    explicit FailingFirstMessage(ui::IDialogService& next) : next(next) {}
    void ShowMessage(const QString& text, ui::TDialogCloseProc onClose) override {
        if (!failed) {
            failed = true;
            throw std::runtime_error("message box unavailable");
        }
        next.ShowMessage(text, std::move(onClose));
    }
    void MessageDialog(const QString& text, ui::MsgDlgType type, ui::MsgDlgButtons buttons, ui::MsgDlgBtn defaultButton,
                       ui::TDialogCloseProc onClose) override {
        next.MessageDialog(text, type, buttons, defaultButton, std::move(onClose));
    }
    ui::IDialogService& next;
    bool failed = false;
};

TEST_F(NotesPanel, AnErrorWhileAddingIsShownAndThePanelStaysUsable) {
    StartWithFile();
    OpenPanel();
    AddNote(QStringLiteral("Same"));
    {
        FailingFirstMessage failing(dialogs);
        ui::DialogServiceScope scope(failing);
        // The duplicate's message fails inside AddNote.
        AddNote(QStringLiteral("same"));
        Drain();
    }
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text, QStringLiteral("Error in DoAddNote: message box unavailable"));
    EXPECT_EQ(dialogs.Records()[0].type, ui::MsgDlgType::Error);
    EXPECT_EQ(dialogs.Records()[0].buttons, ui::MsgDlgButtons(ui::mbOK));
    AddNote(QStringLiteral("Next"));
    EXPECT_EQ(Column(NotesGrid(), 1), QStringList({"Next", "Same"}));
}

// A record's notes kept as plain text from before notes named their author: one note
// of nobody, shown as an earlier note; a visit that changes no note writes nothing; a
// new note writes the earlier one without author, at the file's modification date
// before the visit (the latest it can be from).
TEST_F(NotesPanel, APlainTextNoteNamesNobodyAndIsWrittenBackOnlyWithANewNote) {
    StartWithFile();
    const QString plain = QStringLiteral("Flat roof, access by the north ladder");
    const rtl::TDateTime modified = rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0);
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "a note added" : "a look");
        file->BuildingInfo()->SetNotes(plain);
        file->SetLastModifiedDate(modified);
        app->SaveAnchor();
        OpenPanel();
        EXPECT_EQ(Column(NotesGrid(), 0), QStringList{QStringLiteral("Earlier note")});
        EXPECT_EQ(Column(NotesGrid(), 1), QStringList{plain});
        if (!add) {
            EXPECT_FALSE(PanelController().NotesText().has_value());
            LeavePanel();
            EXPECT_EQ(file->BuildingInfo()->Notes().ValueOrDefault(QString()), plain);
            continue;
        }
        AddNote(QStringLiteral("Ladder replaced"));
        EXPECT_EQ(Column(NotesGrid(), 1), QStringList({QStringLiteral("Ladder replaced"), plain}));
        EXPECT_TRUE(Column(NotesGrid(), 0).at(0).endsWith(QStringLiteral("(") + UserName() + u')'));
        EXPECT_EQ(Column(NotesGrid(), 0).at(1), QStringLiteral("Earlier note"));
        Screenshot(QStringLiteral("CaseNotesPanelEarlierNote"));
        LeavePanel();
        const auto stored = JSONNotes::FromJSONString(file->BuildingInfo()->Notes().ValueOrDefault(QString()));
        ASSERT_EQ(stored->Notes.Count(), 2);
        EXPECT_EQ(stored->Notes[0]->text, plain);
        EXPECT_EQ(stored->Notes[0]->userID, QString());
        EXPECT_EQ(stored->Notes[0]->userName, QString());
        EXPECT_EQ(stored->Notes[0]->lastChangedDateTime, modified);
        EXPECT_EQ(stored->Notes[1]->userName, UserName());
    }
}

TEST_F(NotesPanel, ListsThatDoNotReadAreNeitherChangedNorWrittenBack) {
    StartWithFile();
    const QString damagedSaved = QStringLiteral("{\"Notes\":5}");
    app->SettingsObject()->SetLocalBuildingInfoNotes(damagedSaved);
    const QString damagedNotes = QStringLiteral("{\"Notes\":[{\"text\":7}]}");
    file->BuildingInfo()->SetNotes(damagedNotes);
    app->SaveAnchor();
    OpenPanel();
    EXPECT_EQ(NotesGrid()->RowCount(), 0);
    EXPECT_FALSE(PanelController().NotesText().has_value());
    EXPECT_FALSE(PanelController().SavedNotesText().has_value());
    EXPECT_FALSE(Panel()->btnAddNote->Enabled());
    LeavePanel();
    EXPECT_EQ(file->BuildingInfo()->Notes().ValueOrDefault(QString()), damagedNotes);
    EXPECT_EQ(StoredSettingsColumn(QStringLiteral("LOCAL_BUILDING_INFO_NOTES")), damagedSaved);

    // Readable notes with saved notes that do not read: no saved notes shown, none kept.
    file->BuildingInfo()->SetNotes(QString());
    app->SaveAnchor();
    OpenPanel();
    AddNote(QStringLiteral("Keep me"));
    Tap(Panel()->btnAddSavedNote);
    EXPECT_EQ(SavedGrid()->RowCount(), 0);
    Tap(Panel()->btnCancel);
    Tap(Panel()->btnSaveLastNote);
    Drain();
    EXPECT_EQ(DialogTexts().last(), QStringLiteral("The saved notes cannot be read, so this note cannot be kept."));
    LeavePanel();
    EXPECT_EQ(StoredSettingsColumn(QStringLiteral("LOCAL_BUILDING_INFO_NOTES")), damagedSaved);
    EXPECT_EQ(JSONNotes::FromJSONString(file->BuildingInfo()->Notes().ValueOrDefault(QString()))->Notes.Count(), 1);
}

}  // namespace
