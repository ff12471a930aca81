// The notes summary on the main form: the entries of a file in their order (item, file
// and area notes, photos before texts, then the recommended notes) with their detail
// lines and buttons, the counts and empty texts as the filter typed into the search
// header narrows the list, "View" opening the note pop-ups (not on read-only photo
// notes), the list read afresh and shown whole after a pop-up kept a change while the
// search box keeps its text, and the back button; a screenshot of the list. A
// recommendation's note as what it reads as (a note list shown with its authors and
// times and kept as it is; plain text and a list that does not read edited as text),
// through to the inspection pop-up; a note of 10 MB listed cut and kept whole.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "controls/listview/ListView.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CasePopups.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/NotePopups.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/case/NotesSummaryScreen.h"
#include "screens/frames/SearchHeader.h"
#include "screens/items/InspectionPopup.h"
#include "tests/support/MeasureBuilders.h"
#include "tests/screens/case/support/NotesFixture.h"

namespace {

using casetest::NotesFixture;
using screentest::RowProbe;

const QString kSummaryView = QStringLiteral("ButtonRight");

class NotesSummaryScreen : public NotesFixture {
protected:
    // The notes of the file: on the first item a photo and a text, a text of an item
    // that is gone; on the file a read-only photo and a text; on the area a text; and a
    // recommended item's note. Times 2024-03-05 23:30 UTC.
    void StoreAllKinds() {
        const QString itemHash = stored.items[0]->AreaItemHashID();
        const QString areaID = stored.areas[0]->CompareID().Value().ToString();
        const rtl::TDateTime when = rtl::EncodeDateTime(2024, 3, 5, 23, 30, 0, 0);
        file->SetAreaItemNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
            h.AddPhotoNote(itemHash, QStringLiteral("a.jpg"), QStringLiteral("Item photo"))->lastChangedDateTime = when;
            h.AddTextNote(itemHash, QStringLiteral("Item text"))->lastChangedDateTime = when;
            h.AddTextNote(QStringLiteral("gone"), QStringLiteral("Removed item text"))->lastChangedDateTime = when;
        }));
        file->SetFileNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
            TAreaItemPhotoNote* photo = h.AddPhotoNote(file->ID.ToString(), QStringLiteral("b.jpg"), QStringLiteral("File photo"));
            photo->isReadOnly = true;
            photo->lastChangedDateTime = when;
            h.AddTextNote(file->ID.ToString(), QStringLiteral("File text"))->lastChangedDateTime = when;
        }));
        file->SetAreaNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
            h.AddTextNote(areaID, QStringLiteral("Area text"))->lastChangedDateTime = when;
        }));
        StoreRecommendedNote(QStringLiteral("Replace with \"LED\""));
        app->SaveAnchor();
    }
    void StoreRecommendedNote(const QString& note) {
        TMeasures measures;
        Measure* measure = NewMeasure(measures, QStringLiteral("M1"), QStringLiteral("Collection"));
        TransformationV1* t = NewTransformation(*measure, QStringLiteral("T1"), QStringLiteral("add"));
        t->actionV1->note = note;
        auto* item = new TIBF_AreaItem();
        item->SetName(QStringLiteral("LED Panel"));
        t->actionV1->jsonObject = SerializeAreaItemToBase64(item);
        delete item;
        file->SetFileMeasures(json::ObjectToJsonString(&measures));
    }
    // One recommendation per note, T1, T2 ... of measure M1 in the kitchen, named
    // "Recommendation 1", "Recommendation 2" ...
    void StoreRecommendedNotes(const QStringList& notes) {
        TMeasures measures;
        Measure* measure = NewMeasure(measures, QStringLiteral("M1"), QStringLiteral("Collection"));
        for (int i = 0; i < notes.size(); ++i) {
            TransformationV1* t = NewTransformation(*measure, QStringLiteral("T%1").arg(i + 1), QStringLiteral("add"), QString(),
                                                    {{stored.areas[0]->CompareID().Value().ToString(), 1}});
            t->actionV1->note = notes[i];
            auto* item = new TIBF_AreaItem();
            item->SetName(QStringLiteral("Recommendation %1").arg(i + 1));
            t->actionV1->jsonObject = SerializeAreaItemToBase64(item);
            delete item;
        }
        file->SetFileMeasures(json::ObjectToJsonString(&measures));
        app->SaveAnchor();
    }
    // The recommendations' notes as stored, read through a second store manager.
    QStringList StoredRecommendedNotes() const {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* reread = store.Find<TIBF_File>(file->ID);
        if (!reread) return {QStringLiteral("<no file>")};
        const auto measures = json::JsonToObject<TMeasures>(QStringView(reread->FileMeasures().ValueOrDefault(QString())));
        QStringList notes;
        for (const TransformationV1* t : measures->items[0]->transformations) notes << t->actionV1->note;
        return notes;
    }
    // The item notes document as stored, read through a second store manager.
    QString StoredAreaItemNotes() const {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* reread = store.Find<TIBF_File>(file->ID);
        return reread ? reread->AreaItemNotes().ValueOrDefault(QString()) : QStringLiteral("<no file>");
    }
    // Opens the pop-up of the row, as a tap on its "View" does.
    void ViewRow(int row) {
        ASSERT_TRUE(clickRowButton(Summary()->KOListView1, row, kSummaryView));
        EXPECT_TRUE(SettleList(Summary()->KOListView1));
        ASSERT_NE(TextPopup(), nullptr);
    }
    // Types at the end of the pop-up's memo.
    void AppendToMemo(const QString& text) {
        ui::Memo* memo = TextPopup()->NoteView()->Memo1;
        Tap(memo);
        Key(Qt::Key_End, QString(), Qt::ControlModifier);
        for (QChar c : text) Key(c == u' ' ? int(Qt::Key_Space) : 0, QString(c));
    }
    // The inspection pop-up of the kitchen's target of the recommendation, in the mode
    // the overview opens it (its own engine on the current file, written back on Done).
    std::unique_ptr<TCasePopup> OpenInspection(const QString& transformationID, ui::Control* host) {
        std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::InspectionState);
        if (!popup) return popup;
        popup->request.selfSustained = true;
        popup->request.suMeaureID = QStringLiteral("M1");
        popup->request.suTransID = transformationID;
        popup->request.suAreaID = stored.areas[0]->CompareID().Value().ToString();
        popup->Present(host);
        return popup;
    }
    TSubViewFrmInspectionState* InspectionFrame() const {
        std::vector<ui::Control*> pending{form.get()};
        while (!pending.empty()) {
            ui::Control* c = pending.back();
            pending.pop_back();
            if (auto* frame = dynamic_cast<TSubViewFrmInspectionState*>(c); frame && frame->ParentedVisible()) return frame;
            pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
        }
        return nullptr;
    }
    // Text notes on the first item, in order.
    void StoreItemTexts(const QStringList& texts) {
        const QString itemHash = stored.items[0]->AreaItemHashID();
        file->SetAreaItemNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
            for (const QString& text : texts) h.AddTextNote(itemHash, text);
        }));
        app->SaveAnchor();
    }
    ui::Edit* Search() const { return Summary()->SearchHeader1->edtSearch; }
    QString CountText() const { return Summary()->SearchHeader1->lblCount->GetText(); }
    std::vector<RowProbe> SummaryRows() const { return screentest::ProbeRows(*Summary()->KOListView1); }
    TSubControllerTextNote* TextPopup() const {
        return dynamic_cast<TSubControllerTextNote*>(SummaryController().tempSubController.get());
    }
    TSubControllerPhotoNote* PhotoPopup() const {
        return dynamic_cast<TSubControllerPhotoNote*>(SummaryController().tempSubController.get());
    }
};

