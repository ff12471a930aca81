// The text note and photo note pop-ups, opened from the notes summary's "View" as a
// user does, and directly over a screen for the cases the summary does not offer (a
// read-only note): what a quotation mark becomes in each place (and that the memo
// shows it before the pop-up closes), a read-only note, the photo addresses, a tap on
// the grey layer, a note deleted meanwhile, a recommendation note that became a note
// list meanwhile, and a notes column that does not read.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/NotePopups.h"
#include "screens/case/NotesSummaryScreen.h"
#include "tests/support/MeasureBuilders.h"
#include "tests/screens/case/support/NotesFixture.h"

#include <QDir>

namespace {

using casetest::NotesFixture;

// Follows an edited text from the pop-up's memo through its `dto` to the column on the file and
// back to the summary's rows. The fixture stores a single note, enters the summary afresh and
// opens row 0; the open pop-up is then reached through the summary controller's
// `tempSubController`. After a tap on Done the pop-up stays until `Settle` runs, so its memo and
// `dto` are checked before that call, and the refreshed summary after it. Where a pop-up is
// presented directly, the test owns it and fills the `dto` before `Present`.
const QString kPopupDoublePrime = QString(QChar(0x2033));
const QString kPopupView = QStringLiteral("ButtonRight");

class NotePopups : public NotesFixture {
protected:
    // The cast gives null both when no pop-up is open and when the open one is a photo note, so
    // the result also tells the kind.
    TSubControllerTextNote* TextPopup() const {
        return dynamic_cast<TSubControllerTextNote*>(SummaryController().tempSubController.get());
    }
    TSubControllerPhotoNote* PhotoPopup() const {
        return dynamic_cast<TSubControllerPhotoNote*>(SummaryController().tempSubController.get());
    }
    // Works for either kind, so a test can type without knowing which is open. Null means that no
    // pop-up is there.
    ui::Memo* PopupMemo() const {
        if (TextPopup()) return TextPopup()->NoteView()->Memo1;
        return PhotoPopup() ? PhotoPopup()->NoteView()->Memo1 : nullptr;
    }
    // Opens the first row's pop-up on a summary entered afresh.
    void OpenFirstNote() {
        // The file is made current after the return to Home and before the summary opens, because
        // the summary works on the current file.
        ReenterHome();
        app->SetCurrentFile(file);
        OpenSummary();
        ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 0, kPopupView));
        ASSERT_TRUE(SettleList(Summary()->KOListView1));
        ASSERT_NE(PopupMemo(), nullptr);
    }
    // One note of the kind in the column of the place; the others emptied.
    QString StoreOneNote(TNotesTargetType target, bool photo, const QString& text) {
        const QString hash = stored.items[0]->AreaItemHashID();
        QString id;
        const QString document = NotesDocument([&](TAreaItemNoteHelper& h) {
            // The id is carried out of the callback by reference; the test needs it later to find
            // this note in the stored document.
            id = photo ? h.AddPhotoNote(hash, QStringLiteral("x.jpg"), text)->id : h.AddTextNote(hash, text)->id;
        });
        for (TNotesTargetType place : {TNotesTargetType::nttAreaItem, TNotesTargetType::nttArea, TNotesTargetType::nttFile})
            SetNotesColumnText(*file, place, place == target ? document : QString());
        // Recommendation notes appear in the summary too, so the measures are emptied along with
        // the other columns. That leaves one row, and row 0 is the stored note.
        file->SetFileMeasures(QString());
        app->SaveAnchor();
        return id;
    }
    QString StoredNoteText(TNotesTargetType target, bool photo, const QString& id) const {
        TAreaItemNoteHelper helper;
        helper.FromJson(NotesColumnText(*file, target));
        if (photo) return helper.GetPhotoNoteByID(id) ? helper.GetPhotoNoteByID(id)->text : QStringLiteral("<none>");
        return helper.GetTextNoteByID(id) ? helper.GetTextNoteByID(id)->text : QStringLiteral("<none>");
    }
    // No notes but a recommendation's note: T1 of measure M1.
    void StoreOnlyRecommendation(const QString& note) {
        // Used for its side effect: it empties the area-item and area columns and the measures.
        // The placeholder itself goes with the next line.
        StoreOneNote(TNotesTargetType::nttFile, false, QStringLiteral("placeholder"));
        file->SetFileNotes(QString());
        TMeasures measures;
        NewTransformation(*NewMeasure(measures, QStringLiteral("M1"), QStringLiteral("Collection")), QStringLiteral("T1"),
                          QStringLiteral("exchange"))
            ->actionV1->note = note;
        file->SetFileMeasures(json::ObjectToJsonString(&measures));
        app->SaveAnchor();
    }
    // The parent for pop-ups that a test presents without the summary.
    ui::Control* HomeFrame() const { return Frame<THome>(TViewEnum::Home); }
};

