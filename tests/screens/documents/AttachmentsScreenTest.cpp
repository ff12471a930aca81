// The documents screen: the counts and the empty-list text for no, one and three
// documents and a search typed into the header; the rows of signed image documents
// and unsigned PDFs; Remove answered Yes deletes the page files and the entry, a page
// not on the device (or a name outside the photo folder) removes nothing; the list is
// read again after a pop-up closes; "View" on a PDF opens the registered PDF pop-up
// (nothing without one); the back button and leaving, and the program's end.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/frames/SearchHeader.h"
#include "tests/screens/documents/support/DayDocumentsFixture.h"
#include "tests/screens/documents/support/DocumentsFixture.h"
#include "tests/support/RowProbe.h"
#include "tools/fakeserver/DayFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

using namespace documentstest;
using screentest::ProbeRow;

namespace {

// The picture's pixel on the round background of a row's button, below its glyph.
QRgb ButtonBackgroundPixel(const QImage& picture, listview::TKOCustomListView& list, int row, const QString& button) {
    listview::TKOListViewItem* item = list.Items()[row];
    // An item without objects is treated like one lacking the button: the check fails with the
    // button's name and 0 is returned, so the caller's colour comparison still runs.
    const listview::TKOListItemObject* object = item->HasObjects() ? item->Objects().FindObject(button) : nullptr;
    EXPECT_NE(object, nullptr) << button.toStdString();
    if (!object) return 0;
    const ui::RectF r = object->LocalRect;
    // Centred across and four fifths of the way down. A button from 100 to 140 across and 10 to 50
    // down is sampled at (120, 42) in the list, then moved to window coordinates, so the picture
    // must be one of the whole window.
    const ui::PointF at = list.LocalToAbsolute(ui::PointF((r.left + r.right) / 2, r.top + r.Height() * 0.8f));
    return picture.pixel(int(at.x), int(at.y));
}

// Reads the screen the way a user sees it and the file the way it is stored, so a test can compare
// both after each step. The readers ask Screen() anew each time and keep nothing between calls.
class Attachments : public DocumentsFixture {
protected:
    QString Count() const { return Screen()->TSearchHeader1->lblCount->GetText(); }
    // Gives a null string while the label is hidden, so comparing with QString() checks that no
    // empty-list text is shown, whatever text the hidden label still carries.
    QString Empty() const { return Screen()->lblNoSchedules->Visible() ? Screen()->lblNoSchedules->GetText() : QString(); }
    int Rows() const { return Screen()->KOListView1->Items().Count(); }
    // Waits for the list to settle after typing, so the counts and rows read next belong to the
    // new search.
    void Search(const QString& text) {
        TypeInto(Screen()->TSearchHeader1->edtSearch, text);
        SettleList(Screen()->KOListView1);
    }
    QStringList StoredNames() const {
        QStringList names;
        // Held in a local until the loop ends, because the documents are reached through it as
        // plain pointers.
        const auto stored = StoredDocuments();
        for (const TSignableDocument* d : stored->documents) names << d->name;
        return names;
    }
    // Taps "Remove" on the row and answers the question.
    void Remove(int row, ui::TModalResult answer) {
        // The answer has to be queued before the click, since the click is what brings up the
        // question.
        dialogs.Script({answer});
        ASSERT_TRUE(clickRowButton(Screen()->KOListView1, row, QStringLiteral("ButtonRight")));
        // The list settles, then queued work and a timer step run, so the callers' checks on
        // files, entries and rows see the finished removal or refusal.
        SettleList(Screen()->KOListView1);
        Drain();
        Tick();
    }
};

// Goes through none, one and three documents on one open screen, then through the searches. The
// count has three forms: singular for one, plural otherwise, and "Showing n of m" as soon as the
// search hides something.
TEST_F(Attachments, CountsAndTheEmptyListTextFollowTheDocumentsAndTheSearch) {
    OpenFile({});
    EnterDocuments();
    EXPECT_EQ(Count(), QStringLiteral("0 documents"));
    EXPECT_EQ(Empty(), QStringLiteral("There are no documents in this Project yet.."));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Screen()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Documents"));
    EXPECT_EQ(Screen()->TSearchHeader1->lblAdditionalCount->GetText(), QString());
    Screenshot(QStringLiteral("documents_screen_empty"));

    // The file is changed behind the open screen, so Reload is needed before the count can follow.
    StoreDocuments({{QStringLiteral("Offer 2024"), {QStringLiteral("a.pdf")}, false, false, true}});
    Controller().Reload();
    EXPECT_EQ(Count(), QStringLiteral("1 document"));
    EXPECT_EQ(Empty(), QString());

    StoreDocuments({{QStringLiteral("Offer 2024"), {QStringLiteral("a.pdf")}, false, false, true},
                    {QStringLiteral("Site Photo"), {QStringLiteral("mobile://b.jpg")}},
                    {QStringLiteral("Contract"), {QStringLiteral("c.pdf")}, true, false, true}});
    Controller().Reload();
    EXPECT_EQ(Count(), QStringLiteral("3 documents"));
    struct Case {
        QString search, count, empty;
        QStringList rows;
    };
    // The searches run in order on the same screen, each replacing the one before. "o" occurs in
    // all three names, so nothing is hidden and the plain count returns; "offer 2024" finds "Offer
    // 2024", so case is ignored. The null search at the end shows that the full list comes back
    // after a search without hits.
    const Case cases[] = {
        {QStringLiteral("site"), QStringLiteral("Showing 1 of 3 documents"), QString(), {"Site Photo"}},
        {QStringLiteral("o"), QStringLiteral("3 documents"), QString(), {"Offer 2024", "Site Photo", "Contract"}},
        {QStringLiteral("offer 2024"), QStringLiteral("Showing 1 of 3 documents"), QString(), {"Offer 2024"}},
        {QStringLiteral("invoice"), QStringLiteral("Showing 0 of 3 documents"),
         QStringLiteral("No dcouments match your criteria."), {}},
        {QString(), QStringLiteral("3 documents"), QString(), {"Offer 2024", "Site Photo", "Contract"}},
    };
    for (const Case& c : cases) {
        Search(c.search);
        EXPECT_EQ(Count(), c.count) << c.search.toStdString();
        EXPECT_EQ(Empty(), c.empty) << c.search.toStdString();
        // Compared as a whole list, so the order of the rows is checked along with which ones
        // remain.
        QStringList rows;
        for (const auto& row : screentest::ProbeRows(*Screen()->KOListView1)) rows << row.Text;
        EXPECT_EQ(rows, c.rows) << c.search.toStdString();
    }
}

TEST_F(Attachments, SignedImageDocumentsAreGreyAndUnsignedPdfsWhite) {
    // The third value marks a document as signed and the fifth as a PDF; values left out fall back
    // to their defaults. The image pages are written to disk, while offer.pdf is only a name.
    OpenFile({{QStringLiteral("Signed photos"), {WritePage(QStringLiteral("s.jpg"), 100, 100)}, true},
              {QStringLiteral("Unsigned offer"), {QStringLiteral("offer.pdf")}, false, false, true},
              {QStringLiteral("Unsigned photos"), {WritePage(QStringLiteral("u.jpg"), 100, 100)}, false}});
    EnterDocuments();
    const auto signedRow = ProbeRow(*Screen()->KOListView1, 0);
    EXPECT_EQ(signedRow.Text, QStringLiteral("Signed photos"));
    EXPECT_EQ(signedRow.Det1, QStringLiteral("Is Signed: True"));
    EXPECT_EQ(signedRow.Det2, QStringLiteral("Is PDF: False"));
    // Fatal, because the next lines dereference the background.
    ASSERT_TRUE(signedRow.Background);
    EXPECT_EQ(signedRow.Background->Color, 0xFFEEEEEEu);
    // A signed row keeps its grey when selected, while the unsigned PDF row below turns from white
    // to green.
    EXPECT_EQ(signedRow.Background->SelectedColor, 0xFFEEEEEEu);
    EXPECT_EQ(signedRow.Background->BorderColor, 0xFF777777u);
    EXPECT_EQ(signedRow.Background->BorderSides, ui::Sides(ui::SideBottom));

    // The detail lines shift with the kind of document: an image row shows the signed state first
    // and the PDF state second, a PDF row shows only the PDF state and leaves the second line
    // empty.
    const auto pdfRow = ProbeRow(*Screen()->KOListView1, 1);
    EXPECT_EQ(pdfRow.Det1, QStringLiteral("Is PDF: True"));
    EXPECT_EQ(pdfRow.Det2, QString());
    EXPECT_EQ(pdfRow.Background->Color, 0xFFFFFFFFu);
    EXPECT_EQ(pdfRow.Background->SelectedColor, 0xFF009900u);
    EXPECT_EQ(ProbeRow(*Screen()->KOListView1, 2).Det1, QStringLiteral("Is Signed: False"));

    // The buttons' round backgrounds are light grey, and white on the grey row of a
    // signed document, so they read as buttons on both.
    for (const auto& [row, probe, round] : {std::tuple{0, signedRow, 0xFFFFFFFFu}, std::tuple{1, pdfRow, 0xFFEEEEEEu}}) {
        // ButtonLeft has a foreground glyph but no text and no background glyph, so the pixel
        // check further down covers the other two buttons only.
        for (const auto& [name, text, background, foreground] :
             {std::tuple{"ButtonLeft", "", "", "W"}, std::tuple{"ButtonMiddleRight", "View", "C", "r"},
              std::tuple{"ButtonRight", "Remove", "C", "$"}}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " " << name);
            const auto button = probe.Button(QString::fromLatin1(name));
            EXPECT_TRUE(button.Visible);
            EXPECT_EQ(button.Text, QString::fromLatin1(text));
            EXPECT_EQ(button.BackgroundGlyph, QString::fromLatin1(background));
            EXPECT_EQ(button.ForegroundGlyph, QString::fromLatin1(foreground));
            EXPECT_EQ(button.BackgroundGlyphColor, round);
            EXPECT_EQ(button.ForegroundGlyphColor, 0xFF000000u);
        }
    }
    // The probe reports the colours a row was given; the picture shows what was painted. Both are
    // checked, as a right value could still be drawn wrongly.
    const QImage shown = Screenshot(QStringLiteral("documents_screen_signed_and_unsigned"));
    for (const auto& [row, rowColour, round] : {std::tuple{0, 0xFFEEEEEEu, 0xFFFFFFFFu}, std::tuple{1, 0xFFFFFFFFu, 0xFFEEEEEEu}}) {
        for (const QString& name : {QStringLiteral("ButtonMiddleRight"), QStringLiteral("ButtonRight")}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " " << name.toStdString());
            const QRgb pixel = ButtonBackgroundPixel(shown, *Screen()->KOListView1, row, name);
            EXPECT_TRUE(Near(pixel, QColor::fromRgba(round), 4)) << QColor(pixel).name().toStdString();
            // The two greys are 0xFF and 0xEE, 17 apart in each channel, so with a tolerance of 4
            // a pixel cannot pass for both. This catches a button that blends into its row.
            EXPECT_FALSE(Near(pixel, QColor::fromRgba(rowColour), 4));
        }
    }
}

