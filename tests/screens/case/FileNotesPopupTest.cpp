// The file notes pop-up over a screen, driven through the window: the grid of the
// file's text notes, notes added, changed and deleted through the note dialog and the
// grid's pencil and cross, all written at once by Done (new notes with the time of
// Done) and dropped by Cancel or a tap on the grey layer; photo notes kept as they
// are; a note drawn alike on first display and after a change; "NULL" and a
// FileNotes text that does not read; screenshots of the pop-up and of its note dialog.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ProjectFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/HomeScreen.h"
#include "tests/screens/case/support/NotesFixture.h"

#include <QImage>
#include <QRegularExpression>

namespace {

using casetest::NotesFixture;

const QString kFileNotesDoublePrime = QString(QChar(0x2033));

class FileNotesPopup : public NotesFixture {
protected:
    // Two text notes of the signed-in user on 2024-03-05 and a photo note.
    void StoreTwoNotes() {
        const rtl::TDateTime when = rtl::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
        file->SetFileNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
            h.AddTextNote(file->ID.ToString(), QStringLiteral("Gate code 1234"))->lastChangedDateTime = when;
            h.AddPhotoNote(file->ID.ToString(), QStringLiteral("front.jpg"), QStringLiteral("Front door"))->lastChangedDateTime = when;
            h.AddTextNote(file->ID.ToString(), QStringLiteral("Dog in the yard"))->lastChangedDateTime = when;
        }));
        app->SaveAnchor();
    }
    void Open() {
        popup = std::make_unique<TSubControllerFileNotes>();
        popup->dto->title = QStringLiteral("Acme Bakery");
        popup->SetOnClose([this](rtl::TObject* sender) {
            EXPECT_EQ(sender, popup.get());
            ++closed;
        });
        popup->Present(Frame<THome>(TViewEnum::Home));
        Drain();
    }
    ui::StringGrid* Grid() const { return popup->NotesView()->sgNotes; }
    QStringList Texts() const { return Column(Grid(), 1); }
    QString StoredNotes() const { return file->FileNotes().ValueOrDefault(QString()); }
    void AddNote(const QString& text) {
        Tap(popup->NotesView()->btnAddNote);
        ASSERT_TRUE(popup->dialog.IsOpen());
        EXPECT_EQ(popup->dialog.lblDialogTitle->GetText(), QStringLiteral("New File Note"));
        AnswerNoteDialog(popup->dialog, text);
    }
    std::vector<TAreaItemTextNote*> StoredTexts(TAreaItemNoteHelper& helper) const {
        helper.FromJson(StoredNotes());
        const QList<TAreaItemTextNote*> notes = helper.GetTextNotes();
        return {notes.begin(), notes.end()};
    }

    std::unique_ptr<TSubControllerFileNotes> popup;
    int closed = 0;
};

TEST_F(FileNotesPopup, ShowsTheFilesTextNotesInAGrid) {
    StartWithFile();
    StoreTwoNotes();
    Open();
    EXPECT_EQ(popup->NotesView()->lblTitle->GetText(), QStringLiteral("File Notes..."));
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Grid()->RowHeight(), 45);
    EXPECT_EQ(Column(Grid(), 0), QStringList(2, UserName() + " (3/5/2024)"));
    EXPECT_EQ(Texts(), QStringList({"Gate code 1234", "Dog in the yard"}));
    EXPECT_EQ(Column(Grid(), 2), QStringList({"1", "1"}));
    EXPECT_EQ(Column(Grid(), 3), QStringList({"0", "0"}));
    EXPECT_EQ(popup->NotesView()->DateColumn->Header(), QStringLiteral("Date/User"));
    EXPECT_NEAR(popup->NotesView()->TextColumn->Width(), Grid()->Width() - 225 - 31 - 31 - 10, 0.5);
    // The frame at nine tenths of the host, centred on the grey layer.
    const ui::RectF frame = popup->NotesView()->AbsoluteRect();
    EXPECT_NEAR(frame.Width(), 768 * 0.9, 0.5);
    EXPECT_NEAR(frame.left, 768 * 0.05, 0.5);
    EXPECT_EQ(popup->Background()->Fill().color, 0x80808080u);
    Screenshot(QStringLiteral("CaseFileNotesPopup"));
    Tap(popup->NotesView()->btnCancel);
    EXPECT_EQ(closed, 1);
}

