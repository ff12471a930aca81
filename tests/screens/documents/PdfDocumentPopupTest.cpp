// The PDF document pop-up opened from the documents screen's "View" and driven through
// the window: fields numbered across pages with their descriptions written back; text
// fields filled through the memo with their line limits, check-mark fields with a
// cross, both ignoring further taps; zoom and paging; Done writes the fills (checked with
// qpdf and pdftoppm) and the file's list, Cancel writes nothing, a failing save keeps
// the list; share through the fake sheet; the e-mail panel's body and its send against
// the fake server; the date fill through the controller.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/PDFAnnotations.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/device/ShareSheet.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "sync/EmailModel.h"
#include "tests/platform/pdf/support/PdfFixtures.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/documents/support/DayDocumentsFixture.h"
#include "tests/screens/documents/support/DocumentsFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RowProbe.h"
#include "tools/fakeserver/DayFixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

using namespace documentstest;

namespace {

const QString kContract = QStringLiteral("Contract");
const QString kContractFile = QStringLiteral("contract.pdf");

// A square on page 2 at this rectangle.
constexpr pdf::PageRect kSecondSquare{100, 700, 300, 640};

QString LimitedSquareAuthor() {
    return QStringLiteral(R"({"name":"Sign","textFontSize":12,"textMaxLines":2,"textMaxCharactersPerLine":10})");
}

QByteArray Md5(const QString& path) {
    return QCryptographicHash::hash(pdftest::FileBytes(path), QCryptographicHash::Md5).toHex();
}

// The page's content uncompressed (qpdf's QDF form).
QString UncompressedContent(const QString& path) {
    const QString out = path + QStringLiteral(".qdf");
    pdftest::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, out});
    const QString text = QString::fromLatin1(pdftest::FileBytes(out));
    QFile::remove(out);
    return text;
}

class PdfPopup : public DocumentsFixture {
protected:
    // The contract with the fields page (its square limited to two lines of ten
    // characters at 12 points) and a second page with a square and a free text.
    void WriteContract(bool twoPages = true) {
        std::vector<pdftest::FixturePage> pages{pdftest::FieldsPage()};
        pages[0].annotations[1].author = LimitedSquareAuthor();
        if (twoPages) {
            pdftest::FixturePage second;
            second.annotations = {{"FreeText", pdftest::kFreeTextRect, 4, QStringLiteral("x")},
                                  {"Square", kSecondSquare, 4, QStringLiteral(R"({"name":"Second"})")}};
            pages.push_back(second);
        }
        pdftest::WriteFixture(PagePath(kContractFile), pages);
    }

    TSubControllerPDF* OpenContract(bool twoPages = true) {
        WriteContract(twoPages);
        OpenFile({{kContract, {QStringLiteral("mobile://") + kContractFile}, true, false, true}});
        file->ClientInfo()->SetCompany(QStringLiteral("Acme Corp"));
        file->ClientInfo()->SetEmailPrimary(QStringLiteral("client@example.com"));
        app->SaveAnchor();
        EnterDocuments();
        return View();
    }

    TSubControllerPDF* View() {
        EXPECT_TRUE(clickRowButton(Screen()->KOListView1, 0, QStringLiteral("ButtonMiddleRight")));
        SettleList(Screen()->KOListView1);
        auto* shown = dynamic_cast<TPdfDocumentCasePopup*>(Controller().tempSubController.get());
        return shown ? shown->Popup() : nullptr;
    }

    // The square field (two lines of ten characters) filled with `text` through its memo.
    void FillSquare(TSubControllerPDF* popup, const QString& text) {
        TapField(popup, pdftest::kSquareRect);
        ASSERT_TRUE(popup->PdfView()->layTextEditor->Visible());
        TypeInto(popup->PdfView()->memTextEditor, text);
        Tap(popup->PdfView()->btnCommitSignature);
        ASSERT_FALSE(popup->PdfView()->layTextEditor->Visible());
    }

    // Control and the wheel over the page, through the window.
    void CtrlWheel(TSubControllerPDF* popup, int delta) {
        const ui::RectF r = popup->PdfView()->ScrollBox->AbsoluteRect();
        const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QWidget* widget = host->Widget();
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    void Close() {
        Tick();
        EXPECT_FALSE(Controller().tempSubController);
    }

    QString ContractPath() const { return PagePath(kContractFile); }

    TSignableDocument* StoredContract(std::unique_ptr<TSignableDocuments>& holder) {
        holder = StoredDocuments();
        return holder && holder->documents.Count() > 0 ? holder->documents[0] : nullptr;
    }
};

// With a share sheet that keeps what it is given until the test completes it.
class PdfPopupWithSheet : public PdfPopup {
protected:
    PdfPopupWithSheet() { sheet.SetHold(true); }
    device::FakeShareSheet sheet;
    device::ShareSheetScope scope{&sheet};
};

TEST_F(PdfPopup, OpeningNumbersTheFieldsAcrossPagesAndWritesTheirDescriptions) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    testsupport::LogCapture log;
    TSubControllerPDF* popup = OpenContract();
    ASSERT_TRUE(popup);
    Screenshot(QStringLiteral("pdf_popup_opened"));
    TSubViewFrmPDF& frame = *popup->PdfView();
    EXPECT_EQ(frame.lblTitle->GetText(), kContract);
    EXPECT_EQ(frame.lblPageNumber->GetText(), QStringLiteral("1 of 2"));
    EXPECT_TRUE(frame.laySignature->Visible());
    EXPECT_TRUE(frame.btnShare->Visible());
    EXPECT_EQ(frame.lblSignature->GetText(), TSubControllerPDF::kPrompt);
    EXPECT_FALSE(frame.layTextEditor->Visible());
    EXPECT_EQ(popup->textCount, 1);
    EXPECT_EQ(popup->signatureCount, 3);

