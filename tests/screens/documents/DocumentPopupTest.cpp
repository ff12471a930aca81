// The image document pop-up over the documents screen: a new document whose name is
// taken is added as the next numbered copy; an existing unsigned document offers
// Cancel and Done, and Done replaces its entry; paging writes a page only after
// drawing on it and then makes the document signed; pan mode for a page larger than
// the box; a signed document is read-only; a missing page shows the red placeholder
// without the pen and is never written; pages held as Base64 stay Base64; page names
// outside the photo folder are refused.

#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentPages.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RowProbe.h"
#include "tools/fakeserver/DayFixture.h"
#include "tests/screens/documents/support/DayDocumentsFixture.h"
#include "tests/screens/documents/support/DocumentsFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace documentstest;
using TTool = TImagePaintBox::TFunctionDraw;

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage FileImage(const QString& path) {
    QImage image;
    image.load(path);
    return image;
}

// Two routes lead to the pop-up. View goes through the list, and the pop-up then belongs to
// Controller().tempSubController and is freed on a tick after it closes. PresentNew makes one that
// the fixture owns and whose closing adds to closed. Stored reads the documents from the file, so
// the checks see what was saved and not what the pop-up holds.
class DocumentPopup : public DocumentsFixture {
protected:
    // Opens the row's document with "View" on the documents screen.
    TSubControllerDocument* View(int row) {
        EXPECT_TRUE(clickRowButton(Screen()->KOListView1, row, QStringLiteral("ButtonMiddleRight")));
        SettleList(Screen()->KOListView1);
        return dynamic_cast<TSubControllerDocument*>(Controller().tempSubController.get());
    }
    // Presents a new document over the documents screen, as the report page's documents
    // arrive.
    TSubControllerDocument* PresentNew(TSignableDocument& document) {
        newPopup = std::make_unique<TSubControllerDocument>();
        // The dto keeps the address of the caller's document, so that object has to live as long
        // as the pop-up is in use. The dto is complete before Present shows the pop-up.
        newPopup->dto->document = &document;
        newPopup->dto->isNewDocument = true;
        newPopup->dto->isUnique = false;
        newPopup->SetOnClose([this](rtl::TObject*) { ++closed; });
        newPopup->Present(Screen());
        return newPopup.get();
    }
    static bool Shown(ui::Control* control) { return control->Visible(); }
    // Names and signed marks of the stored documents.
    QStringList Stored() const {
        QStringList out;
        const auto stored = StoredDocuments();
        for (const TSignableDocument* d : stored->documents)
            out << d->name + (d->isSigned ? QStringLiteral(" (signed)") : QString());
        return out;
    }
    void TearDown() override {
        // The pop-up stands over the documents screen, so it goes before the base class takes its
        // parts down. As a member it would otherwise live until the fixture's destructor.
        newPopup.reset();
        DocumentsFixture::TearDown();
    }

    std::unique_ptr<TSubControllerDocument> newPopup;
    int closed = 0;
};