TEST_F(NotesSummaryScreen, ListsEveryNoteInItsOrderWithDetailLinesAndButtons) {
    SetZone("Etc/GMT-2");  // 23:30 UTC is the next day here
    StartWithFile();
    StoreAllKinds();
    OpenSummary();

    TNavigationHeader& header = *Summary()->NavigationHeader1;
    EXPECT_EQ(header.lblTitle->GetText(), QStringLiteral("Notes Summary"));
    EXPECT_EQ(header.lblSubTitle->GetText(), QStringLiteral("Acme Bakery"));
    EXPECT_EQ(header.btnLeft->BackgroundGlyphColor(), 0xFF009900u);
    EXPECT_EQ(Search()->TextPrompt(), QStringLiteral("Filter Notes"));

    const QString date = QStringLiteral("3/6/2024");
    const struct {
        QString text;
        QString detail;
        QString leftGlyph;
        bool view;
    } expected[] = {
        {QStringLiteral("Item photo"), QStringLiteral("On item: Item 1.1, last update: ") + date, "z", true},
        {QStringLiteral("Item text"), QStringLiteral("On item: Item 1.1, last update: ") + date, "P", true},
        {QStringLiteral("Removed item text"), QStringLiteral("On item: Item was removed, last update: ") + date, "P", true},
        {QStringLiteral("File photo"), QStringLiteral("On item: File, last update: ") + date, "z", false},
        {QStringLiteral("File text"), QStringLiteral("On item: File, last update: ") + date, "P", true},
        {QStringLiteral("Area text"), QStringLiteral("On item: Kitchen, last update: ") + date, "P", true},
        {QStringLiteral("Replace with \"LED\""), QStringLiteral("On recommended item: LED Panel"), "P", true},
    };
    const std::vector<RowProbe> rows = SummaryRows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(rows[i].Text, expected[i].text);
        EXPECT_EQ(rows[i].Det2, expected[i].detail);
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonLeft")).ForegroundGlyph, expected[i].leftGlyph);
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonLeft")).BackgroundGlyphColor, 0x00000000u);
        EXPECT_EQ(rows[i].Button(kSummaryView).Visible, expected[i].view);
        EXPECT_EQ(rows[i].Button(kSummaryView).Text, QStringLiteral("View"));
        EXPECT_EQ(rows[i].Button(kSummaryView).ForegroundGlyph, QStringLiteral("B"));
        EXPECT_FALSE(rows[i].Button(QStringLiteral("ButtonMiddleRight")).Visible);
        EXPECT_EQ(rows[i].Button(QStringLiteral("Checkbox")).BackgroundGlyph, QStringLiteral("h"));
        EXPECT_TRUE(rows[i].CheckGlyph.isEmpty());
        ASSERT_TRUE(rows[i].Background.has_value());
        EXPECT_EQ(rows[i].Background->SelectedColor, 0xFF009900u);
        EXPECT_EQ(rows[i].Background->BorderSides, ui::Sides(ui::SideBottom));
    }
    EXPECT_EQ(CountText(), QStringLiteral("7 notes"));
    EXPECT_FALSE(Summary()->lblNoSchedules->Visible());
    Screenshot(QStringLiteral("CaseNotesSummary"));

    // A note of an item that is gone still opens.
    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 2, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    ASSERT_NE(TextPopup(), nullptr);
    EXPECT_EQ(TextPopup()->NoteView()->Memo1->GetText(), QStringLiteral("Removed item text"));
    Tap(TextPopup()->NoteView()->btnCancel);
    Settle();
    EXPECT_EQ(SummaryController().tempSubController, nullptr);
}