    struct Expected {
        const char* type;
        const char* name;
        int page;
    };
    // Text (no author), Square (limits), Circle (empty author) on page 1; the free text
    // is no field; the square on page 2 follows page 1's fields.
    const Expected expected[] = {{"text", "0", 0}, {"signature", "Sign", 0}, {"checkmark", "2", 0}, {"signature", "Second", 1}};
    const TSignableDocument& document = *popup->dto->document;
    ASSERT_EQ(document.pdfAnnotationItems.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TJSONPDFAnnotation& item = *document.pdfAnnotationItems[i];
        EXPECT_EQ(item.annotationType, QLatin1String(expected[i].type));
        EXPECT_EQ(item.name, QLatin1String(expected[i].name));
        EXPECT_EQ(item.annotationIndex, i);
        EXPECT_EQ(item.pageIndex, expected[i].page);
    }
    EXPECT_EQ(document.pdfAnnotationItems[0]->linkedImageIndex, -1);
    EXPECT_EQ(log.Lines().filter(QStringLiteral("TSubControllerPDF error: annotation json was missing in authortext, new name is 0")).size(), 1);
    EXPECT_EQ(log.Lines().filter(QStringLiteral("TSubControllerPDF error: annotation json was missing in authortext, new name is 2")).size(), 1);

    // The descriptions reach the file with Done, in the model's key order.
    Tap(frame.btnDone);
    Close();
    const auto page1 = pdftest::AnnotationsByQpdfJson(ContractPath(), 0);
    ASSERT_EQ(page1.size(), 4u);
    EXPECT_EQ(page1[1].author,
              QStringLiteral(R"({"annotationType":"signature","name":"Sign","linkedImageIndex":0,"isCheckmarked":false,"text":"",)"
                             R"("textFont":"","textFontSize":12.0,"textMaxCharactersPerLine":10,"textMaxLines":2,"annotationIndex":1,"pageIndex":0})"));
    EXPECT_EQ(page1[3].author, QStringLiteral("free"));
    const auto page2 = pdftest::AnnotationsByQpdfJson(ContractPath(), 1);
    ASSERT_EQ(page2.size(), 2u);
    EXPECT_TRUE(page2[1].author.contains(QStringLiteral(R"("annotationIndex":3,"pageIndex":1)")));
    EXPECT_TRUE(pdftest::PassesQpdfCheck(ContractPath()));
    std::unique_ptr<TSignableDocuments> stored;
    const TSignableDocument* contract = StoredContract(stored);
    ASSERT_TRUE(contract);
    EXPECT_TRUE(contract->isPDFAnnotationsProcessed);
    EXPECT_EQ(contract->pdfDocumentAnnotationCount, 4);
    EXPECT_EQ(contract->pdfAnnotationItems.Count(), 4);
    // The documents screen shows the list read again.
    ASSERT_TRUE(Controller().signableDocuments);
    ASSERT_EQ(Controller().signableDocuments->documents.Count(), 1);
    EXPECT_TRUE(Controller().signableDocuments->documents[0]->isPDFAnnotationsProcessed);
}

TEST_F(PdfPopup, AnAuthorTextThatIsNoDescriptionIsNumberedAndLogged) {
    testsupport::LogCapture log;
    std::vector<pdftest::FixturePage> pages{pdftest::FieldsPage()};
    pages[0].annotations[1].author = QStringLiteral("sq");
    pdftest::WriteFixture(PagePath(kContractFile), pages);
    OpenFile({{kContract, {QStringLiteral("mobile://") + kContractFile}, true, false, true}});
    EnterDocuments();
    TSubControllerPDF* popup = View();
    ASSERT_TRUE(popup);
    const TSignableDocument& document = *popup->dto->document;
    ASSERT_EQ(document.pdfAnnotationItems.Count(), 3);
    EXPECT_EQ(document.pdfAnnotationItems[1]->name, QStringLiteral("1"));
    EXPECT_EQ(log.Lines().filter(QRegularExpression(QStringLiteral("TSubControllerPDF error: .+, new name is 1"))).size(), 1);
    Tap(popup->PdfView()->btnCancel);
    Close();
}