TEST_F(Attachments, RemoveAnsweredYesDeletesThePageFilesAndTheEntry) {
    const QString p1 = WritePage(QStringLiteral("r1.jpg"), 50, 50);
    const QString p2 = WritePage(QStringLiteral("r2.jpg"), 50, 50);
    const QString keep = WritePage(QStringLiteral("keep.jpg"), 50, 50);
    OpenFile({{QStringLiteral("Keep"), {keep}}, {QStringLiteral("Remove me"), {p1, QStringLiteral("portal://r2.jpg")}}});
    EnterDocuments();

    // Answering No comes first: it must leave the entry and its pages alone, and it keeps row 1 in
    // place for the Yes that follows.
    Remove(1, ui::mrNo);
    EXPECT_EQ(StoredNames(), QStringList({"Keep", "Remove me"}));
    EXPECT_TRUE(QFileInfo::exists(PagePath(QStringLiteral("r1.jpg"))));

    Remove(1, ui::mrYes);
    // The question being the last dialog also shows that no refusal message came after it.
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("Do you want to delete the document?"));
    EXPECT_EQ(dialogs.Records().back().buttons, ui::mbYesNo);
    EXPECT_FALSE(QFileInfo::exists(PagePath(QStringLiteral("r1.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(PagePath(QStringLiteral("r2.jpg"))));
    // The other document's page must survive, so only the pages named by the removed entry are
    // deleted.
    EXPECT_TRUE(QFileInfo::exists(PagePath(QStringLiteral("keep.jpg"))));
    EXPECT_EQ(StoredNames(), QStringList({"Keep"}));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Count(), QStringLiteral("1 document"));
    (void)p2;
}

// One page is on the device and two are not. The removal is all or nothing: the page that could be
// deleted stays as well, and so does the entry.
TEST_F(Attachments, ADocumentWithAPageNotOnTheDeviceIsNotRemoved) {
    const QString here = WritePage(QStringLiteral("here.jpg"), 50, 50);
    OpenFile({{QStringLiteral("Half"), {here, QStringLiteral("portal://away1.jpg"), QStringLiteral("portal://away2.jpg")}}});
    EnterDocuments();
    const int before = int(dialogs.Records().size());
    Remove(0, ui::mrYes);
    QStringList messages;
    // The record at index `before` is the question itself, so the messages start one later. With
    // no earlier dialogs the question is record 0 and the messages are records 1 and 2, one for
    // each missing page.
    for (size_t i = size_t(before) + 1; i < dialogs.Records().size(); ++i) messages << dialogs.Records()[i].text;
    EXPECT_EQ(messages, QStringList(2, QStringLiteral("This document is not currently downloaded to TAVO, it cannot be removed...")));
    EXPECT_TRUE(QFileInfo::exists(PagePath(QStringLiteral("here.jpg"))));
    EXPECT_EQ(StoredNames(), QStringList({"Half"}));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(Attachments, HostilePageNamesAreRefusedAndNothingOutsideTheFolderChanges) {
    // The folder is deleted when this object goes out of scope, so it has to live until the last
    // check on the file in it.
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("x.jpg"));
    {
        // The inner block closes the file, which puts its content on disk before the test goes on.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not yours");
    }
    OpenFile({});
    EnterDocuments();
    const QString relative = QStringLiteral("../") + QDir(GetPhotoFolder()).relativeFilePath(victim);
    for (const QString& name : {QStringLiteral("../x.jpg"), relative, QStringLiteral("portal://../../x"), victim,
                                QStringLiteral("mobile://") + victim}) {
        SCOPED_TRACE(name.toStdString());
        // Each name is tried as an image document and as a PDF, so both kinds have to refuse it.
        StoreDocuments({{QStringLiteral("Hostile"), {name}, false, true, false},
                        {QStringLiteral("Hostile PDF"), {name}, false, false, true}});
        Controller().Reload();
        // The fixed row numbers hold only because a refused removal keeps its entry. Were row 0
        // removed, the PDF would move up and the click on row 1 would find no row.
        for (int row : {0, 1}) {
            Remove(row, ui::mrYes);
            EXPECT_EQ(dialogs.Records().back().text,
                      QStringLiteral("This document is not currently downloaded to TAVO, it cannot be removed..."));
        }
        EXPECT_TRUE(QFileInfo::exists(victim));
        EXPECT_EQ(StoredNames(), QStringList({"Hostile", "Hostile PDF"}));
    }
}

TEST_F(Attachments, TheListIsReadAgainAfterAPopupCloses) {
    OpenFile({{QStringLiteral("Photos"), {WritePage(QStringLiteral("p.jpg"), 200, 100)}}});
    EnterDocuments();
    ASSERT_TRUE(clickRowButton(Screen()->KOListView1, 0, QStringLiteral("ButtonMiddleRight")));
    SettleList(Screen()->KOListView1);
    // The controller holds the open pop-up here, so a value means open and null means closed and
    // released.
    ASSERT_TRUE(Controller().tempSubController);
    // Meanwhile the report page adds a document to the file.
    StoreDocuments({{QStringLiteral("Photos"), {QStringLiteral("mobile://p.jpg")}},
                    {QStringLiteral("From the report"), {QStringLiteral("r.pdf")}, true, false, true}});
    TapAt(QPointF(5, 5));  // the overlay: Cancel
    // Closing alone does not read the list again: the old single row is still there until the next
    // tick, which releases the pop-up and brings in the second document.
    EXPECT_EQ(Rows(), 1);
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Count(), QStringLiteral("2 documents"));
}

// Stands in for a PDF pop-up: it notes which document it was asked to show and closes at once. The
// list it writes to belongs to the test and must outlive it.
class FakePdfPopup : public TCasePopup {
public:
    explicit FakePdfPopup(QStringList& opened) : opened(opened) {}
    void Present(ui::Control*) override {
        // A request for a new document would be noted as "Offer new", so the plain "Offer"
        // expected below also shows that an existing one was asked for.
        opened << request.documentName + (request.isNewDocument ? QStringLiteral(" new") : QString());
        // The close is reported from inside Present, so the screen has to cope with a pop-up that
        // ends before the call that opened it returns.
        if (OnClose) OnClose(this);
    }
    QStringList& opened;
};

TEST_F(Attachments, ViewOnAPdfOpensThePdfPopupWhenOneIsRegistered) {
    OpenFile({{QStringLiteral("Offer"), {QStringLiteral("o.pdf")}, false, false, true}});
    EnterDocuments();
    ASSERT_TRUE(clickRowButton(Screen()->KOListView1, 0, QStringLiteral("ButtonMiddleRight")));
    SettleList(Screen()->KOListView1);
    // The documents screens' own PDF pop-up: the file is not on the device.
    auto* shown = dynamic_cast<TPdfDocumentCasePopup*>(Controller().tempSubController.get());
    // Fatal, because the pop-up is dereferenced below; the size check that follows guards the
    // access to record 0 in the same way.
    ASSERT_TRUE(shown && shown->Popup());
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text, QStringLiteral("Document not found in file: Offer\r\n") +
                                             TSubControllerPDF::kFetchDocumentsFirst);
    Tap(shown->Popup()->PdfView()->btnDone);
    // The pop-up is released on a later tick and not during the tap, so the null check has to wait
    // for it.
    Tick();
    Drain();
    EXPECT_FALSE(Controller().tempSubController);

    QStringList opened;
    // A new registration for the same kind takes over from the earlier one, so the same button on
    // the same row now reaches the fake.
    RegisterCasePopup(TCasePopupKind::PDFDocument, [&opened] { return std::make_unique<FakePdfPopup>(opened); });
    ASSERT_TRUE(clickRowButton(Screen()->KOListView1, 0, QStringLiteral("ButtonMiddleRight")));
    SettleList(Screen()->KOListView1);
    EXPECT_EQ(opened, QStringList({"Offer"}));
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
}