// Site Photo and Site Photo {1) are stored, so the next free copy is {2), with the brace and the
// parenthesis just as the code writes them. Copy adds a third entry and leaves the two present
// ones unsigned.
TEST_F(DocumentPopup, ANewDocumentWhoseNameIsTakenIsAddedAsTheNextCopy) {
    const QString a = WritePage(QStringLiteral("a.jpg"), 300, 200);
    OpenFile({{QStringLiteral("Site Photo"), {a}}, {QStringLiteral("Site Photo {1)"), {a}}});
    EnterDocuments();

    TSignableDocument document;
    document.name = QStringLiteral("Site Photo");
    document.pages.Add(WritePage(QStringLiteral("new.jpg"), 300, 200));
    document.isStoredAsPhotos = true;
    TSubControllerDocument* popup = PresentNew(document);
    TSubViewFrmDocument& frame = *popup->DocumentView();
    EXPECT_FALSE(popup->dto->isUnique);
    EXPECT_TRUE(Shown(frame.lblDocumentExists));
    EXPECT_EQ(frame.btnDone->GetText(), QStringLiteral("Copy"));
    EXPECT_EQ(frame.btnOverwrite->GetText(), QStringLiteral("Overwrite"));
    EXPECT_EQ(popup->CopyName(), QStringLiteral("Site Photo {2)"));

    Drag(frame.ImagePaintBox1, {{40, 40}, {200, 120}});
    Screenshot(QStringLiteral("documents_image_popup_with_strokes"));
    Tap(frame.btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Stored(), QStringList({"Site Photo", "Site Photo {1)", "Site Photo {2) (signed)"}));
    // The stroke runs from (40, 40) to (200, 120), so its middle is (120, 80), well inside the
    // square searched. The page fits the box and is shown at its own size, so positions in the box
    // and in the file agree.
    EXPECT_TRUE(HasDark(FileImage(PagePath(QStringLiteral("new.jpg"))), QRect(110, 70, 20, 20)));
}

// Two entries share the name, with a different one between them. Both are replaced where they
// stand, so the order of the list stays and Other remains unsigned.
TEST_F(DocumentPopup, OverwriteReplacesEveryEntryOfTheName) {
    const QString a = WritePage(QStringLiteral("a.jpg"), 300, 200);
    OpenFile({{QStringLiteral("Offer"), {a}}, {QStringLiteral("Other"), {a}}, {QStringLiteral("Offer"), {a}}});
    EnterDocuments();
    TSignableDocument document;
    document.name = QStringLiteral("Offer");
    document.pages.Add(WritePage(QStringLiteral("b.jpg"), 300, 200));
    document.isStoredAsPhotos = true;
    TSubControllerDocument* popup = PresentNew(document);
    Drag(popup->DocumentView()->ImagePaintBox1, {{40, 40}, {100, 100}});
    Tap(popup->DocumentView()->btnOverwrite);
    EXPECT_EQ(Stored(), QStringList({"Offer (signed)", "Other", "Offer (signed)"}));
    const auto stored = StoredDocuments();
    for (const TSignableDocument* d : stored->documents) {
        if (d->name == QStringLiteral("Offer")) {
            // The signed mark alone could come from a change to the old entries. The page name
            // shows that the new document took their place, as they held a.jpg.
            EXPECT_EQ(d->pages[0], QStringLiteral("mobile://b.jpg"));
        }
    }
}

// For a document already in the list the overwrite button carries the text Done and btnDone is
// hidden, so in the tests that open a document with View a tap on btnOverwrite means Done.
TEST_F(DocumentPopup, AnExistingUnsignedDocumentOffersCancelAndDoneAndDoneReplacesIt) {
    OpenFile({{QStringLiteral("Contract"), {WritePage(QStringLiteral("c1.jpg"), 300, 200)}}});
    EnterDocuments();
    TSubControllerDocument* popup = View(0);
    ASSERT_TRUE(popup);
    TSubViewFrmDocument& frame = *popup->DocumentView();
    EXPECT_TRUE(popup->dto->isUnique);
    EXPECT_TRUE(Shown(frame.btnCancel));
    EXPECT_TRUE(Shown(frame.btnOverwrite));
    EXPECT_EQ(frame.btnOverwrite->GetText(), QStringLiteral("Done"));
    EXPECT_FALSE(Shown(frame.btnDone));
    EXPECT_FALSE(Shown(frame.lblDocumentExists));
    EXPECT_EQ(frame.lblTitle->GetText(), QStringLiteral("Contract"));

    Drag(frame.ImagePaintBox1, {{20, 100}, {280, 100}});
    Tap(frame.btnOverwrite);
    Tick();
    EXPECT_EQ(Stored(), QStringList({"Contract (signed)"}));
    EXPECT_TRUE(HasDark(FileImage(PagePath(QStringLiteral("c1.jpg"))), QRect(140, 95, 10, 10)));
    EXPECT_FALSE(Controller().tempSubController);
    // The list was read again: the row is grey now.
    EXPECT_EQ(screentest::ProbeRow(*Screen()->KOListView1, 0).Det1, QStringLiteral("Is Signed: True"));
}