TEST_F(PdfPopup, TextFieldsTakeTypedLinesWithinTheirLimits) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();

    TapField(popup, pdftest::kSquareRect);
    ASSERT_TRUE(frame.layTextEditor->Visible());
    EXPECT_EQ(frame.lblSignature->GetText(), TSubControllerPDF::kEnterText);
    EXPECT_FALSE(frame.FPdfView->Enabled());
    EXPECT_FALSE(frame.btnDone->Enabled());
    EXPECT_EQ(frame.memTextFeedback->Lines(), QStringList({"Characters per line: 10", "Text lines: 2"}));
    TypeInto(frame.memTextEditor, QStringLiteral("Jane Q. Public"));
    EXPECT_EQ(frame.memTextEditor->GetText(), QStringLiteral("Jane Q. Pu"));
    Key(Qt::Key_Return, QStringLiteral("\r"));
    for (QChar c : QStringLiteral("Signer")) Key(0, QString(c));
    Key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(frame.memTextEditor->Lines(), QStringList({"Jane Q. Pu", "Signer"}));
    EXPECT_EQ(frame.memTextEditor->CaretPosition(), (ui::CaretPosition{1, 6}));
    Screenshot(QStringLiteral("pdf_popup_text_memo"));
    Tap(frame.btnCommitSignature);
    EXPECT_FALSE(frame.layTextEditor->Visible());
    EXPECT_TRUE(frame.btnDone->Enabled());
    const TJSONPDFAnnotation& item = *popup->dto->document->pdfAnnotationItems[1];
    EXPECT_EQ(item.text, QStringLiteral("Jane Q. Pu\nSigner"));
    EXPECT_EQ(item.linkedImageIndex, 1);
    EXPECT_TRUE(popup->Pdf()->GetAnnotation(0, 1).Flags & pdf::afNoView);

    // A filled field ignores taps; a tap outside every field does nothing.
    TapField(popup, pdftest::kSquareRect);
    EXPECT_FALSE(frame.layTextEditor->Visible());
    TapField(popup, pdf::PageRect{400, 300, 420, 280});
    EXPECT_FALSE(frame.layTextEditor->Visible());

    // The text note without font and size: helvetica 10.
    TapField(popup, pdftest::kTextRect);
    ASSERT_TRUE(frame.layTextEditor->Visible());
    EXPECT_EQ(frame.memTextFeedback->Lines(), QStringList({"Characters per line: unlimited", "Text lines: unlimited"}));
    TypeInto(frame.memTextEditor, QStringLiteral("Note"));
    Tap(frame.btnCommitSignature);
    Screenshot(QStringLiteral("pdf_popup_filled"));

    Tap(frame.btnDone);
    Close();
    const QString content = UncompressedContent(ContractPath());
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(R"(/FillF\S* 12 Tf\s+1 0 -?0 1 100 588 Tm\s+\(Jane Q. Pu\) Tj)"))))
        << content.toStdString();
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(R"(1 0 -?0 1 100 576 Tm\s+\(Signer\) Tj)"))));
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(R"(/FillF\S* 10 Tf\s+1 0 -?0 1 72 710 Tm\s+\(Note\) Tj)"))));
    EXPECT_TRUE(content.contains(QStringLiteral("/Helvetica")));
    const auto annotations = pdftest::AnnotationsByQpdfJson(ContractPath(), 0);
    ASSERT_EQ(annotations.size(), 4u);
    EXPECT_EQ(annotations[0].flags, 4 | pdf::afNoView);
    EXPECT_EQ(annotations[1].flags, 4 | pdf::afNoView);
    EXPECT_EQ(annotations[2].flags, 4);
    EXPECT_TRUE(pdftest::PassesQpdfCheck(ContractPath()));
    const QImage page = pdftest::RenderWithPdftoppm(ContractPath(), 0, 144, QStringLiteral("pdf_popup_saved_page"));
    const pdf::PageGeometry geometry(pdf::PageRect{0, 792, 612, 0}, 0);
    EXPECT_GT(pdftest::DarkPixels(page, pdftest::PixelRect(geometry, page, pdf::PageRect{100, 600, 170, 572})), 20);
    EXPECT_EQ(pdftest::RedPixels(page, pdftest::PixelRect(geometry, page, pdftest::kSquareRect)), 0);
}

TEST_F(PdfPopup, CheckMarkFieldsTakeACrossOnce) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TapField(popup, pdftest::kCircleRect);
    EXPECT_EQ(popup->Pdf()->ImageCount(0), 1);
    const TJSONPDFAnnotation& item = *popup->dto->document->pdfAnnotationItems[2];
    EXPECT_EQ(item.linkedImageIndex, 0);
    EXPECT_TRUE(item.isCheckmarked);
    EXPECT_FALSE(popup->PdfView()->layTextEditor->Visible());
    TapField(popup, pdftest::kCircleRect);
    EXPECT_EQ(popup->Pdf()->ImageCount(0), 1);

    Tap(popup->PdfView()->btnDone);
    Close();
    const QImage page = pdftest::RenderWithPdftoppm(ContractPath(), 0, 144, QStringLiteral("pdf_popup_saved_cross"));
    const pdf::PageGeometry geometry(pdf::PageRect{0, 792, 612, 0}, 0);
    // The cross's middle is dark; the circle's red border is gone.
    EXPECT_GT(pdftest::DarkPixels(page, pdftest::PixelRect(geometry, page, pdf::PageRect{375, 575, 385, 565}), 160), 4);
    EXPECT_EQ(pdftest::RedPixels(page, pdftest::PixelRect(geometry, page, pdftest::kCircleRect)), 0);
    // At 100 % (72 pixels per inch, a pixel a point) the arms are black, not grey: along
    // both diagonals through the field's middle, over the arms (15 points from the middle
    // of the 60 by 60 field, so 9 pixels either way), the darkest pixel of every 2 by 2
    // block on the diagonal (the renderer may place the picture half a pixel off) is
    // nearly black.
    const QImage actual = pdftest::RenderWithPdftoppm(ContractPath(), 0, 72, QStringLiteral("pdf_popup_saved_cross_100"));
    const QRect field = pdftest::PixelRect(geometry, actual, pdftest::kCircleRect);
    const QPoint middle(field.left() + field.width() / 2, field.top() + field.height() / 2);
    const auto darkestAround = [&](QPoint at) {
        int value = 255;
        for (const QPoint step : {QPoint(0, 0), QPoint(-1, 0), QPoint(0, -1), QPoint(-1, -1)}) {
            const QRgb p = actual.pixel(at + step);
            value = std::min(value, std::max({qRed(p), qGreen(p), qBlue(p)}));
        }
        return value;
    };
    int black = 0, onArms = 0, lightest = 0;
    for (int d = -9; d <= 9; ++d) {
        for (const QPoint at : {middle + QPoint(d, d), middle + QPoint(d, -d)}) {
            const int value = darkestAround(at);
            lightest = std::max(lightest, value);
            ++onArms;
            if (value <= 40) ++black;
        }
    }
    EXPECT_EQ(black, onArms) << "the lightest is " << lightest;
    const auto annotations = pdftest::AnnotationsByQpdfJson(ContractPath(), 0);
    EXPECT_EQ(annotations[2].flags, 4 | pdf::afNoView);
    EXPECT_TRUE(annotations[2].author.contains(QStringLiteral(R"("linkedImageIndex":0,"isCheckmarked":true)")));
}