// For `Say "hi"` the text notes of an area or the file store two apostrophes for each mark, making
// 8 characters into 10. Area-item notes and the photo notes store the double prime U+2033, which
// keeps the length at 8.
TEST_F(NotePopups, QuotationMarksBecomeWhatThePlaceOfTheNoteKeeps) {
    StartWithFile();
    const QString typed = QStringLiteral("Say \"hi\"");
    const struct {
        const char* name;
        TNotesTargetType target;
        bool photo;
        QString stored;
    } cases[] = {
        {"area-item text note", TNotesTargetType::nttAreaItem, false, QStringLiteral("Say ") + kPopupDoublePrime + "hi" + kPopupDoublePrime},
        {"area text note", TNotesTargetType::nttArea, false, QStringLiteral("Say ''hi''")},
        {"file text note", TNotesTargetType::nttFile, false, QStringLiteral("Say ''hi''")},
        {"area-item photo note", TNotesTargetType::nttAreaItem, true, QStringLiteral("Say ") + kPopupDoublePrime + "hi" + kPopupDoublePrime},
        {"area photo note", TNotesTargetType::nttArea, true, QStringLiteral("Say ") + kPopupDoublePrime + "hi" + kPopupDoublePrime},
        {"file photo note", TNotesTargetType::nttFile, true, QStringLiteral("Say ") + kPopupDoublePrime + "hi" + kPopupDoublePrime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = StoreOneNote(c.target, c.photo, QStringLiteral("Old text"));
        OpenFirstNote();
        // The old text must be in the memo first; otherwise the comparison after Done could be
        // about the wrong note.
        EXPECT_EQ(PopupMemo()->GetText(), QStringLiteral("Old text"));
        TypeInto(PopupMemo(), typed);
        // The cast gives both branches of the choice one common type.
        Tap(c.photo ? static_cast<ui::Control*>(PhotoPopup()->NoteView()->btnDone) : TextPopup()->NoteView()->btnDone);
        // The memo shows what is stored before the pop-up goes.
        ASSERT_NE(PopupMemo(), nullptr);
        EXPECT_EQ(PopupMemo()->GetText(), c.stored);
        EXPECT_TRUE(c.photo ? PhotoPopup()->dto->isChanged : TextPopup()->dto->isChanged);
        // Closes the pop-up and refreshes the summary, after which the pop-up pointers may no
        // longer be used.
        Settle();
        EXPECT_EQ(StoredNoteText(c.target, c.photo, id), c.stored);
        EXPECT_EQ(SummaryTexts(), QStringList{c.stored});
    }

    // A recommended item's note keeps its quotation marks.
    StoreOnlyRecommendation(QStringLiteral("Old recommendation"));
    OpenFirstNote();
    ASSERT_NE(TextPopup(), nullptr);
    TypeInto(PopupMemo(), typed);
    Tap(TextPopup()->NoteView()->btnDone);
    // The memo is compared with the typed text itself: for a recommendation nothing is converted,
    // neither in the memo nor in the measures.
    EXPECT_EQ(PopupMemo()->GetText(), typed);
    Settle();
    const auto written = json::JsonToObject<TMeasures>(QStringView(file->FileMeasures().ValueOrDefault(QString())));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->items[0]->transformations[0]->actionV1->note, typed);
    EXPECT_EQ(SummaryTexts(), QStringList{typed});
}