// A note without a user shows its date alone, when the grid is filled and after a
// change alike.
TEST_F(FileNotesPopup, ANoteWithoutAUserShowsItsDateAlone) {
    StartWithFile();
    file->SetFileNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
        TAreaItemTextNote* note = h.AddTextNote(file->ID.ToString(), QStringLiteral("From the office"));
        note->lastChangedDateTime = rtl::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
        note->userName.clear();
    }));
    app->SaveAnchor();
    Open();
    EXPECT_EQ(Column(Grid(), 0), QStringList{QStringLiteral("3/5/2024")});
    AddNote(QStringLiteral("Kept"));
    ASSERT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Grid()->Cells(0, 0), QStringLiteral("3/5/2024"));
    Tap(popup->NotesView()->btnCancel);
    EXPECT_EQ(closed, 1);
}

// A note reads alike when the pop-up opens and after a change to another note: "name
// (date)" in a row of the same height, its cell drawn pixel for pixel the same.
TEST_F(FileNotesPopup, ANoteReadsAlikeOnFirstDisplayAndAfterAChange) {
    StartWithFile();
    StoreTwoNotes();
    Open();
    // The "Date/User" cell of the first note as the window shows it, within its edges
    // (the pixels on an edge blend in the neighbour's colour).
    const auto firstCell = [this](const QImage& window) {
        const ui::RectF cell = Grid()->CellRect(0, 0);
        const ui::PointF topLeft = Grid()->LocalToAbsolute(ui::PointF{cell.left, cell.top});
        const qreal scale = window.devicePixelRatio();
        return window.copy(QRectF(topLeft.x * scale, topLeft.y * scale, cell.Width() * scale, cell.Height() * scale)
                               .toRect()
                               .adjusted(1, 1, -1, -1));
    };
    const QStringList shown = Column(Grid(), 0);
    const float height = Grid()->RowHeight();
    const QImage before = firstCell(Screenshot(QStringLiteral("CaseFileNotesFirstDisplay")));
    EXPECT_EQ(shown, QStringList(2, UserName() + " (3/5/2024)"));

    // The pencil of the second note: its text changes, the grid is written again.
    TapCell(Grid(), 2, 1);
    ASSERT_TRUE(popup->dialog.IsOpen());
    AnswerNoteDialog(popup->dialog, QStringLiteral("Dog in the back yard"));
    ASSERT_EQ(Texts(), QStringList({"Gate code 1234", "Dog in the back yard"}));
    EXPECT_EQ(Column(Grid(), 0), shown);
    EXPECT_EQ(Grid()->RowHeight(), height);
    const QImage after = firstCell(Screenshot(QStringLiteral("CaseFileNotesAfterAChange")));
    ASSERT_EQ(after.size(), before.size());
    // The first pixel drawn otherwise: "x,y: before -> after"; empty when none is.
    const auto firstDifference = [&]() -> QString {
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y))
                    return QStringLiteral("%1,%2: %3 -> %4")
                        .arg(x)
                        .arg(y)
                        .arg(ui::ColorText(before.pixel(x, y)), ui::ColorText(after.pixel(x, y)));
        return QString();
    };
    EXPECT_EQ(firstDifference(), QString());
    Tap(popup->NotesView()->btnCancel);
    EXPECT_EQ(closed, 1);
}