TEST(PdfCross, IsDrawnAtFourPixelsAPointWithASolidBlackMiddleAndClearCorners) {
    const struct {
        double width, height;
        QSize pixels;
    } cases[] = {
        {60, 60, {240, 240}},
        {12.4, 10, {50, 40}},
        {600, 300, {1024, 512}},  // a very large field: the longer side at 1024 pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage cross = TSubControllerPDF::CrossBitmap(c.width, c.height);
        EXPECT_EQ(cross.size(), c.pixels);
        const QRgb middle = cross.pixel(cross.width() / 2, cross.height() / 2);
        EXPECT_EQ(qAlpha(middle), 255);
        EXPECT_EQ(qGray(middle), 0);
        EXPECT_EQ(qAlpha(cross.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(cross.pixel(cross.width() - 1, cross.height() - 1)), 0);
    }
}

// Each field's entry starts with that field's own text, none for an empty field: not
// with what was typed into the field before, whether it was kept with OK or dropped
// with Cancel. The second page's square carries a text of its own.
TEST_F(PdfPopup, EachFieldsEntryStartsWithItsOwnText) {
    std::vector<pdftest::FixturePage> pages{pdftest::FieldsPage(), pdftest::FixturePage{}};
    pages[0].annotations[1].author = LimitedSquareAuthor();
    pages[1].annotations = {{"Square", kSecondSquare, 4, QStringLiteral(R"({"name":"Second","text":"June 10"})")}};
    pdftest::WriteFixture(PagePath(kContractFile), pages);
    OpenFile({{kContract, {QStringLiteral("mobile://") + kContractFile}, true, false, true}});
    EnterDocuments();
    TSubControllerPDF* popup = View();
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    const struct {
        const char* name;
        int page;
        pdf::PageRect field;
        QString typed;
        bool keep;  // OK, else Cancel
        QString startsWith;
    } entries[] = {
        {"the square, kept", 1, pdftest::kSquareRect, QStringLiteral("Jane Q. Pu"), true, QString()},
        {"the text note after a kept entry, dropped", 1, pdftest::kTextRect, QStringLiteral("Note"), false, QString()},
        {"the text note again after a dropped entry", 1, pdftest::kTextRect, QStringLiteral("Kept note"), true, QString()},
        {"a square with its own text", 2, kSecondSquare, QStringLiteral(", 2025"), true, QStringLiteral("June 10")},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        if (frame.FPdfView->PageNumber() != e.page) Tap(e.page == 1 ? frame.btnFirst : frame.btnLast);
        ASSERT_EQ(frame.FPdfView->PageNumber(), e.page);
        TapField(popup, e.field);
        ASSERT_TRUE(frame.layTextEditor->Visible());
        EXPECT_EQ(frame.memTextEditor->GetText(), e.startsWith);
        if (e.page == 2) Screenshot(QStringLiteral("pdf_popup_entry_own_text"));
        // Typed on after what the entry starts with.
        Tap(frame.memTextEditor);
        Key(Qt::Key_End, QString(), Qt::ControlModifier);
        for (QChar c : e.typed) Key(0, QString(c));
        Tap(e.keep ? frame.btnCommitSignature : frame.btnCancelSignature);
        ASSERT_FALSE(frame.layTextEditor->Visible());
    }
    const auto& items = popup->dto->document->pdfAnnotationItems;
    QStringList texts;
    for (const TJSONPDFAnnotation* item : items) texts << item->text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Jane Q. Pu"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Kept note"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("June 10, 2025"))) << texts.join(u'|').toStdString();
    Tap(frame.btnCancel);
    Close();
}

// On a screen of two device pixels per point the page is rendered at two pixels per
// point: twice the pixels the same view renders on a screen of one.
TEST_F(PdfPopup, ThePageIsRenderedAtTheScreensPixelDensity) {
    TSubControllerPDF* popup = OpenContract();
    ASSERT_TRUE(popup);
    const TPdfView& view = *popup->PdfView()->FPdfView;
    host->Flush();
    ui::RenderForm(*form, 1);
    const QSize single = view.Rendered().size();
    ASSERT_FALSE(single.isEmpty());
    const QImage dense = ui::RenderForm(*form, 2);
    dense.save(uitest::ScreenshotDir() + QStringLiteral("/pdf_popup_dense_screen.png"));
    // The page's top left in the screen's own pixels, to look at its text.
    const ui::RectF shown = view.AbsoluteRect();
    dense.copy(QRect(int(shown.left * 2), int(shown.top * 2), 600, 400))
        .save(uitest::ScreenshotDir() + QStringLiteral("/pdf_popup_dense_screen_page.png"));
    const QSize doubled = view.Rendered().size();
    EXPECT_NEAR(doubled.width(), 2 * single.width(), 2);
    EXPECT_NEAR(doubled.height(), 2 * single.height(), 2);
    Tap(popup->PdfView()->btnCancel);
    Close();
}

TEST_F(PdfPopup, OkWithCharactersTheFontCannotDrawNamesThemAndDrawsNothing) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    testsupport::LogCapture log;

    TapField(popup, pdftest::kTextRect);
    ASSERT_TRUE(frame.layTextEditor->Visible());
    TypeInto(frame.memTextEditor, QStringLiteral("Łukasz ✓ Łódź"));
    Screenshot(QStringLiteral("pdf_popup_undrawable_text"));
    Tap(frame.btnCommitSignature);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    // Each character once, in the order typed; the Latin-1 "ó" is drawable.
    EXPECT_EQ(dialogs.Records()[0].text,
              QStringLiteral("The document's font cannot draw these characters: Ł ✓ ź\r\n"
                             "Please change the text and tap OK again."));
    // Still typing: nothing drawn, the field not filled, Done still waits.
    EXPECT_TRUE(frame.layTextEditor->Visible());
    EXPECT_FALSE(frame.btnDone->Enabled());
    EXPECT_EQ(frame.memTextEditor->GetText(), QStringLiteral("Łukasz ✓ Łódź"));
    EXPECT_FALSE(popup->Pdf()->GetAnnotation(0, 0).Flags & pdf::afNoView);
    EXPECT_TRUE(popup->dto->document->pdfAnnotationItems[0]->text.isEmpty());
    {
        // The same OK with the message drawn over the window, as the user sees it.
        ui::FormDialogs shown(host->GetForm());
        ui::DialogServiceScope scope(shown);
        Tap(frame.btnCommitSignature);
        ASSERT_NE(shown.Current(), nullptr);
        Screenshot(QStringLiteral("pdf_popup_undrawable_message"));
        shown.Close(ui::mrOk);
        Drain();
    }
    EXPECT_TRUE(frame.layTextEditor->Visible());

    // Changed to what the font has, it is drawn.
    TypeInto(frame.memTextEditor, QStringLiteral("Lukasz Lódz"));
    Tap(frame.btnCommitSignature);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_FALSE(frame.layTextEditor->Visible());
    EXPECT_EQ(popup->dto->document->pdfAnnotationItems[0]->text, QStringLiteral("Lukasz Lódz"));
    Tap(frame.btnDone);
    Close();
    EXPECT_TRUE(pdftest::TextOfPage(ContractPath(), 0).contains(QStringLiteral("Lukasz Lódz")));
    EXPECT_TRUE(log.LinesWith(QStringLiteral("drawn as \"?\"")).isEmpty());
    Drain();
}