// Leaving the screen writes the list back to the file, so this guards against that write dropping
// or changing the entry.
TEST_F(Attachments, TheBackButtonGoesBackAndLeavingKeepsTheDocuments) {
    OpenFile({{QStringLiteral("Offer"), {QStringLiteral("o.pdf")}, false, false, true}});
    EnterDocuments();
    Tap(Screen()->NavigationHeader1->btnLeft);
    Settle();
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(documentlist::Read(file)->documents.Count(), 1);
    EXPECT_EQ(StoredNames(), QStringList({"Offer"}));
}

// The program ends (its window closed) with the documents screen in front: the list is
// stored as leaving the screen writes it, in the program's own form (the file held it
// spaced, as another writer may), and saved. Read through a second store manager after
// the next start.
TEST_F(Attachments, AtTheProgramsEndTheListIsStoredAsLeavingWritesIt) {
    OpenFile({{QStringLiteral("Offer"), {QStringLiteral("o.pdf")}, false, false, true},
              {QStringLiteral("Signed"), {QStringLiteral("s.jpg")}, true}});
    // Copied by value, so the file can be found again after the restart without touching the
    // pointer from the first run.
    const rtl::TGUID fileID = file->ID;
    QString spaced = file->SignableDocuments().ValueOrDefault();
    // Adds a space after the commas between members: {"a":1,"b":2} becomes {"a":1, "b":2}. The
    // content stays the same and only the text differs.
    spaced.replace(QStringLiteral(",\""), QStringLiteral(", \""));
    const std::unique_ptr<TSignableDocuments> read = json::JsonToObject<TSignableDocuments>(QStringView(spaced));
    ASSERT_TRUE(read);
    // The expected text is made by reading the spaced form and writing it again, which is what the
    // program does with the list.
    const QString written = json::ObjectToJsonString(read.get());
    // Without this difference the last comparison would pass even if nothing had been written at
    // the end.
    ASSERT_NE(written, spaced);
    file->SetSignableDocuments(spaced);
    // Saved in its spaced form before the screen is entered, so a changed text after the restart
    // can only come from the later write.
    app->SaveAnchor();
    EnterDocuments();
    ASSERT_EQ(Rows(), 2);
    host->Widget()->close();
    EXPECT_TRUE(Settle());
    // The documents screen is still in front, so the write was not caused by moving to another
    // screen.
    EXPECT_EQ(Current(), TViewEnum::Attachments);
    Restart();
    Start();
    // This manager has a connection of its own to the same database file, so the value comes from
    // the disk and not from objects the program already holds.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(fileID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->SignableDocuments().ValueOrDefault(), written);
}