TEST_F(FileNotesPopup, AddedNotesAndCancelLeaveFileNotesAsTheyWere) {
    StartWithFile();
    StoreTwoNotes();
    const QString before = StoredNotes();
    Open();
    AddNote(QStringLiteral("Ring \"twice\""));
    Tap(popup->NotesView()->btnAddNote);
    TypeInto(popup->dialog.FDialogMemo, QStringLiteral("Meter in the basement"));
    Screenshot(QStringLiteral("CaseFileNotesDialog"));
    EXPECT_EQ(popup->dialog.lblDialogTitle->TextSettings().horzAlign, ui::TextAlign::Center);
    AnswerNoteDialog(popup->dialog, QStringLiteral("Meter in the basement"));

    EXPECT_EQ(Texts(), QStringList({"Gate code 1234", "Dog in the yard", "Ring " + kFileNotesDoublePrime + "twice" + kFileNotesDoublePrime,
                                    "Meter in the basement"}));
    // The rows stay 45 high; the notes kept and those added read alike: the user, a
    // blank, the date in parentheses.
    EXPECT_EQ(Grid()->RowHeight(), 45);
    const QString today = rtl::DateToStr(rtl::UtcToLocal(rtl::NowUtc()));
    Screenshot(QStringLiteral("CaseFileNotesAfterAnAdd"));
    EXPECT_EQ(Column(Grid(), 0), QStringList({UserName() + " (3/5/2024)", UserName() + " (3/5/2024)",
                                              UserName() + " (" + today + ")", UserName() + " (" + today + ")"}));
    // An empty text and a cancelled dialog add nothing.
    AddNote(QString());
    Tap(popup->NotesView()->btnAddNote);
    AnswerNoteDialog(popup->dialog, QStringLiteral("dropped"), false);
    EXPECT_EQ(Grid()->RowCount(), 4);

    Tap(popup->NotesView()->btnCancel);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(StoredNotes(), before);
    EXPECT_EQ(Grid()->RowCount(), 0);  // the grid let go of its rows
}

TEST_F(FileNotesPopup, DeletionsReachTheDocumentOnlyOnDone) {
    StartWithFile();
    StoreTwoNotes();
    Open();
    AddNote(QStringLiteral("Added then deleted"));
    AddNote(QStringLiteral("Kept"));
    // The cross of the first added note, answered No, then Yes.
    dialogs.Script({ui::mrNo, ui::mrYes});
    TapCell(Grid(), 3, 2);
    Drain();
    EXPECT_EQ(Grid()->RowCount(), 4);
    TapCell(Grid(), 3, 2);
    Drain();
    EXPECT_EQ(Texts(), QStringList({"Gate code 1234", "Dog in the yard", "Kept"}));
    // The cross of an existing note: gone from the grid, still stored until Done.
    dialogs.Script({ui::mrYes});
    TapCell(Grid(), 3, 0);
    Drain();
    EXPECT_EQ(Texts(), QStringList({"Dog in the yard", "Kept"}));
    EXPECT_TRUE(StoredNotes().contains(QStringLiteral("Gate code 1234")));
    EXPECT_EQ(DialogTexts(), QStringList(3, QStringLiteral("Do you want to delete this note?")));

    Tap(popup->NotesView()->btnDone);
    EXPECT_EQ(closed, 1);
    TAreaItemNoteHelper helper;
    std::vector<QString> texts;
    for (const TAreaItemTextNote* note : StoredTexts(helper)) texts.push_back(note->text);
    EXPECT_EQ(texts, std::vector<QString>({QStringLiteral("Dog in the yard"), QStringLiteral("Kept")}));
    EXPECT_FALSE(StoredNotes().contains(QStringLiteral("Added then deleted")));
    // The photo note is written back as it was.
    ASSERT_EQ(helper.GetPhotoNotes().size(), 1);
    EXPECT_EQ(helper.GetPhotoNotes()[0]->photoPath, QStringLiteral("mobile://front.jpg"));
    EXPECT_EQ(helper.GetPhotoNotes()[0]->text, QStringLiteral("Front door"));
}