// While a text entry is open, Send Email and Share wait as Done does: what they send
// would leave out the text being typed. OK and Cancel both end the entry and give them
// back; an OK the font cannot draw keeps the entry, and them waiting.
TEST_F(PdfPopupWithSheet, SendEmailAndShareWaitForTheTextEntryAsDoneDoes) {
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    const auto waiting = [&] {
        QStringList enabled;
        for (TKelvaneButton* button : {frame.btnDone, frame.btnSendEmail, frame.btnShare})
            if (button->Enabled()) enabled << button->Name();
        return enabled;
    };
    const QStringList all{QStringLiteral("btnDone"), QStringLiteral("btnSendEmail"), QStringLiteral("btnShare")};
    ASSERT_EQ(waiting(), all);

    struct Case {
        const char* what;
        const pdf::PageRect* field;
        QString text;
        TKelvaneButton* TSubViewFrmPDF::*end;
        bool filled;
    };
    const Case cases[] = {
        {"Cancel", &pdftest::kTextRect, QStringLiteral("Lake Tester"), &TSubViewFrmPDF::btnCancelSignature, false},
        {"OK with a character the font lacks", &pdftest::kTextRect, QStringLiteral("Lake \u2713"), nullptr, false},
        {"OK", &pdftest::kSquareRect, QStringLiteral("Lake"), &TSubViewFrmPDF::btnCommitSignature, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapField(popup, *c.field);
        ASSERT_TRUE(frame.layTextEditor->Visible());
        TypeInto(frame.memTextEditor, c.text);
        EXPECT_EQ(waiting(), QStringList());
        if (c.end == &TSubViewFrmPDF::btnCancelSignature) Screenshot(QStringLiteral("pdf_popup_entry_waits"));
        // Taps on them do nothing meanwhile.
        Tap(frame.btnSendEmail);
        Tap(frame.btnShare);
        EXPECT_FALSE(frame.rectEmail->Visible());
        EXPECT_TRUE(sheet.Calls().empty());
        if (!c.end) {
            Tap(frame.btnCommitSignature);
            ASSERT_EQ(dialogs.Records().size(), 1u);
            EXPECT_TRUE(frame.layTextEditor->Visible());
            EXPECT_EQ(waiting(), QStringList());
            Tap(frame.btnCancelSignature);
            EXPECT_EQ(waiting(), all);
            continue;
        }
        Tap(frame.*c.end);
        EXPECT_FALSE(frame.layTextEditor->Visible());
        EXPECT_EQ(waiting(), all);
        EXPECT_EQ(popup->dto->document->pdfAnnotationItems[c.field == &pdftest::kTextRect ? 0 : 1]->text,
                  c.filled ? c.text : QString());
    }

    // After the entry, Send Email opens its panel and Share offers the filled copy.
    Tap(frame.btnSendEmail);
    EXPECT_TRUE(frame.rectEmail->Visible());
    Tap(frame.btnEmailCancel);
    Tap(frame.btnShare);
    ASSERT_EQ(sheet.Calls().size(), 1u);
    sheet.CompletePending();
    Drain();
    Tap(frame.btnCancel);
    Close();
    Drain();
}

TEST_F(PdfPopup, ZoomTogglesTheFitsAndTheWheelStaysWithinFourTimes) {
    TSubControllerPDF* popup = OpenContract();
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    const double w = popup->FitWidthZoom();
    const double h = popup->FitHeightZoom();
    ASSERT_NE(w, h);
    const double fit = std::min(w, h), other = std::max(w, h);
    EXPECT_DOUBLE_EQ(popup->zoomInitial, fit);
    EXPECT_DOUBLE_EQ(popup->Zoom, fit);
    EXPECT_NEAR(frame.FPdfView->Width(), fit * 612 * 96 / 72, 0.5);
    Tap(frame.btnZoom);
    EXPECT_DOUBLE_EQ(popup->Zoom, other);
    Tap(frame.btnZoom);
    EXPECT_DOUBLE_EQ(popup->Zoom, fit);
    // After a pinch the button starts from the smaller fit.
    popup->PinchZoom(100, true);
    popup->PinchZoom(150, false);
    EXPECT_DOUBLE_EQ(popup->Zoom, fit * 1.5);
    Tap(frame.btnZoom);
    EXPECT_DOUBLE_EQ(popup->Zoom, fit);

    CtrlWheel(popup, 120);
    EXPECT_NEAR(popup->Zoom, fit * 1.24, 1e-9);
    for (int i = 0; i < 20; ++i) CtrlWheel(popup, 120);
    EXPECT_DOUBLE_EQ(popup->Zoom, 4 * fit);
    for (int i = 0; i < 30; ++i) CtrlWheel(popup, -120);
    EXPECT_DOUBLE_EQ(popup->Zoom, fit);
    Tap(frame.btnCancel);
    Close();
}

TEST_F(PdfPopup, PagingStopsAtTheEnds) {
    TSubControllerPDF* popup = OpenContract();
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    EXPECT_FALSE(frame.btnPrevious->Enabled());
    EXPECT_FALSE(frame.btnFirst->Enabled());
    popup->PdfView()->btnPrevious->OnClick(nullptr);
    EXPECT_EQ(frame.FPdfView->PageNumber(), 1);
    Tap(frame.btnNext);
    EXPECT_EQ(frame.FPdfView->PageNumber(), 2);
    EXPECT_EQ(frame.lblPageNumber->GetText(), QStringLiteral("2 of 2"));
    EXPECT_FALSE(frame.btnNext->Enabled());
    frame.btnNext->OnClick(nullptr);
    EXPECT_EQ(frame.FPdfView->PageNumber(), 2);
    // The square of page 2 opens its memo there.
    TapField(popup, kSecondSquare);
    EXPECT_TRUE(frame.layTextEditor->Visible());
    Tap(frame.btnCancelSignature);
    Tap(frame.btnFirst);
    EXPECT_EQ(frame.FPdfView->PageNumber(), 1);
    Tap(frame.btnLast);
    EXPECT_EQ(frame.FPdfView->PageNumber(), 2);
    Tap(frame.btnCancel);
    Close();
}

TEST_F(PdfPopup, CancelLeavesTheFileAndListAsTheyWere) {
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    const QByteArray before = Md5(ContractPath());
    const QString listBefore = file->SignableDocuments().ValueOrDefault();
    TapField(popup, pdftest::kCircleRect);
    EXPECT_EQ(popup->Pdf()->ImageCount(0), 1);
    Tap(popup->PdfView()->btnCancel);
    Close();
    EXPECT_EQ(Md5(ContractPath()), before);
    EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), listBefore);
}