// Done on a read-only note still closes the pop-up and saves the anchor, but neither reports a
// change nor touches the notes column.
TEST_F(NotePopups, AReadOnlyNoteTakesNoTypingAndDoneOnlySavesTheAnchor) {
    StartWithFile();
    const QString id = StoreOneNote(TNotesTargetType::nttAreaItem, true, QStringLiteral("Taken by the inspector"));
    const QString before = file->AreaItemNotes().ValueOrDefault(QString());
    TSubControllerPhotoNote popup;
    popup.dto->text = QStringLiteral("Taken by the inspector");
    popup.dto->photoPath = QStringLiteral("mobile://x.jpg");
    // The id belongs to a note that really exists, so a write that ignored the read-only flag
    // would find its target and alter the column.
    popup.dto->jsonID = id;
    popup.dto->isReadOnly = true;
    int closed = 0;
    // Counts the closings, so that a missing or a repeated notification shows, and checks that the
    // pop-up names itself as the sender.
    popup.SetOnClose([&](rtl::TObject* sender) {
        EXPECT_EQ(sender, &popup);
        ++closed;
    });
    popup.Present(HomeFrame());
    EXPECT_TRUE(popup.NoteView()->Memo1->ReadOnly());
    TypeInto(popup.NoteView()->Memo1, QStringLiteral("changed"));
    EXPECT_EQ(popup.NoteView()->Memo1->GetText(), QStringLiteral("Taken by the inspector"));

    // An unsaved change of the settings row shows whether the anchor was saved.
    app->SettingsObject()->SetLocalNotes(QStringLiteral("{\"items\":[]}"));
    Tap(popup.NoteView()->btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup.dto->isChanged);
    EXPECT_EQ(file->AreaItemNotes().ValueOrDefault(QString()), before);
    // The pending settings change has reached the database although the note was left alone, which
    // proves that Done ran the save.
    EXPECT_EQ(StoredSettingsColumn(QStringLiteral("LOCAL_NOTES")), QStringLiteral("{\"items\":[]}"));
    // A second tap does nothing.
    EXPECT_FALSE(popup.NoteView()->btnDone->Enabled());
    // The grey layer closes the pop-up as well, so it is disabled together with the button;
    // otherwise a tap on it could report a second closing.
    EXPECT_FALSE(popup.Background()->Enabled());
}