TEST_F(DocumentPopup, PagingWritesAPageOnlyAfterDrawingOnIt) {
    const QString p1 = WritePage(QStringLiteral("p1.jpg"), 300, 200);
    const QString p2 = WritePage(QStringLiteral("p2.jpg"), 300, 200);
    OpenFile({{QStringLiteral("Two pages"), {p1, p2}}});
    EnterDocuments();
    TSubControllerDocument* popup = View(0);
    ASSERT_TRUE(popup);
    TSubViewFrmDocument& frame = *popup->DocumentView();
    EXPECT_EQ(frame.lblPageNumber->GetText(), QStringLiteral("page 1 of 2"));
    // Raw bytes are compared and not pictures, since saving a JPEG again without a stroke could
    // change the file while it looks the same.
    const QByteArray before1 = FileBytes(PagePath(QStringLiteral("p1.jpg")));
    const QByteArray before2 = FileBytes(PagePath(QStringLiteral("p2.jpg")));

    // Paging without drawing writes nothing, in either direction and at the ends.
    for (TKelvaneButton* button : {frame.btnNext, frame.btnNext, frame.btnPrevious, frame.btnPrevious, frame.btnLast, frame.Z})
        Tap(button);
    // Back on page 1. The first four taps give pages 2, 2, 1 and 1, so the second and the fourth
    // press against an end, which must neither move nor write.
    EXPECT_EQ(frame.lblPageNumber->GetText(), QStringLiteral("page 1 of 2"));
    EXPECT_EQ(FileBytes(PagePath(QStringLiteral("p1.jpg"))), before1);
    EXPECT_EQ(FileBytes(PagePath(QStringLiteral("p2.jpg"))), before2);
    EXPECT_FALSE(popup->dto->document->isSigned);

    Drag(frame.ImagePaintBox1, {{20, 20}, {120, 120}});
    Tap(frame.btnNext);
    EXPECT_EQ(frame.lblPageNumber->GetText(), QStringLiteral("page 2 of 2"));
    EXPECT_NE(FileBytes(PagePath(QStringLiteral("p1.jpg"))), before1);
    // The middle of the stroke from (20, 20) to (120, 120) is (70, 70), inside this square.
    EXPECT_TRUE(HasDark(FileImage(PagePath(QStringLiteral("p1.jpg"))), QRect(65, 65, 10, 10)));
    EXPECT_EQ(FileBytes(PagePath(QStringLiteral("p2.jpg"))), before2);
    EXPECT_TRUE(popup->dto->document->isSigned);
    // Page 2 has to start with a clear flag. One left over from page 1 would have page 2 written
    // without a stroke on it.
    EXPECT_FALSE(frame.ImagePaintBox1->IsModified());

    // Cancel leaves the list as it was; the page written stays written.
    Tap(frame.btnCancel);
    Tick();
    // The document in the pop-up was marked signed when page 1 was written, but Cancel does not
    // store that mark, so the entry still reads unsigned.
    EXPECT_EQ(Stored(), QStringList({"Two pages"}));
}