TEST_F(PdfPopup, AMissingDocumentShowsItsNameAndDoneOrCancelClosesWritingNothing) {
    WriteContract(false);
    OpenFile({{kContract, {QStringLiteral("mobile://missing.pdf")}, true, false, true}});
    EnterDocuments();
    const QString listBefore = file->SignableDocuments().ValueOrDefault();
    // The file is not on the device (its documents not fetched yet): the message says
    // how to get it, and either button closes the pop-up at the first tap.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Done");
        const size_t shown = dialogs.Records().size();
        TSubControllerPDF* popup = View();
        ASSERT_TRUE(popup);
        ASSERT_EQ(dialogs.Records().size(), shown + 1);
        EXPECT_EQ(dialogs.Records()[shown].text,
                  QStringLiteral("Document not found in file: Contract\r\n"
                                 "Fetch the file's documents first (Get Photos and Documents)."));
        TSubViewFrmPDF& frame = *popup->PdfView();
        EXPECT_FALSE(frame.laySignature->Visible());
        EXPECT_FALSE(frame.btnShare->Visible());
        EXPECT_FALSE(frame.btnSendEmail->Visible());
        EXPECT_FALSE(frame.btnZoom->Enabled());
        if (cancel) Screenshot(QStringLiteral("pdf_popup_document_missing"));
        Tap(cancel ? frame.btnCancel : frame.btnDone);
        Close();
        EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), listBefore);
    }

    // On disk but not in the file's list (another name).
    TSignableDocument other;
    other.name = QStringLiteral("Other");
    other.isPDF = true;
    other.pages.Add(QStringLiteral("mobile://") + kContractFile);
    const QByteArray bytes = Md5(ContractPath());
    auto direct = std::make_unique<TSubControllerPDF>(*app);
    direct->dto->document = &other;
    bool closed = false;
    direct->SetOnClose([&](rtl::TObject*) { closed = true; });
    direct->Present(Screen());
    ASSERT_EQ(dialogs.Records().size(), 3u);
    EXPECT_EQ(dialogs.Records()[2].text, QStringLiteral("Document not found in file: Other"));
    Tap(direct->PdfView()->btnDone);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Md5(ContractPath()), bytes);
    EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), listBefore);
    direct.reset();

    // A name that would leave the photo folder is refused.
    StoreDocuments({{kContract, {QStringLiteral("mobile://../contract.pdf")}, true, false, true}});
    Tick();
    TSubControllerPDF* refused = View();
    ASSERT_TRUE(refused);
    ASSERT_EQ(dialogs.Records().size(), 4u);
    EXPECT_EQ(dialogs.Records()[3].text, QStringLiteral("Document not found in file: Contract"));
    Tap(refused->PdfView()->btnCancel);
    Close();
    Drain();
}

TEST_F(PdfPopup, AFailedSaveKeepsTheListAndThePopupOpen) {
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TapField(popup, pdftest::kCircleRect);
    const QString listBefore = file->SignableDocuments().ValueOrDefault();
    // The file's place is taken by a folder that the rename cannot replace.
    ASSERT_TRUE(QFile::remove(ContractPath()));
    ASSERT_TRUE(QDir().mkpath(ContractPath() + QStringLiteral("/inside")));
    Tap(popup->PdfView()->btnDone);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_TRUE(dialogs.Records()[0].text.startsWith(TSubControllerPDF::kSaveFailed));
    EXPECT_TRUE(Controller().tempSubController);
    EXPECT_TRUE(popup->PdfView()->btnDone->Enabled());
    EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), listBefore);
    EXPECT_EQ(pdftest::FolderEntries(QFileInfo(ContractPath()).path()).filter(QStringLiteral("contract")),
              QStringList({kContractFile}));
    Tap(popup->PdfView()->btnCancel);
    Close();
    Drain();
}