TEST_F(FileNotesPopup, ANewNoteIsStoredWithTheTimeOfDone) {
    StartWithFile();
    Open();
    EXPECT_EQ(Grid()->RowCount(), 0);
    clock.SetNowLocal(rtl::EncodeDateTime(2025, 6, 2, 10, 0, 0, 0));
    AddNote(QStringLiteral("Written at ten"));
    clock.SetNowLocal(rtl::EncodeDateTime(2025, 6, 2, 10, 5, 0, 0));
    Tap(popup->NotesView()->btnDone);
    TAreaItemNoteHelper helper;
    const std::vector<TAreaItemTextNote*> notes = StoredTexts(helper);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(rtl::DateTimeToIso(notes[0]->lastChangedDateTime), QStringLiteral("2025-06-02T10:05:00.000Z"));
    EXPECT_EQ(notes[0]->text, QStringLiteral("Written at ten"));
    EXPECT_EQ(notes[0]->userName, UserName());
    EXPECT_EQ(notes[0]->userID, app->GetUserID());
    EXPECT_FALSE(UserName().isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(notes[0]->id).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(notes[0]->hash).hasMatch());
}

TEST_F(FileNotesPopup, ThePencilChangesTheTextOnly) {
    StartWithFile();
    StoreTwoNotes();
    Open();
    TapCell(Grid(), 2, 1);
    ASSERT_TRUE(popup->dialog.IsOpen());
    EXPECT_EQ(popup->dialog.lblDialogTitle->GetText(), QStringLiteral("Edit File Note"));
    EXPECT_EQ(popup->dialog.FDialogMemo->GetText(), QStringLiteral("Dog in the yard"));
    AnswerNoteDialog(popup->dialog, QStringLiteral("Dog \"Rex\" in the yard"));
    // An emptied text leaves the note as it was.
    TapCell(Grid(), 2, 0);
    AnswerNoteDialog(popup->dialog, QString());
    EXPECT_EQ(Texts(), QStringList({"Gate code 1234", "Dog " + kFileNotesDoublePrime + "Rex" + kFileNotesDoublePrime + " in the yard"}));
    Tap(popup->NotesView()->btnDone);
    TAreaItemNoteHelper helper;
    const std::vector<TAreaItemTextNote*> notes = StoredTexts(helper);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1]->text, "Dog " + kFileNotesDoublePrime + "Rex" + kFileNotesDoublePrime + " in the yard");
    EXPECT_EQ(rtl::DateTimeToIso(notes[1]->lastChangedDateTime), QStringLiteral("2024-03-05T12:00:00.000Z"));
    EXPECT_EQ(notes[0]->text, QStringLiteral("Gate code 1234"));
}

TEST_F(FileNotesPopup, NullReadsAsNoNotesAndATapOnTheGreyLayerIsCancel) {
    StartWithFile();
    file->SetFileNotes(QStringLiteral("NULL"));
    app->SaveAnchor();
    Open();
    EXPECT_EQ(Grid()->RowCount(), 0);
    EXPECT_TRUE(popup->IsDocumentRead());
    AddNote(QStringLiteral("Not kept"));
    const ui::RectF frame = popup->NotesView()->AbsoluteRect();
    TapAt(QPointF(frame.left / 2, frame.top / 2));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(StoredNotes(), QStringLiteral("NULL"));
}

TEST_F(FileNotesPopup, AFileNotesTextThatDoesNotReadStaysAsStored) {
    StartWithFile();
    const QString damaged = QStringLiteral("{\"textNotes\":[{\"id\":\"a\",\"text\":\"cut off");
    file->SetFileNotes(damaged);
    app->SaveAnchor();
    Open();
    EXPECT_FALSE(popup->IsDocumentRead());
    ASSERT_EQ(DialogTexts().size(), 1);
    EXPECT_TRUE(DialogTexts()[0].startsWith(QStringLiteral("The notes of this file cannot be read.")));
    EXPECT_EQ(Grid()->RowCount(), 0);
    EXPECT_FALSE(popup->NotesView()->btnDone->Enabled());
    EXPECT_FALSE(popup->NotesView()->btnAddNote->Enabled());
    Tap(popup->NotesView()->btnDone);
    EXPECT_EQ(closed, 0);
    Tap(popup->NotesView()->btnCancel);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(StoredNotes(), damaged);
}

}  // namespace