TEST_F(NotesSummaryScreen, CountsAndEmptyTextsFollowTheFilter) {
    StartWithFile();
    const struct {
        const char* name;
        QStringList notes;
        const char* filter;
        QStringList rows;
        const char* count;
        const char* empty;  // the empty-list text when it shows
    } cases[] = {
        {"no notes", {}, "", {}, "0 Items", "There are no notes in this file.."},
        {"one note", {"Boiler room is damp"}, "", {"Boiler room is damp"}, "1 note", nullptr},
        {"nothing matches", {"Boiler room is damp", "Roof leaks"}, "attic", {}, "Showing 0 of 2 notes",
         "No notes match your criteria."},
        {"two words in any order and case",
         {"Boiler room is damp", "ROOM next to the boiler", "Boiler only", "Roof leaks"},
         "room BOILER",
         {"Boiler room is damp", "ROOM next to the boiler"},
         "Showing 2 of 4 notes",
         nullptr},
        {"everything matches", {"Boiler room is damp", "Boiler only"}, "boil", {"Boiler room is damp", "Boiler only"},
         "2 notes", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreItemTexts(c.notes);
        OpenSummary();
        TypeInto(Search(), QString::fromLatin1(c.filter));
        EXPECT_EQ(SummaryTexts(), c.rows);
        EXPECT_EQ(CountText(), QString::fromLatin1(c.count));
        EXPECT_EQ(Summary()->lblNoSchedules->Visible(), c.empty != nullptr);
        if (c.empty) { EXPECT_EQ(Summary()->lblNoSchedules->GetText(), QString::fromLatin1(c.empty)); }
        if (c.rows.isEmpty() && !c.notes.isEmpty()) Screenshot(QStringLiteral("CaseNotesSummaryNoMatch"));
        TypeInto(Search(), QString());
        ReenterHome();
        app->SetCurrentFile(file);
    }
}

TEST_F(NotesSummaryScreen, ReadOnlyPhotoNotesDoNotOpenRecommendedNotesAlwaysDo) {
    StartWithFile();
    StoreAllKinds();
    OpenSummary();
    // The hidden "View" of the read-only file photo answers nothing.
    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 3, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    EXPECT_EQ(SummaryController().tempSubController, nullptr);

    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 6, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    ASSERT_NE(TextPopup(), nullptr);
    EXPECT_EQ(TextPopup()->dto->target, TNotesTargetType::nttRecommendedItem);
    EXPECT_EQ(TextPopup()->dto->me, SummaryController().me.get());
    EXPECT_EQ(TextPopup()->dto->measureID, QStringLiteral("M1"));
    EXPECT_EQ(TextPopup()->dto->tranformationID, QStringLiteral("T1"));
    EXPECT_FALSE(TextPopup()->NoteView()->Memo1->ReadOnly());
    Tap(TextPopup()->NoteView()->btnCancel);
    Settle();

    // A photo note opens the photo note pop-up with its address.
    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 0, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    ASSERT_NE(PhotoPopup(), nullptr);
    EXPECT_EQ(PhotoPopup()->dto->photoPath, QStringLiteral("mobile://a.jpg"));
    EXPECT_EQ(PhotoPopup()->dto->target, TPhotoNotesTargetType::nttAreaItem);
    Tap(PhotoPopup()->NoteView()->btnCancel);
    Settle();
}

TEST_F(NotesSummaryScreen, AKeptChangeRereadsTheNotesAndShowsThemAllWhileTheSearchKeepsItsText) {
    StartWithFile();
    StoreItemTexts({QStringLiteral("Boiler room is damp"), QStringLiteral("Roof leaks"), QStringLiteral("Door sticks")});
    OpenSummary();
    TypeInto(Search(), QStringLiteral("roof"));
    ASSERT_EQ(SummaryTexts(), QStringList{QStringLiteral("Roof leaks")});

    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 0, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    ASSERT_NE(TextPopup(), nullptr);
    TypeInto(TextPopup()->NoteView()->Memo1, QStringLiteral("Roof leaks at the chimney"));
    Tap(TextPopup()->NoteView()->btnDone);
    EXPECT_EQ(SummaryTexts(), QStringList({QStringLiteral("Boiler room is damp"), QStringLiteral("Roof leaks at the chimney"),
                                           QStringLiteral("Door sticks")}));
    EXPECT_EQ(CountText(), QStringLiteral("3 notes"));
    EXPECT_EQ(Search()->GetText(), QStringLiteral("roof"));
    // The pop-up goes on the close timer's tick.
    EXPECT_NE(SummaryController().tempSubController, nullptr);
    Settle();
    EXPECT_EQ(SummaryController().tempSubController, nullptr);

    // A pop-up left without a change leaves the list as it was.
    TypeInto(Search(), QStringLiteral("door"));
    ASSERT_TRUE(clickRowButton(Summary()->KOListView1, 0, kSummaryView));
    EXPECT_TRUE(SettleList(Summary()->KOListView1));
    Tap(TextPopup()->NoteView()->btnCancel);
    Settle();
    EXPECT_EQ(SummaryTexts(), QStringList{QStringLiteral("Door sticks")});
}

// The overview's "Notes Summary (n)" is current after a file note is added through
// its Text Notes pop-up, and after the notes summary is opened from it and left again;
// the note is in the store (read back through a second manager).
TEST_F(NotesSummaryScreen, TheOverviewsNoteCountFollowsAFileNoteAddedThroughTextNotes) {
    StartWithFile();
    app->SetCurrentFile(file);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
    clock.Advance(TControllerCaseData::kTimerMs);
    TCaseData* overview = Frame<TCaseData>(TViewEnum::CaseData);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->lblNotes->GetText(), QStringLiteral("Notes Summary (0)"));

    // What is shown over the form: the first control of the type, or of the name.
    const auto shown = [this](const std::function<bool(ui::Control*)>& match) -> ui::Control* {
        std::vector<ui::Control*> pending{form.get()};
        while (!pending.empty()) {
            ui::Control* c = pending.back();
            pending.pop_back();
            if (c->ParentedVisible() && match(c)) return c;
            pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
        }
        return nullptr;
    };
    const auto named = [&](const char* name) {
        return shown([name](ui::Control* c) { return c->Name() == QLatin1String(name); });
    };
    Tap(overview->SideBarCaseData1->btnNotesAndMeasures);
    auto* notes = static_cast<TSubViewFrmAreaItemNotes*>(
        shown([](ui::Control* c) { return dynamic_cast<TSubViewFrmAreaItemNotes*>(c) != nullptr; }));
    ASSERT_NE(notes, nullptr);
    Tap(notes->btnAddNote);
    ui::Control* memo = named("memoNoteDialog");
    ASSERT_NE(memo, nullptr);
    TypeInto(memo, QStringLiteral("Meter in the basement"));
    Tap(named("btnNoteDialogDone"));
    Drain();
    Tap(notes->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(overview->CaseDataController().tempSubController, nullptr);
    EXPECT_EQ(overview->lblNotes->GetText(), QStringLiteral("Notes Summary (1)")) << "after the pop-up";

    Tap(overview->lblNotes);
    EXPECT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::MeasuresAndNotes);
    EXPECT_EQ(SummaryTexts(), QStringList{QStringLiteral("Meter in the basement")});
    Tap(Summary()->NavigationHeader1->btnLeft);
    EXPECT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_EQ(overview->lblNotes->GetText(), QStringLiteral("Notes Summary (1)")) << "back from the notes summary";
    Screenshot(QStringLiteral("CaseOverviewNotesCount"));

    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(file->ID);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->FileNotes().ValueOrDefault(QString()).contains(QStringLiteral("Meter in the basement")));
}