// Share offers the document as it stands in the pop-up: a copy holding the fills made
// so far, named after the document, in a folder of its own, gone once the sheet has
// completed; the pop-up's parts wait for the sheet meanwhile. The stored file is the one
// the pop-up opened, and Cancel afterwards leaves it so.
TEST_F(PdfPopupWithSheet, ShareOffersACopyWithTheFillsAndWaitsForTheSheet) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    const QByteArray before = pdftest::FileBytes(ContractPath());
    const QString listBefore = file->SignableDocuments().ValueOrDefault();
    FillSquare(popup, QStringLiteral("Maria"));
    TapField(popup, pdftest::kCircleRect);

    Tap(frame.btnShare);
    ASSERT_EQ(sheet.Calls().size(), 1u);
    const QString copy = sheet.Calls()[0].path;
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Contract.pdf"));
    EXPECT_NE(QFileInfo(copy).path(), QFileInfo(ContractPath()).path());
    EXPECT_EQ(pdftest::FolderEntries(QFileInfo(copy).path()), QStringList{QStringLiteral("Contract.pdf")});
    EXPECT_TRUE(pdftest::TextOfPage(copy, 0).contains(QStringLiteral("Maria"))) << "the copy holds the typed fill";
    EXPECT_EQ(pdftest::AnnotationsByQpdfJson(copy, 0)[2].flags & pdf::afNoView, pdf::afNoView) << "and the cross";
    EXPECT_EQ(pdftest::FileBytes(ContractPath()), before);
    // While the sheet is open the pop-up's parts take no input; the frame and the
    // overlay stay as they are drawn, so nothing of the list below shows through, and
    // a tap on the overlay (over the header's back button) reaches nothing below.
    EXPECT_FALSE(frame.layBottom->AbsoluteEnabled());
    EXPECT_FALSE(frame.FPdfView->AbsoluteEnabled());
    EXPECT_TRUE(frame.Enabled());
    EXPECT_TRUE(popup->Background()->Enabled());
    const QImage sharing = Screenshot(QStringLiteral("pdf_popup_sharing"));
    // Left of the page, where the document's row lies under the pop-up: the frame's
    // own yellow.
    const ui::RectF row = Screen()->KOListView1->AbsoluteRect();
    const ui::RectF page = frame.FPdfView->AbsoluteRect();
    const QPoint underRow(int((frame.AbsoluteRect().left + page.left) / 2), int(row.top + 40));
    EXPECT_TRUE(Near(sharing.pixel(underRow), QColor::fromRgba(TSubViewFrmPDF::kBackgroundColor), 8))
        << QColor(sharing.pixel(underRow)).name().toStdString();
    Tap(frame.btnDone);
    Tap(frame.btnCancel);
    Tap(Screen()->NavigationHeader1->btnLeft);
    Drain();
    EXPECT_EQ(Current(), TViewEnum::Attachments);
    EXPECT_TRUE(Controller().tempSubController);
    EXPECT_EQ(pdftest::FileBytes(ContractPath()), before);
    sheet.CompletePending();
    Drain();
    EXPECT_TRUE(frame.layBottom->AbsoluteEnabled());
    EXPECT_TRUE(frame.FPdfView->AbsoluteEnabled());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path()));

    Tap(frame.btnCancel);
    Close();
    EXPECT_EQ(pdftest::FileBytes(ContractPath()), before);
    EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), listBefore);
}

// A copy that cannot be written is said, and nothing is shared.
TEST_F(PdfPopup, ACopyThatCannotBeWrittenIsSaidAndNothingIsShared) {
    device::FakeShareSheet sheet;
    device::ShareSheetScope scope(&sheet);
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    // The copies' folder is taken by a file.
    const QString outgoing = QDir(GetAppDataFolder()).filePath(QStringLiteral("Outgoing"));
    QDir(outgoing).removeRecursively();
    {
        QFile blocker(outgoing);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Tap(popup->PdfView()->btnShare);
    EXPECT_TRUE(sheet.Calls().empty());
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_TRUE(dialogs.Records()[0].text.startsWith(TSubControllerPDF::kCopyFailed)) << dialogs.Records()[0].text.toStdString();
    EXPECT_TRUE(popup->PdfView()->Enabled());
    QFile::remove(outgoing);
    Tap(popup->PdfView()->btnCancel);
    Close();
    Drain();
}

TEST_F(PdfPopup, TheEmailBodyComesFromTemplatesOrTheSettingsLines) {
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    struct Case {
        const char* what;
        QString properties;
        QString dynamicUI;
        QStringList body;
    };
    const Case cases[] = {
        {"no template", QString(), QString(), {"Dear Acme Corp,", "", "Please see the attached report.", "", ""}},
        {"settings lines", QString(), QStringLiteral(R"({"SingleEmailBody_Line_1_Text":"Hello,","SingleEmailBody_Line_5_Text":"Bye"})"),
         {"Hello,", "", "Please see the attached report.", "", "Bye"}},
        {"default template",
         QStringLiteral(R"({"items":[{"name":"EMAILTEMPLATE_DEFAULT","value":"Default body"}]})"), QString(), {"Default body"}},
        {"the document's template first",
         QStringLiteral(R"({"items":[{"name":"emailTemplate_default","value":"Default"},{"name":"emailtemplate_contract","value":"For the contract"}]})"),
         QString(), {"For the contract"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->SetGlobalScriptProperties(c.properties);
        GetFileState(file)->SetDynamicUIConfiguration(c.dynamicUI);
        Tap(frame.btnSendEmail);
        ASSERT_TRUE(frame.rectEmail->Visible());
        EXPECT_EQ(frame.memBody->Lines(), c.body);
        EXPECT_EQ(frame.edtSendTo->GetText(), QStringLiteral("client@example.com"));
        EXPECT_EQ(frame.edtSubject->GetText(), kContract);
        if (QByteArray(c.what) == "no template") Screenshot(QStringLiteral("pdf_popup_email_panel"));
        Tap(frame.btnEmailCancel);
        EXPECT_FALSE(frame.rectEmail->Visible());
    }
    Tap(frame.btnCancel);
    Close();
}

// Send mails the document as it stands in the pop-up: its attachment, named after the
// document, holds the fill typed before; no copy stays behind, and the stored file
// changes only by Done (Cancel afterwards leaves it as it was).
TEST_F(PdfPopup, SendMailsTheDocumentWithItsFillsThroughTheServer) {
    ASSERT_TRUE(pdftest::ToolsPresent());
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    TSubViewFrmPDF& frame = *popup->PdfView();
    const QByteArray before = pdftest::FileBytes(ContractPath());
    popup->emailConnection.OnJobCreated = [](TKVESyncThread& job) { job.firstRetryPauseMs = 0; };
    FillSquare(popup, QStringLiteral("Maria"));
    Tap(frame.btnSendEmail);
    Tap(frame.btnEmailSend);
    EXPECT_FALSE(frame.btnEmailSend->Enabled());
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }, 60000));
    Drain();
    EXPECT_FALSE(frame.rectEmail->Visible());
    const QList<testsupport::LoggedRequest> puts = server->RequestsTo("PUT", QStringLiteral("Email"));
    ASSERT_EQ(puts.size(), 1);
    const auto sent = json::JsonToObject<TKVEModel_Email>(QStringView(QString::fromUtf8(puts[0].body)));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->sendTo, QStringLiteral("client@example.com"));
    EXPECT_EQ(sent->subject, kContract);
    EXPECT_TRUE(sent->body.startsWith(QStringLiteral("Dear Acme Corp,")));
    ASSERT_EQ(sent->attachments.Count(), 1);
    EXPECT_EQ(sent->attachments[0]->attachmentFilename, QStringLiteral("Contract.pdf"));
    QTemporaryDir inbox;
    const QString received = QDir(inbox.path()).filePath(QStringLiteral("received.pdf"));
    {
        QFile out(received);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rtl::DecodeBase64(sent->attachments[0]->attachment));
    }
    EXPECT_TRUE(pdftest::TextOfPage(received, 0).contains(QStringLiteral("Maria"))) << "the attachment holds the typed fill";
    EXPECT_TRUE(pdftest::FolderEntries(QDir(GetAppDataFolder()).filePath(QStringLiteral("Outgoing"))).isEmpty());
    EXPECT_EQ(pdftest::FileBytes(ContractPath()), before);
    Tap(frame.btnCancel);
    Close();
    EXPECT_EQ(pdftest::FileBytes(ContractPath()), before);
}