// One side longer than the box is enough for pan mode, as the wide and the tall page show. A
// signed page loses the pen and the saving button at either size, but a large one keeps the move
// tool so that its hidden parts can be reached.
TEST_F(DocumentPopup, APageLargerThanTheBoxOpensInPanModeWithTheMoveTile) {
    struct Case {
        const char* what;
        int width, height;
        bool isSigned;
        TTool tool;
        bool move, pen, save;
    };
    const Case cases[] = {
        {"a small page", 300, 200, false, TTool::fdPen, false, true, true},
        {"a wide page", 2000, 200, false, TTool::fdMove, true, true, true},
        {"a tall page", 300, 2732, false, TTool::fdMove, true, true, true},
        {"a signed small page", 300, 200, true, TTool::fdNone, false, false, false},
        {"a signed large page", 2048, 2732, true, TTool::fdMove, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!file) {
            OpenFile({});
            EnterDocuments();
        }
        StoreDocuments({{QStringLiteral("Page"), {WritePage(QStringLiteral("page.jpg"), c.width, c.height)}, c.isSigned}});
        Controller().Reload();
        TSubControllerDocument* popup = View(0);
        ASSERT_TRUE(popup);
        TSubViewFrmDocument& frame = *popup->DocumentView();
        EXPECT_EQ(frame.ImagePaintBox1->FuncDraw(), c.tool);
        EXPECT_EQ(popup->IsBigImage(), c.move);
        EXPECT_EQ(Shown(frame.pMove), c.move);
        EXPECT_EQ(Shown(frame.pPen), c.pen);
        EXPECT_EQ(Shown(frame.btnOverwrite) || Shown(frame.btnDone), c.save);
        EXPECT_TRUE(Shown(frame.btnCancel));
        if (c.pen && c.move) {
            // The highlighted tile is the mode's; the pen tile switches to drawing.
            EXPECT_EQ(frame.pMove->Stroke().thickness, 3);
            Tap(frame.pPen);
            EXPECT_EQ(frame.ImagePaintBox1->FuncDraw(), TTool::fdPen);
            EXPECT_EQ(frame.pPen->Stroke().thickness, 3);
            EXPECT_EQ(frame.pMove->Stroke().thickness, 1);
        }
        // The overlay closes it without writing.
        TapAt(QPointF(5, 5));
        Tick();
        // View reads tempSubController in the next round, so the pop-up of this round has to be
        // gone by then.
        EXPECT_FALSE(Controller().tempSubController);
    }
}