// A recommendation's note that reads as a note list shows its notes, newest first,
// each under its time and author, and opens read-only: Done keeps it as stored. A
// plain text and a list that does not read are shown and edited as text.
TEST_F(NotesSummaryScreen, ARecommendationsNoteShowsAndKeepsWhatItReadsAs) {
    SetZone("Etc/GMT-2");
    StartWithFile();
    const QString noteList =
        QStringLiteral(R"({"Notes":[{"id":"{0DB76E19-0C5B-4F5E-9D3B-1C1A6A0E3B11}","text":"Lamps counted\nboth floors",)"
                       R"("lastChangedDateTime":"2024-03-05T23:30:00.000Z","userID":"7","userName":"Lake Tester"},)"
                       R"({"id":"{5A0C4E2B-8F61-4C55-A0F4-2B6E9E4A7C02}","text":"Seals checked",)"
                       R"("lastChangedDateTime":"2024-03-06T08:15:00.000Z","userID":"","userName":""}]})");
    const QString cutList = QStringLiteral(R"({"Notes":[{"id":"{0DB76E19-0C5B-4F5E)");
    const QString wrongShape = QStringLiteral(R"({"Notes":5})");
    const struct {
        const char* name;
        QString stored;
        QString shown;  // in the row; the memo shows the same with line feeds
        bool editable;
        QString kept;  // after " ok" typed at the end and Done
    } cases[] = {
        {"plain text", QStringLiteral("Check the seals"), QStringLiteral("Check the seals"), true,
         QStringLiteral("Check the seals ok")},
        {"note list", noteList,
         QStringLiteral("3/6/2024 10:15:00:\r\nSeals checked\r\n3/6/2024 01:30:00 by Lake Tester:\r\nLamps counted\r\nboth floors"),
         false, noteList},
        {"note list cut short", cutList, cutList, true, cutList + QStringLiteral(" ok")},
        {"note list of the wrong shape", wrongShape, wrongShape, true, wrongShape + QStringLiteral(" ok")},
    };
    QStringList notes;
    for (const auto& c : cases) notes << c.stored;
    StoreRecommendedNotes(notes);
    OpenSummary();
    ASSERT_EQ(SummaryRows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(SummaryRows()[i].Text, cases[i].shown);
        EXPECT_EQ(SummaryRows()[i].Det2, QStringLiteral("On recommended item: Recommendation %1").arg(i + 1));
        EXPECT_TRUE(SummaryRows()[i].Button(kSummaryView).Visible);
    }
    Screenshot(QStringLiteral("CaseNotesSummaryRecommendationNotes"));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ViewRow(int(i));
        ui::Memo* memo = TextPopup()->NoteView()->Memo1;
        EXPECT_EQ(memo->GetText(), QString(cases[i].shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(memo->ReadOnly(), !cases[i].editable);
        AppendToMemo(QStringLiteral(" ok"));
        if (!cases[i].editable) Screenshot(QStringLiteral("CaseNotesSummaryNoteListPopup"));
        Tap(TextPopup()->NoteView()->btnDone);
        EXPECT_EQ(TextPopup()->dto->isChanged, cases[i].editable);
        Settle();
        EXPECT_EQ(StoredRecommendedNotes().value(int(i)), cases[i].kept);
    }
    EXPECT_EQ(SummaryRows().size(), std::size(cases));

    // The inspection pop-up still shows every note of the list with its author and time.
    std::unique_ptr<TCasePopup> inspection = OpenInspection(QStringLiteral("T2"), Summary());
    ASSERT_NE(InspectionFrame(), nullptr);
    EXPECT_EQ(InspectionFrame()->memNote->GetText(),
              QStringLiteral("3/6/2024 10:15:00:\nSeals checked\n3/6/2024 01:30:00 by Lake Tester:\nLamps counted\nboth floors"));
    Tap(InspectionFrame()->btnCancel);
    Settle();
}

// The user's story: a note added in the inspection pop-up, the notes summary opened, " ok"
// typed into that note's pop-up and Done, the inspection pop-up opened again: it shows
// the note under its time and author, and the store holds the list as it was.
TEST_F(NotesSummaryScreen, ANoteAddedInTheInspectionPopupStaysANoteListThroughTheSummary) {
    StartWithFile();
    StoreRecommendedNotes({QString()});
    ReenterHome();
    app->SetCurrentFile(file);
    std::unique_ptr<TCasePopup> inspection = OpenInspection(QStringLiteral("T1"), Frame<ui::Control>(TViewEnum::Home));
    ASSERT_NE(InspectionFrame(), nullptr);
    Tap(InspectionFrame()->btnAddNote);
    TypeInto(InspectionFrame()->memNote, QStringLiteral("Lamps counted"));
    Tap(InspectionFrame()->btnAddNote);
    const QString shown = InspectionFrame()->memNote->GetText();
    EXPECT_TRUE(shown.startsWith(rtl::FormatDateTime(QStringLiteral("c"), rtl::Now()) + QStringLiteral(" by ") + UserName() +
                                 QStringLiteral(":\nLamps counted")))
        << shown.toStdString();
    Tap(InspectionFrame()->btnDone);
    Settle();
    inspection.reset();
    const QStringList listed = StoredRecommendedNotes();
    ASSERT_EQ(listed.size(), 1);
    ASSERT_NE(JSONNotes::FromNoteListText(listed[0]), nullptr) << listed[0].toStdString();

    OpenSummary();
    EXPECT_EQ(SummaryTexts(), QStringList{QString(shown).replace(u'\n', QStringLiteral("\r\n"))});
    ViewRow(0);
    EXPECT_TRUE(TextPopup()->NoteView()->Memo1->ReadOnly());
    AppendToMemo(QStringLiteral(" ok"));
    Tap(TextPopup()->NoteView()->btnDone);
    Settle();
    EXPECT_EQ(StoredRecommendedNotes(), listed);

    inspection = OpenInspection(QStringLiteral("T1"), Summary());
    ASSERT_NE(InspectionFrame(), nullptr);
    EXPECT_EQ(InspectionFrame()->memNote->GetText(), shown);
    Tap(InspectionFrame()->btnCancel);
    Settle();
}

// A note of 10 MB (as a server may send one) is listed cut to its first 1,000
// characters and "…"; its pop-up gets it whole, and a change of another note of the
// same document leaves it whole in the store.
TEST_F(NotesSummaryScreen, ANoteOfTenMegabytesIsListedCutAndKeptWhole) {
    StartWithFile();
    QString longNote;
    longNote.reserve(10 * 1024 * 1024);
    for (int i = 0; longNote.size() < 10 * 1024 * 1024; ++i) longNote += QStringLiteral("Line %1 of the survey log. ").arg(i);
    longNote.truncate(10 * 1024 * 1024);
    StoreItemTexts({longNote, QStringLiteral("Door sticks")});
    OpenSummary();
    EXPECT_EQ(SummaryTexts(), QStringList({longNote.left(1000) + QChar(0x2026), QStringLiteral("Door sticks")}));
    EXPECT_EQ(CountText(), QStringLiteral("2 notes"));
    Screenshot(QStringLiteral("CaseNotesSummaryLongNote"));
    // The filter searches the whole text.
    TypeInto(Search(), QStringLiteral("line 300000"));
    EXPECT_EQ(SummaryTexts(), QStringList{longNote.left(1000) + QChar(0x2026)});
    TypeInto(Search(), QString());

    ViewRow(0);
    EXPECT_EQ(TextPopup()->NoteView()->Memo1->GetText(), longNote);
    Tap(TextPopup()->NoteView()->btnDone);
    Settle();
    ViewRow(1);
    TypeInto(TextPopup()->NoteView()->Memo1, QStringLiteral("Door fixed"));
    Tap(TextPopup()->NoteView()->btnDone);
    Settle();
    EXPECT_EQ(SummaryTexts(), QStringList({longNote.left(1000) + QChar(0x2026), QStringLiteral("Door fixed")}));

    TAreaItemNoteHelper reread;
    reread.FromJson(StoredAreaItemNotes());
    QStringList texts;
    for (const TAreaItemTextNote* note : reread.GetTextNotes()) texts << note->text;
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].size(), longNote.size());
    EXPECT_TRUE(texts[0] == longNote);
    EXPECT_EQ(texts[1], QStringLiteral("Door fixed"));
}

TEST_F(NotesSummaryScreen, TheBackButtonGoesBackToTheScreenBefore) {
    StartWithFile();
    OpenSummary();
    Tap(Summary()->NavigationHeader1->btnLeft);
    Settle();
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(Summary()->KOListView1->ItemCount(), 0);
}

}  // namespace