TEST_F(PdfPopup, ADateFieldTakesThePickedDateAtItsMiddleHeight) {
    TSubControllerPDF* popup = OpenContract(false);
    ASSERT_TRUE(popup);
    // Only the controller gives a field the "date" kind (opening sets kinds from subtypes).
    pdf::Annotation square = popup->Pdf()->GetAnnotation(0, 1);
    square.AuthorText = QStringLiteral(R"({"annotationType":"date","name":"When","annotationIndex":1})");
    popup->Pdf()->SetAnnotation(0, 1, square);
    TapField(popup, pdftest::kSquareRect);
    ASSERT_TRUE(popup->FDateTimePicker);
    EXPECT_TRUE(popup->FDateTimePicker->IsPickerOpened());
    popup->DatePicked(rtl::EncodeDate(2024, 3, 5));
    popup->FDateTimePicker->ClosePicker();
    Drain();
    const TJSONPDFAnnotation& item = *popup->dto->document->pdfAnnotationItems[1];
    EXPECT_EQ(item.text, QStringLiteral("3/5/2024"));
    EXPECT_EQ(item.linkedImageIndex, 1);
    EXPECT_TRUE(popup->Pdf()->GetAnnotation(0, 1).Flags & pdf::afNoView);
    Tap(popup->PdfView()->btnDone);
    Close();
    const QString content = UncompressedContent(ContractPath());
    // (600 + 540) / 2 - 10 / 2
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(R"(1 0 -?0 1 100 565 Tm\s+\(3/5/2024\) Tj)"))));
}

// Lakeview freshly synchronised, reached from the project list: a date filled in its
// agreement and OK, then Cancel stamps nothing; the same with Done stamps the file once,
// at the Done (its modification date and its current stage's history), and the upload
// carries that stamp.
class PdfOnTheDay : public DayDocumentsFixture {};

TEST_F(PdfOnTheDay, DoneOfAFilledDocumentStampsTheFileOnceAndCancelNothing) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    ExpectDoneStampsOnceAndCancelNothing(fakeserver::DayFixture::InspectionID(), [&](bool done) -> ui::Control* {
        EXPECT_TRUE(clickRowButton(Screen()->KOListView1, 0, QStringLiteral("ButtonMiddleRight")));
        EXPECT_TRUE(SettleList(Screen()->KOListView1));
        auto* shown = dynamic_cast<TPdfDocumentCasePopup*>(Controller().tempSubController.get());
        if (!shown || !shown->Popup() || !shown->Popup()->Pdf()) return nullptr;
        TSubControllerPDF& agreement = *shown->Popup();
        EXPECT_EQ(agreement.PdfView()->lblTitle->GetText(), QStringLiteral("Service Agreement"));
        EXPECT_TRUE(TapField(&agreement, QStringLiteral("Date")));
        EXPECT_TRUE(agreement.PdfView()->layTextEditor->Visible());
        TypeInto(agreement.PdfView()->memTextEditor, QStringLiteral("6/10/2025"));
        Tap(agreement.PdfView()->btnCommitSignature);
        EXPECT_FALSE(agreement.PdfView()->layTextEditor->Visible());
        QStringList dates;
        for (const TJSONPDFAnnotation* item : agreement.dto->document->pdfAnnotationItems)
            if (item->name == QLatin1String("Date")) dates << item->text;
        EXPECT_EQ(dates, QStringList{QStringLiteral("6/10/2025")});
        return done ? agreement.PdfView()->btnDone : agreement.PdfView()->btnCancel;
    });
}

TEST_F(PdfPopup, TheProjectOverviewOpensTheSamePopup) {
    OpenFile({});
    std::unique_ptr<TCasePopup> made = MakeCasePopup(TCasePopupKind::PDFDocument);
    EXPECT_TRUE(dynamic_cast<TPdfDocumentCasePopup*>(made.get()));
}

}  // namespace