// The first page has no file behind its name and the second has one, so the pen has to follow the
// page shown and not the document as a whole.
TEST_F(DocumentPopup, AMissingPageShowsThePlaceholderWithoutThePenAndIsNeverWritten) {
    const QString present = WritePage(QStringLiteral("here.jpg"), 300, 200);
    OpenFile({{QStringLiteral("Partly here"), {QStringLiteral("portal://gone.jpg"), present}}});
    EnterDocuments();
    TSubControllerDocument* popup = View(0);
    ASSERT_TRUE(popup);
    TSubViewFrmDocument& frame = *popup->DocumentView();
    EXPECT_TRUE(popup->IsPageMissing());
    EXPECT_FALSE(Shown(frame.pPen));
    EXPECT_EQ(frame.ImagePaintBox1->FuncDraw(), TTool::fdNone);

    // The placeholder: 200 by 50, red, the text in white across the middle.
    const QImage& shown = frame.ImagePaintBox1->DrawingBitmap().Image();
    ASSERT_EQ(shown.size(), QSize(documentpages::kPlaceholderWidth, documentpages::kPlaceholderHeight));
    EXPECT_TRUE(Near(shown.pixel(3, 3), QColor(0xCC, 0, 0), 2));
    EXPECT_TRUE(Near(shown.pixel(196, 46), QColor(0xCC, 0, 0), 2));
    // The red ground has no green in it, so the green channel alone tells the white text apart.
    // Rows 15 to 34 across 200 columns are 4,000 pixels, of which more than 40 must be light; row
    // 2, above the text, may have none.
    int light = 0;
    for (int x = 0; x < shown.width(); ++x)
        for (int y = 15; y < 35; ++y) light += qGreen(shown.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_GT(light, 40);
    int lightOutside = 0;
    for (int x = 0; x < shown.width(); ++x) lightOutside += qGreen(shown.pixel(x, 2)) > 160 ? 1 : 0;
    EXPECT_EQ(lightOutside, 0);

    // Drawing does nothing; the present page gets the pen back.
    Drag(frame.ImagePaintBox1, {{20, 20}, {150, 40}});
    // A clear flag is what keeps the page change below from saving the placeholder as if it were
    // the page.
    EXPECT_FALSE(frame.ImagePaintBox1->IsModified());
    Tap(frame.btnNext);
    EXPECT_FALSE(popup->IsPageMissing());
    EXPECT_TRUE(Shown(frame.pPen));
    EXPECT_EQ(frame.ImagePaintBox1->FuncDraw(), TTool::fdPen);
    Tap(frame.Z);
    EXPECT_FALSE(Shown(frame.pPen));
    Tap(frame.btnOverwrite);  // "Done"
    Tick();
    // Two page changes and Done have passed by now. Had one of them saved the picture shown, this
    // file would exist.
    EXPECT_FALSE(QFileInfo::exists(PagePath(QStringLiteral("gone.jpg"))));
    EXPECT_EQ(Stored(), QStringList({"Partly here"}));
}

// The page entry is the JPEG itself as text and not a file name. The stroke makes Done encode the
// drawn picture again, and the entry has to hold it in the same form, with isStoredAsPhotos still
// false.
TEST_F(DocumentPopup, PagesHeldAsBase64LoadAndAreWrittenBackAsBase64) {
    OpenFile({{QStringLiteral("Inline"), {rtl::EncodeBase64(Jpeg(320, 240, Qt::yellow))}, false, false}});
    EnterDocuments();
    TSubControllerDocument* popup = View(0);
    ASSERT_TRUE(popup);
    TSubViewFrmDocument& frame = *popup->DocumentView();
    EXPECT_FALSE(popup->IsPageMissing());
    EXPECT_TRUE(Near(frame.ImagePaintBox1->DrawingBitmap().Image().pixel(10, 10), Qt::yellow, 12));
    Drag(frame.ImagePaintBox1, {{20, 120}, {300, 120}});
    Tap(frame.btnOverwrite);
    Tick();
    const auto stored = StoredDocuments();
    ASSERT_EQ(stored->documents.Count(), 1);
    const TSignableDocument& document = *stored->documents[0];
    EXPECT_TRUE(document.isSigned);
    EXPECT_FALSE(document.isStoredAsPhotos);
    ASSERT_EQ(document.pages.Count(), 1);
    QImage page;
    ASSERT_TRUE(page.loadFromData(rtl::DecodeBase64(document.pages[0]), "JPG"));
    // The page keeps its own 320 by 240 pixels, so it is the drawn page that was encoded and not a
    // view in the size of the box.
    EXPECT_EQ(page.size(), QSize(320, 240));
    EXPECT_TRUE(HasDark(page, QRect(150, 115, 10, 10)));
    EXPECT_TRUE(Near(page.pixel(10, 10), Qt::yellow, 12));
    // No photo file was made for it.
    EXPECT_EQ(QDir(GetPhotoFolder()).entryList(QDir::Files), QStringList());
}

// The names try three ways out of the photo folder: a relative path with steps upwards, such steps
// behind the portal prefix, and an absolute path. A refused name is handled like a missing page:
// the pop-up opens without the pen, and Done leaves the file outside as it was.
TEST_F(DocumentPopup, PageNamesOutsideThePhotoFolderAreRefused) {
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("x.jpg"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A loadable picture stands at the absolute path, so for that name the page can be missing
        // just because it was refused.
        f.write(Jpeg(300, 200));
    }
    const QByteArray original = FileBytes(victim);
    const QString relative = QStringLiteral("../") + QDir(GetPhotoFolder()).relativeFilePath(victim);
    for (const QString& name : {relative, QStringLiteral("portal://../../x.jpg"), victim}) {
        SCOPED_TRACE(name.toStdString());
        // A new capture in each round, so the refusal found in it belongs to this name.
        testsupport::LogCapture log;
        if (!file) {
            OpenFile({});
            EnterDocuments();
        }
        StoreDocuments({{QStringLiteral("Hostile"), {name}}});
        Controller().Reload();
        TSubControllerDocument* popup = View(0);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->IsPageMissing());
        EXPECT_FALSE(Shown(popup->DocumentView()->pPen));
        EXPECT_FALSE(log.LinesWith(QStringLiteral("Unsafe file name refused")).isEmpty());
        Tap(popup->DocumentView()->btnOverwrite);
        Tick();
        EXPECT_EQ(FileBytes(victim), original);
    }
}