// A row opened in one file's list leaves nothing behind in another file's: each list
// shows its own file's documents as they are stored. On the fake server's day the
// bakery's agreement is unsigned (a white row) and Lakeview's signed (a grey row,
// whose buttons keep white round backgrounds), its installation photos unsigned;
// each file's agreement is opened and closed before the next file's list is entered.
class AttachmentsOnTheDay : public DayDocumentsFixture {};

TEST_F(AttachmentsOnTheDay, ARowOpenedInOneFilesListLeavesNothingInAnothersList) {
    // A failed ASSERT inside a helper ends only that helper; the wrapper makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    const QString bakery = fakeserver::DayFixture::SiteAssessmentID();
    const QString lakeview = fakeserver::DayFixture::InspectionID();
    struct Expected {
        QString name;
        ui::TAlphaColor row, round;
    };
    // These two serve as colour pairs only, so their names stay empty. The pairs mirror each
    // other: a white row has light grey buttons and a grey row has white ones.
    const Expected white{QString(), 0xFFFFFFFF, 0xFFEEEEEE};
    const Expected grey{QString(), 0xFFEEEEEE, 0xFFFFFFFF};
    // The bakery is visited both before and after Lakeview, so colours carried over would show in
    // either direction: white into the grey row, or grey back into the white one.
    const struct Visit {
        const char* shot;
        QString file;
        std::vector<Expected> rows;
    } visits[] = {
        {"documents_day_bakery", bakery, {{"Service Agreement", white.row, white.round}, {"Site Sketch", white.row, white.round}}},
        {"documents_day_lakeview_after_bakery", lakeview,
         {{"Service Agreement", grey.row, grey.round}, {"Installation Photos", white.row, white.round}}},
        {"documents_day_bakery_after_lakeview", bakery,
         {{"Service Agreement", white.row, white.round}, {"Site Sketch", white.row, white.round}}},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.shot);
        ASSERT_NO_FATAL_FAILURE(OpenDocuments(visit.file));
        listview::TKOListView& list = *Screen()->KOListView1;
        const QImage shown = Screenshot(QString::fromLatin1(visit.shot));
        // Fatal, because the loop below probes a row for each expected entry.
        ASSERT_EQ(list.Items().Count(), int(visit.rows.size()));
        for (int row = 0; row < int(visit.rows.size()); ++row) {
            const Expected& expected = visit.rows[size_t(row)];
            SCOPED_TRACE(expected.name.toStdString());
            const auto probe = ProbeRow(list, row);
            EXPECT_EQ(probe.Text, expected.name);
            // Checked in the probe first and in the picture after, so a failure tells a wrong
            // value apart from a row painted with an old one.
            EXPECT_EQ(probe.BackgroundColor(), expected.row);
            EXPECT_EQ(probe.Button(QStringLiteral("ButtonMiddleRight")).BackgroundGlyphColor, expected.round);
            const QRgb pixel = ButtonBackgroundPixel(shown, list, row, QStringLiteral("ButtonMiddleRight"));
            EXPECT_TRUE(Near(pixel, QColor::fromRgba(expected.round), 4)) << QColor(pixel).name().toStdString();
            // Left of the texts: the row's own colour.
            const ui::PointF inRow = list.LocalToAbsolute(ui::PointF(list.Width() / 2, list.GetItemRect(row).top + 8));
            EXPECT_TRUE(Near(shown.pixel(int(inRow.x), int(inRow.y)), QColor::fromRgba(expected.row), 4));
        }
        // The agreement opened and closed.
        ASSERT_TRUE(clickRowButton(&list, 0, QStringLiteral("ButtonMiddleRight")));
        ASSERT_TRUE(SettleList(&list));
        auto* agreement = dynamic_cast<TPdfDocumentCasePopup*>(Controller().tempSubController.get());
        // Each pointer is tested before the next is reached through it. Pdf() must be set as well,
        // so the agreement has really been loaded before it is closed.
        ASSERT_TRUE(agreement && agreement->Popup() && agreement->Popup()->Pdf());
        Tap(agreement->Popup()->PdfView()->btnCancel);
        ASSERT_TRUE(Settle());
        // The pop-up has to be gone before the screen is left, so the next visit starts from a
        // closed one.
        ASSERT_FALSE(Controller().tempSubController);
        // Each visit ends on the project list, so the next file's documents are entered afresh.
        ASSERT_NO_FATAL_FAILURE(LeaveToTheProjectList());
    }
}

}  // namespace