TEST_F(NotePopups, PhotoAddressesResolveToTheFileInThePhotoFolder) {
    StartWithFile();
    // The unusual width of 40 is checked later, to show that the picture displayed is this file's.
    ui::Bitmap picture(40, 30);
    picture.Clear(0xFF3366CC);
    ASSERT_TRUE(picture.SaveToFile(QDir(GetPhotoFolder()).filePath(QStringLiteral("x.jpg"))));
    // Both prefixes and the bare name lead to the same file. A missing file and an address that
    // steps out of the folder leave the image empty.
    const struct {
        const char* address;
        bool shown;
    } cases[] = {
        {"portal://x.jpg", true}, {"mobile://x.jpg", true}, {"x.jpg", true},
        {"mobile://missing.jpg", false}, {"mobile://../x.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        TSubControllerPhotoNote popup;
        // `Present` builds the view from the `dto`, so the address and the text have to be set
        // before it.
        popup.dto->photoPath = QString::fromLatin1(c.address);
        popup.dto->text = QStringLiteral("Meter");
        popup.Present(HomeFrame());
        EXPECT_EQ(popup.NoteView()->lblTitle->GetText(), QStringLiteral("Photo Note"));
        EXPECT_EQ(popup.NoteView()->imgPhoto->Bitmap().IsEmpty(), !c.shown);
        if (c.shown) { EXPECT_EQ(popup.NoteView()->imgPhoto->Bitmap().Width(), 40); }
        if (QString::fromLatin1(c.address) == u"portal://x.jpg") Screenshot(QStringLiteral("CasePhotoNotePopup"));
    }
}

// The text is changed before the tap, so a layer that saved instead of cancelling would be found
// out.
TEST_F(NotePopups, ATapOnTheGreyLayerIsCancel) {
    StartWithFile();
    const QString id = StoreOneNote(TNotesTargetType::nttAreaItem, false, QStringLiteral("Leave me"));
    const QString before = file->AreaItemNotes().ValueOrDefault(QString());
    OpenFirstNote();
    EXPECT_EQ(TextPopup()->NoteView()->lblTitle->GetText(), QStringLiteral("Text Note"));
    EXPECT_GT(TextPopup()->NoteView()->btnDone->AbsoluteRect().left, TextPopup()->NoteView()->btnCancel->AbsoluteRect().left);
    TypeInto(PopupMemo(), QStringLiteral("Changed"));
    Screenshot(QStringLiteral("CaseTextNotePopup"));
    const ui::RectF frame = TextPopup()->NoteView()->AbsoluteRect();
    // Half of the frame's left edge lies midway between the window's edge and the pop-up: with the
    // frame at 100 the tap is at x = 50, outside the pop-up but on the layer.
    TapAt(QPointF(frame.left / 2, (frame.top + frame.bottom) / 2));
    EXPECT_FALSE(TextPopup()->dto->isChanged);
    EXPECT_FALSE(TextPopup()->Background()->Enabled());
    Settle();
    EXPECT_EQ(SummaryController().tempSubController, nullptr);
    // The whole column is compared, not just the note's text, so a rewrite with the same content
    // in another form would fail too.
    EXPECT_EQ(file->AreaItemNotes().ValueOrDefault(QString()), before);
    EXPECT_EQ(StoredNoteText(TNotesTargetType::nttAreaItem, false, id), QStringLiteral("Leave me"));
}

TEST_F(NotePopups, ANoteGoneMeanwhileIsNotWrittenButReportedChanged) {
    StartWithFile();
    StoreOneNote(TNotesTargetType::nttFile, false, QStringLiteral("Soon gone"));
    OpenFirstNote();
    // Another screen replaced the file's notes while the pop-up was open.
    const QString replaced = NotesDocument([&](TAreaItemNoteHelper& h) { h.AddTextNote(QString(), QStringLiteral("Other")); });
    // The new document holds a note with an id of its own, so the id the pop-up remembers no
    // longer matches anything.
    file->SetFileNotes(replaced);
    TypeInto(PopupMemo(), QStringLiteral("Edited"));
    Tap(TextPopup()->NoteView()->btnDone);
    // Reported as changed although nothing is written: the summary then reads the column again and
    // shows "Other" instead of the note that is gone.
    EXPECT_TRUE(TextPopup()->dto->isChanged);
    Settle();
    EXPECT_EQ(file->FileNotes().ValueOrDefault(QString()), replaced);
    EXPECT_EQ(SummaryTexts(), QStringList{QStringLiteral("Other")});
}

TEST_F(NotePopups, ARecommendationNoteThatBecameANoteListMeanwhileIsNotReplaced) {
    StartWithFile();
    StoreOnlyRecommendation(QStringLiteral("Old recommendation"));
    OpenFirstNote();
    ASSERT_NE(TextPopup(), nullptr);
    // At opening the note was still plain text and could be edited, so the refusal has to come
    // when Done looks at the note again.
    ASSERT_FALSE(PopupMemo()->ReadOnly());
    // The note became a list of notes with their authors while the pop-up was open.
    const QString list = QStringLiteral(
        R"({"Notes":[{"id":"{A}","text":"Old recommendation","lastChangedDateTime":"2024-03-05T23:30:00.000Z",)"
        R"("userID":"7","userName":"Lake Tester"}]})");
    // The change is made in the engine the summary itself uses, and `UpdateFile` carries it into
    // the file's measures. Engine and file therefore agree on the list when Done is tapped.
    TMeasuresEngine& engine = *SummaryController().me;
    engine.GetTransformation(QStringLiteral("M1"), QStringLiteral("T1"))->actionV1->note = list;
    engine.UpdateFile();
    TypeInto(PopupMemo(), QStringLiteral("Edited"));
    Tap(TextPopup()->NoteView()->btnDone);
    Settle();
    const auto written = json::JsonToObject<TMeasures>(QStringView(file->FileMeasures().ValueOrDefault(QString())));
    ASSERT_TRUE(written);
    // The complete list is still there, with its author and time; writing "Edited" as plain text
    // would have lost both.
    EXPECT_EQ(written->items[0]->transformations[0]->actionV1->note, list);
}

TEST_F(NotePopups, ANotesColumnThatDoesNotReadIsLeftAsStored) {
    StartWithFile();
    StoreOneNote(TNotesTargetType::nttArea, false, QStringLiteral("Readable"));
    OpenFirstNote();
    // The text breaks off inside the array, so it cannot be parsed. Saving a new document over it
    // would destroy whatever could still be recovered from it.
    const QString damaged = QStringLiteral("{\"textNotes\": [ {\"id\": 5");
    file->SetAreaNotes(damaged);
    TypeInto(PopupMemo(), QStringLiteral("Edited"));
    Tap(TextPopup()->NoteView()->btnDone);
    Settle();
    Drain();  // the message's answer
    EXPECT_EQ(file->AreaNotes().ValueOrDefault(QString()), damaged);
    ASSERT_FALSE(DialogTexts().isEmpty());
    // The beginning of the message is compared and the rest left open.
    EXPECT_TRUE(DialogTexts().last().startsWith(QStringLiteral("The note cannot be saved"))) << DialogTexts().last().toStdString();
    // The summary shows what reads: nothing of that column.
    EXPECT_TRUE(SummaryTexts().isEmpty());
}

}  // namespace