// Lakeview freshly synchronised, reached from the project list: its installation
// photos signed with the pen, then Cancel stamps nothing; the same with Done stamps the
// file once, at the Done (its modification date and its current stage's history), and
// the upload carries that stamp.
class DocumentOnTheDay : public DayDocumentsFixture {};

// done tells the lambda which ending is being tried, and the button it returns is the one for that
// ending. The stroke is drawn in both cases, so Cancel too has a change to discard.
TEST_F(DocumentOnTheDay, DoneStampsTheFileOnceAndCancelNothing) {
    // A failed ASSERT inside a helper leaves just that helper; the macro around the call ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    ExpectDoneStampsOnceAndCancelNothing(fakeserver::DayFixture::InspectionID(), [&](bool done) -> ui::Control* {
        EXPECT_EQ(screentest::ProbeRow(*Screen()->KOListView1, 1).Text, QStringLiteral("Installation Photos"));
        EXPECT_TRUE(clickRowButton(Screen()->KOListView1, 1, QStringLiteral("ButtonMiddleRight")));
        EXPECT_TRUE(SettleList(Screen()->KOListView1));
        auto* photos = dynamic_cast<TSubControllerDocument*>(Controller().tempSubController.get());
        if (!photos) return nullptr;
        TSubViewFrmDocument& frame = *photos->DocumentView();
        EXPECT_EQ(frame.ImagePaintBox1->FuncDraw(), TTool::fdPen);
        Drag(frame.ImagePaintBox1, {{40, 40}, {200, 120}});
        EXPECT_TRUE(frame.ImagePaintBox1->IsModified());
        // The document is in the file: its Done is the overwrite button.
        return done ? frame.btnOverwrite : frame.btnCancel;
    });
}

// This route asks for the document by name instead of by list row. The caller owns the pop-up, so
// reset frees it and no tick is needed.
TEST_F(DocumentPopup, TheOverviewOpensAStepsDocumentByItsName) {
    OpenFile({{QStringLiteral("Work order"), {WritePage(QStringLiteral("w.jpg"), 300, 200)}}});
    EnterDocuments();
    int closes = 0;
    const auto open = [&](const QString& name) {
        std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::ImageDocument);
        EXPECT_TRUE(popup);
        popup->request.kind = TCasePopupKind::ImageDocument;
        popup->request.file = file;
        popup->request.documentName = name;
        // Set before Present, because a name that is not found closes the pop-up during that call;
        // the count is checked right after it.
        popup->OnClose = [&closes](rtl::TObject*) { ++closes; };
        popup->Present(Screen());
        return popup;
    };
    // A name the file does not hold closes at once.
    auto missing = open(QStringLiteral("No such document"));
    EXPECT_EQ(closes, 1);
    missing.reset();

    auto popup = open(QStringLiteral("Work order"));
    // Still 1, because a document that is found stays open. The tap on the overlay then brings the
    // count to 2.
    EXPECT_EQ(closes, 1);
    TapAt(QPointF(5, 5));                    // the overlay cancels
    EXPECT_EQ(closes, 2);
    popup.reset();
    EXPECT_EQ(Stored(), QStringList({"Work order"}));
}

}  // namespace
