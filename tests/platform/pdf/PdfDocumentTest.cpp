// The PDF layer on fixture documents: annotations listed per page, author text and
// flags written and read back by qpdf, text lines and a transparent cross drawn into
// the page and seen by pdftoppm and pdftotext, renders of the changed document, the
// page geometry against what the renderer draws, and saves that fail without touching
// the original.

#include "platform/pdf/PdfDocument.h"
#include "tests/platform/pdf/support/PdfFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pdftest;
using pdf::Annotation;
using pdf::AnnotationSubtype;
using pdf::Document;
using pdf::PageRect;

// Writes small PDF fixtures into a temporary folder, opens them, changes annotations or draws text
// and pictures, saves, and checks the outcome both through the PDF layer and through outside
// tools. qpdf gives the structure and annotations, pdftotext the text and pdftoppm the pixels.
// Expected places are page rectangles in points with y upward; PageGeometry turns them into the
// pixel rectangles in which dark, red or changed pixels are counted. The tests of failing saves
// change folder rights and owners and then give up capabilities, so they need a process privileged
// enough to do so.
class PdfDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps googletest from running the test body, so missing tools
        // show as one clear failure and not as a skipped or half-run test.
        if (!ToolsPresent()) GTEST_FAIL() << "qpdf and poppler-utils are missing: run scripts/setup";
    }
    // A fixture of the pages in the test's folder.
    QString Fixture(const std::vector<FixturePage>& pages, const QString& name = QStringLiteral("fixture.pdf")) {
        // Two fixtures in one test need different names, or the second is written to the path of
        // the first.
        const QString path = folder.File(name);
        WriteFixture(path, pages);
        return path;
    }
    testsupport::TempFolder folder;
};

// A pixel rectangle grown by `margin` on every side (anti-aliased edges).
QRect Grown(const QRect& r, int margin) { return r.adjusted(-margin, -margin, margin, margin); }

// A transparent picture of the field's size with a cross through its centre, arms of a
// quarter of width plus height.
QImage CrossPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    const QPointF centre(width / 2.0, height / 2.0);
    // This is half the length of a line, measured from the centre. For a 20 by 20 picture it is 40
    // / 8 = 5, so each line is 10 long, a quarter of 20 + 20.
    const double r = (width + height) / 8.0;
    // Degrees count from straight down, as y grows downward in an image: 0 is below the centre and
    // 90 to its right. So -45 is lower left and 135 upper right, which makes the first line rise
    // to the right and the second fall to the right.
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return centre + QPointF(r * std::sin(a), r * std::cos(a));
    };
    painter.drawLine(at(-45), at(135));
    painter.drawLine(at(45), at(-135));
    return image;
}

TEST_F(PdfDocumentTest, ListsTheAnnotationsOfEachPageWithSubtypeRectangleFlagsAndAuthor) {
    FixturePage second;
    second.annotations = {{"Square", {200, 300, 260, 280}, 0, QStringLiteral("Zoë – 日本 ✓"), true},
                          {"Ink", {10, 20, 30, 10}, 6, QStringLiteral("ink")}};
    FixturePage first = FieldsPage();
    // 4 | 0x20 is 0x24, the value expected for the circle below; it shows that a flag already in
    // the file is listed along with the others.
    first.annotations[2].flags = 4 | 0x20;  // the circle already NoView
    const std::unique_ptr<Document> document = Document::Open(Fixture({first, second}));

    ASSERT_EQ(document->PageCount(), 2);
    const struct {
        int page;
        AnnotationSubtype subtype;
        QString subtypeName;
        // Page rectangles are given as left, top, right, bottom, with top the larger y: {200, 300,
        // 260, 280} is 60 wide and 20 high.
        PageRect rect;
        int flags;
        QString author;
    } expected[] = {
        {0, AnnotationSubtype::Text, QStringLiteral("Text"), kTextRect, 4, QString()},
        {0, AnnotationSubtype::Square, QStringLiteral("Square"), kSquareRect, 4, QStringLiteral("sq")},
        {0, AnnotationSubtype::Circle, QStringLiteral("Circle"), kCircleRect, 0x24, QString()},
        {0, AnnotationSubtype::FreeText, QStringLiteral("FreeText"), kFreeTextRect, 4, QStringLiteral("free")},
        {1, AnnotationSubtype::Square, QStringLiteral("Square"), {200, 300, 260, 280}, 0,
         QStringLiteral("Zoë – 日本 ✓")},
        {1, AnnotationSubtype::Other, QStringLiteral("Ink"), {10, 20, 30, 10}, 6, QStringLiteral("ink")},
    };
    std::vector<Annotation> listed = document->Annotations(0);
    for (const Annotation& a : document->Annotations(1)) listed.push_back(a);
    // Both lists are read with the same subscript below, so a different length has to end the test
    // here.
    ASSERT_EQ(listed.size(), std::size(expected));
    EXPECT_EQ(document->AnnotationCount(0), 4);
    EXPECT_EQ(document->AnnotationCount(1), 2);
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        const Annotation& a = listed[i];
        // Indexes start again on each page. Page 0 has four annotations, so the fifth in the
        // joined list, i = 4, has index 0 on page 1.
        EXPECT_EQ(a.Index, expected[i].page == 0 ? int(i) : int(i) - 4);
        EXPECT_EQ(a.Subtype, expected[i].subtype);
        EXPECT_EQ(a.SubtypeName, expected[i].subtypeName);
        EXPECT_EQ(a.Rectangle, expected[i].rect);
        EXPECT_EQ(a.Flags, expected[i].flags);
        EXPECT_EQ(a.AuthorText, expected[i].author);
        // Reading one annotation by page and index must reach the same one as the list does.
        const Annotation one = document->GetAnnotation(expected[i].page, a.Index);
        EXPECT_EQ(one.AuthorText, a.AuthorText);
    }
}

TEST_F(PdfDocumentTest, WritesAuthorTextAndFlagsThatQpdfReadsBackExactly) {
    const QString path = Fixture({FieldsPage()});
    // Case i belongs to annotation i of the page. The texts cover what is hard to write in a PDF
    // string: quotes, unbalanced parentheses, backslashes, characters beyond Latin-1, an emoji
    // that takes two UTF-16 units, and no text at all.
    const struct {
        QString author;
        int flagsBefore;
    } cases[] = {
        {QStringLiteral(R"({"annotationType":"text","name":"0","linkedImageIndex":-1,"isCheckmarked":false,"text":"",)"
                        R"("textFont":"","textFontSize":0,"textMaxCharactersPerLine":10,"textMaxLines":2,)"
                        R"("annotationIndex":0,"pageIndex":0})"),
         4},
        {QStringLiteral(R"({"name":"He said \"hi\" (twice) \\ C:\\dir","text":"a)b(c"})"), 0},
        {QStringLiteral(R"({"name":"Zoë – 日本 ✓","text":"Grüße 😀"})"), 4 | 2},
        {QString(), 0x20 | 4},
    };
    {
        // A first round gives each annotation its own flags and saves them, so the second round
        // adds NoView to flags read from a file. The scope closes this document before the path is
        // opened again.
        const std::unique_ptr<Document> document = Document::Open(path);
        for (int i = 0; i < 4; ++i) {
            Annotation a = document->GetAnnotation(0, i);
            ASSERT_EQ(a.Flags, 4);
            a.Flags = cases[i].flagsBefore;
            document->SetAnnotation(0, i, a);
        }
        document->SaveAs(path);
    }
    const std::unique_ptr<Document> document = Document::Open(path);
    for (int i = 0; i < 4; ++i) {
        Annotation a = document->GetAnnotation(0, i);
        a.AuthorText = cases[i].author;
        // The bit is added and the others kept: 4 | 2 becomes 0x26, 0 becomes 0x20, and the last
        // case, which already has the bit, stays at 0x24.
        a.Flags |= pdf::afNoView;
        document->SetAnnotation(0, i, a);
    }
    // Saved over the file it was opened from, as the pop-up saves.
    document->SaveAs(path);
    EXPECT_TRUE(PassesQpdfCheck(path));

    // Read by a separate program first, so that an error made alike in writing and reading by the
    // PDF layer cannot cancel itself out.
    const std::vector<JsonAnnotation> json = AnnotationsByQpdfJson(path, 0);
    ASSERT_EQ(json.size(), 4u);
    const std::unique_ptr<Document> reopened = Document::Open(path);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // This holds for the last case too: setting an empty author must still leave an author
        // entry in the file.
        EXPECT_TRUE(json[size_t(i)].hasAuthor);
        EXPECT_EQ(json[size_t(i)].author, cases[i].author);
        // The bit is written as a number and not as afNoView, so a wrong value of that constant
        // would fail here.
        EXPECT_EQ(json[size_t(i)].flags, cases[i].flagsBefore | 0x20);
        EXPECT_EQ(reopened->GetAnnotation(0, i).AuthorText, cases[i].author);
        EXPECT_EQ(reopened->GetAnnotation(0, i).Flags, cases[i].flagsBefore | 0x20);
        // Only author and flags were changed, so writing the annotation back must not have moved
        // or rounded its rectangle.
        EXPECT_EQ(reopened->GetAnnotation(0, i).Rectangle, document->GetAnnotation(0, i).Rectangle);
    }
}

TEST_F(PdfDocumentTest, TextLinesAreDrawnInsideTheFieldAndTheHiddenFieldIsNotDrawn) {
    const QString original = Fixture({FieldsPage()});
    const QString filled = folder.File(QStringLiteral("filled.pdf"));
    {
        const std::unique_ptr<Document> document = Document::Open(original);
        // Two lines at size 12, their baselines one and two sizes below the field's top.
        document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("helvetica"), 12, kSquareRect.Left,
                          kSquareRect.Top - 12);
        document->AddText(0, QStringLiteral("Signed 2024"), QStringLiteral("helvetica"), 12, kSquareRect.Left,
                          kSquareRect.Top - 24);
        // Hiding the field is separate from drawing on it: the text goes into the page content and
        // stays visible when the annotation is no longer shown.
        Annotation square = document->GetAnnotation(0, 1);
        square.Flags |= pdf::afNoView;
        document->SetAnnotation(0, 1, square);
        document->SaveAs(filled);
    }
    EXPECT_TRUE(PassesQpdfCheck(filled));
    EXPECT_EQ(TextOfPage(filled, 0).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Page 1"), QStringLiteral("Jane Doe"), QStringLiteral("Signed 2024"),
                           QStringLiteral("Free text note")}));

    // 144 dots per inch are two pixels per point, so the 612 by 792 point page becomes 1224 by
    // 1584 pixels.
    const int dpi = 144;
    const QImage before = RenderWithPdftoppm(original, 0, dpi, QStringLiteral("pdf_fields_before"));
    const QImage after = RenderWithPdftoppm(filled, 0, dpi, QStringLiteral("pdf_text_filled"));
    const pdf::PageGeometry geometry(PageRect{0, 792, 612, 0}, 0);
    const QRect square = PixelRect(geometry, after, kSquareRect);
    // The strip from 2 points below the field's top down to the first baseline, 10 points high and
    // 60 wide, or about 20 by 120 pixels. The second strip lies 12 points lower, so each line is
    // proved by itself.
    const QRect firstLine = PixelRect(geometry, after, {kSquareRect.Left, kSquareRect.Top - 2, kSquareRect.Left + 60,
                                                        kSquareRect.Top - 12});
    const QRect secondLine = PixelRect(geometry, after, {kSquareRect.Left, kSquareRect.Top - 14,
                                                         kSquareRect.Left + 70, kSquareRect.Top - 24});
    EXPECT_GT(DarkPixels(after, firstLine), 80);
    EXPECT_GT(DarkPixels(after, secondLine), 80);
    // A negative margin shrinks the rectangle and leaves the border out. The inside was empty
    // before, so the dark pixels counted above come from the drawn text.
    EXPECT_EQ(DarkPixels(before, Grown(square, -4)), 0);
    // The square's red border shows before and not once it is NoView.
    EXPECT_GT(RedPixels(before, Grown(square, 3)), 200);
    EXPECT_EQ(RedPixels(after, Grown(square, 3)), 0);
    // The margin of 4 pixels takes in the soft edge of the vanished border; beyond it the page has
    // to be the same in both pictures.
    EXPECT_EQ(DifferentPixelsOutside(before, after, {Grown(square, 4)}), 0);
}

TEST_F(PdfDocumentTest, TextIsDrawnInTheStandardEncodingWithUnknownCharactersAsQuestionMarks) {
    // In the third case the three unknown characters become three question marks while the space
    // between them stays, and the report lists them without the space. The double prime of the
    // second case is drawn as a plain quote and so is not reported.
    const struct {
        QString typed;
        QString read;      // what pdftotext reads back
        QString replaced;  // what AddText reports
    } cases[] = {
        {QStringLiteral("José Müller, 5 €"), QStringLiteral("José Müller, 5 €"), QString()},
        {QStringLiteral("He said ″yes″ – ‘ok’"), QStringLiteral("He said \"yes\" – ‘ok’"), QString()},
        {QStringLiteral("Zoë 日本 ✓"), QStringLiteral("Zoë ?? ?"), QStringLiteral("日本✓")},
        {QStringLiteral("a (b) \\ c"), QStringLiteral("a (b) \\ c"), QString()},
    };
    const QString path = Fixture({FixturePage{}});
    const std::unique_ptr<Document> document = Document::Open(path);
    // Has to exist before the first AddText, since the lines counted below are logged while the
    // text is drawn.
    testsupport::LogCapture log;
    double y = 600;
    for (const auto& c : cases) {
        // The last argument is the name under which the log mentions the text; "Field 7" appears
        // again in the expected line below.
        EXPECT_EQ(document->AddText(0, c.typed, QString(), 14, 72, y, 0xFF000000, 0, QStringLiteral("Field 7")),
                  c.replaced)
            << c.typed.toStdString();
        // Each text gets its own baseline, 40 points lower, so that pdftotext returns one line per
        // case in the order of the cases.
        y -= 40;
    }
    document->SaveAs(path);
    EXPECT_TRUE(PassesQpdfCheck(path));
    QStringList read = TextOfPage(path, 0).split(u'\n', Qt::SkipEmptyParts);
    read.removeFirst();  // the page's title
    QStringList expected;
    for (const auto& c : cases) expected << c.read;
    EXPECT_EQ(read, expected);
    // Only one of the four cases has unknown characters, and its three characters share a single
    // log line.
    EXPECT_EQ(log.LinesWith(QStringLiteral("characters outside the font's encoding")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("PDF text of Field 7: characters outside the font's encoding drawn as "
                                           "\"?\": 日本✓"))
                  .size(),
              1)
        << log.Lines().join(u'\n').toStdString();
    // The result is not examined; the call checks that the page can be rendered and passes a name
    // for the picture.
    RenderWithPdftoppm(path, 0, 96, QStringLiteral("pdf_text_encoding"));

    // What a caller asks before drawing: each character that would be "?", once, in order.
    for (const auto& c : cases) EXPECT_EQ(pdf::UndrawableCharacters(c.typed), c.replaced) << c.typed.toStdString();
    // The letter Ł occurs three times and is returned once, followed by ź; ó is in the encoding
    // and left out.
    EXPECT_EQ(pdf::UndrawableCharacters(QStringLiteral("Łukasz Łódź Ł")), QStringLiteral("Łź"));
    // A line break counts as undrawable too, so a caller has to split a text into lines before
    // drawing it.
    EXPECT_EQ(pdf::UndrawableCharacters(QStringLiteral("two\nlines")), QStringLiteral("\n"));
}

TEST_F(PdfDocumentTest, ACrossIsAddedAsATransparentImageAndCountedOnItsPage) {
    const QString original = Fixture({FieldsPage(), FixturePage{}});
    const QString filled = folder.File(QStringLiteral("filled.pdf"));
    // The picture needs whole pixels, while its place on the page is given in points with the
    // exact width and height, so the rounding does not change the size drawn.
    const int width = int(std::lround(kCircleRect.Width())), height = int(std::lround(kCircleRect.Height()));
    {
        const std::unique_ptr<Document> document = Document::Open(original);
        EXPECT_EQ(document->ImageCount(0), 0);
        // The result is the index of the new image on its page, 0 for the first one.
        EXPECT_EQ(document->AddPicture(0, CrossPicture(width, height), kCircleRect.Left, kCircleRect.Bottom,
                                       kCircleRect.Width(), kCircleRect.Height()),
                  0);
        EXPECT_EQ(document->ImageCount(0), 1);
        EXPECT_EQ(document->BitmapCount(0), 1);
        EXPECT_EQ(document->ImageCount(1), 0);
        // A second picture on the same page is the next image of that page.
        EXPECT_EQ(document->AddPicture(0, CrossPicture(20, 20), 500, 100, 20, 20), 1);
        // The index is counted per page: the first picture on page 1 gets 0 although two were
        // already added to page 0.
        EXPECT_EQ(document->AddPicture(1, CrossPicture(20, 20), 500, 100, 20, 20), 0);
        Annotation circle = document->GetAnnotation(0, 2);
        circle.Flags |= pdf::afNoView;
        document->SetAnnotation(0, 2, circle);
        document->SaveAs(filled);
    }
    EXPECT_TRUE(PassesQpdfCheck(filled));
    const std::unique_ptr<Document> reopened = Document::Open(filled);
    // The counts must survive the save and come out of the file again, two images on the first
    // page and one on the second.
    EXPECT_EQ(reopened->ImageCount(0), 2);
    EXPECT_EQ(reopened->ImageCount(1), 1);

    const int dpi = 144;
    const QImage before = RenderWithPdftoppm(original, 0, dpi);
    const QImage after = RenderWithPdftoppm(filled, 0, dpi, QStringLiteral("pdf_cross_filled"));
    const pdf::PageGeometry geometry(PageRect{0, 792, 612, 0}, 0);
    const QRect circle = PixelRect(geometry, after, kCircleRect);
    // The second picture was placed by its lower left corner (500, 100) at 20 by 20 points, which
    // gives left 500, top 120, right 520, bottom 100.
    const QRect extra = PixelRect(geometry, after, {500, 120, 520, 100});
    // Dark at the centre where the arms cross; the page's white at the corners, where
    // the picture is transparent.
    EXPECT_GT(DarkPixels(after, QRect(circle.center() - QPoint(4, 4), QSize(9, 9))), 20);
    // A fifth of the size keeps clear of the lines. In a square picture of side w they reach w/4 ×
    // 0.707, about 0.18 w, from the centre, so they end about 0.32 w from each edge.
    const QSize corner(circle.width() / 5, circle.height() / 5);
    for (const QPoint at : {circle.topLeft(), QPoint(circle.right() - corner.width(), circle.top()),
                            QPoint(circle.left(), circle.bottom() - corner.height()),
                            circle.bottomRight() - QPoint(corner.width(), corner.height())}) {
        const QRect area(at, corner);
        EXPECT_EQ(DarkPixels(after, area, 250), 0) << at.x() << "," << at.y();
    }
    EXPECT_GT(RedPixels(before, Grown(circle, 3)), 100);
    EXPECT_EQ(RedPixels(after, Grown(circle, 3)), 0);
    // Both pictures have their own allowed area, the extra one with a smaller margin since no
    // annotation border lies around it.
    EXPECT_EQ(DifferentPixelsOutside(before, after, {Grown(circle, 4), Grown(extra, 2)}), 0);
}

TEST_F(PdfDocumentTest, RendersTheDocumentAsChangedAfterEachChange) {
    const std::unique_ptr<Document> document = Document::Open(Fixture({FieldsPage()}));
    const double scale = 1.5;
    const QImage opened = document->Render(0, scale);
    // 612 × 1.5 = 918 and 792 × 1.5 = 1188; a different size would make the pixel rectangles below
    // point at the wrong places.
    ASSERT_EQ(opened.size(), QSize(918, 1188));
    const pdf::PageGeometry geometry = document->Geometry(0);
    const QRect square = PixelRect(geometry, opened, kSquareRect);
    EXPECT_GT(RedPixels(opened, Grown(square, 3)), 100);

    Annotation a = document->GetAnnotation(0, 1);
    a.Flags |= pdf::afNoView;
    document->SetAnnotation(0, 1, a);
    // Rendered from the open document without a save between, so a picture kept from before the
    // change would fail here.
    const QImage hidden = document->Render(0, scale);
    EXPECT_EQ(RedPixels(hidden, Grown(square, 3)), 0);
    EXPECT_EQ(DifferentPixelsOutside(opened, hidden, {Grown(square, 4)}), 0);

    document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("Helvetica"), 12, kSquareRect.Left,
                      kSquareRect.Top - 12);
    const QImage drawn = document->Render(0, scale);
    drawn.save(ScreenshotDir() + QStringLiteral("/pdf_render_after_fill.png"));
    EXPECT_GT(DarkPixels(drawn, square), 50);
    // No margin is allowed this time: the text must stay strictly inside the field's own
    // rectangle.
    EXPECT_EQ(DifferentPixelsOutside(hidden, drawn, {square}), 0);

    // A part of the page at four times: the same pixels as that part of the whole page.
    const QImage whole = document->Render(0, 4 * scale);
    // The part is given in pixels of the enlarged page. At 4 × 1.5 = 6 pixels per point that page
    // is 3672 by 4752, so the part lies well inside it.
    const QRect part(400, 500, 300, 200);
    // Compared pixel for pixel, so a part may be put next to other parts of the page without a
    // visible seam.
    EXPECT_EQ(document->Render(0, 4 * scale, part), whole.copy(part));
}

TEST_F(PdfDocumentTest, GeometryMatchesWhereTheRendererDrawsOnRotatedAndCroppedPages) {
    // A blue mark at a known place of the page, found again through the conversion.
    const PageRect mark{300, 430, 320, 410};
    std::vector<FixturePage> pages;
    // The pages are made in this order so that page n is turned by n × 90 degrees, which the
    // checks below rely on.
    for (const int rotate : {0, 90, 180, 270}) {
        FixturePage page;
        page.rotate = rotate;
        page.cropBox = PageRect{50, 700, 500, 100};
        // The PDF operators set blue as the fill colour and fill a 20 by 20 square with its lower
        // left corner at (300, 410). That is the rectangle of mark above, with its centre at (310,
        // 420).
        page.content = "0 0 1 rg 300 410 20 20 re f\n";
        pages.push_back(page);
    }
    const QString path = Fixture(pages);
    const std::unique_ptr<Document> document = Document::Open(path);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const pdf::PageGeometry geometry = document->Geometry(page);
        EXPECT_EQ(geometry.Rotation(), page * 90);
        EXPECT_EQ(geometry.CropBox(), (PageRect{50, 700, 500, 100}));
        // The crop box is 500 - 50 = 450 wide and 700 - 100 = 600 high; the quarter turns of pages
        // 1 and 3 swap the two.
        EXPECT_EQ(document->PageSize(page), page % 2 ? QSizeF(600, 450) : QSizeF(450, 600));
        for (const bool byPdftoppm : {false, true}) {
            // Both pictures have two pixels per point, 144 dots per inch in pdftoppm and scale 2
            // in Render, so the same checks serve for both renderers.
            const QImage image = byPdftoppm ? RenderWithPdftoppm(path, page, 144,
                                                                 QStringLiteral("pdf_rotated_%1").arg(page * 90))
                                            : document->Render(page, 2).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(QSizeF(image.size()), document->PageSize(page) * 2);
            // The blue pixels' box.
            QRect blue;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    // Joins all clearly blue pixels into one box. The limits leave out pale pixels
                    // at the edges, where the blue is mixed with the white of the page.
                    if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) blue |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(blue.isEmpty());
            // The conversion to QRectF gives the true middle of the box, where QRect's own centre
            // is rounded to a whole pixel.
            const std::optional<QPointF> centre = geometry.DeviceToPage(image.size(), QRectF(blue).center());
            ASSERT_TRUE(centre.has_value());
            // The tolerance of 1 point equals 2 pixels here, far less than an ignored crop offset
            // or a wrong rotation would cause.
            EXPECT_NEAR(centre->x(), 310, 1.0);
            EXPECT_NEAR(centre->y(), 420, 1.0);
            // Checks the opposite direction, from page to view. One side is grown and the other
            // shrunk by a pixel, so rounding of the edges does not matter.
            EXPECT_EQ(Grown(blue, 1).contains(PixelRect(geometry, image, mark).adjusted(1, 1, -1, -1)), true);
        }
    }
}

TEST_F(PdfDocumentTest, ASaveThatCannotWriteLeavesTheOriginalAndNoTemporaryFile) {
    const QString dir = folder.File(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/document.pdf");
    WriteFixture(path, {FieldsPage()});
    const QByteArray bytes = FileBytes(path);
    const std::unique_ptr<Document> document = Document::Open(path);
    document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("helvetica"), 12, 100, 580);
    // Without write permission on the folder no new file can be created in it, not even a
    // temporary one beside the document.
    ASSERT_EQ(::chmod(dir.toLocal8Bit().constData(), 0555), 0);
    bool raised = false;
    // CAP_DAC_OVERRIDE lets a privileged process write in spite of the folder's mode, so the save
    // would succeed without giving it up here.
    RunWithoutCapabilities({CAP_DAC_OVERRIDE}, [&] {
        try {
            document->SaveAs(path);
        } catch (const pdf::EPdfError& e) {
            // A flag is kept instead of using EXPECT_THROW because the message matters as well: it
            // must name the file that could not be saved.
            raised = e.Message().contains(path);
        }
    });
    ::chmod(dir.toLocal8Bit().constData(), 0755);
    EXPECT_TRUE(raised);
    EXPECT_EQ(FileBytes(path), bytes);
    // The document as the only entry shows that no partly written file was left behind.
    EXPECT_EQ(FolderEntries(dir), QStringList{QStringLiteral("document.pdf")});
}

TEST_F(PdfDocumentTest, ASaveWhoseRenameFailsLeavesTheOriginalAndRemovesTheTemporaryFile) {
    // A shared folder (sticky, writable by all) that belongs to another user, as does
    // the file: a new file can be written there, but the other user's file cannot be
    // replaced.
    const QString dir = folder.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/document.pdf");
    WriteFixture(path, {FieldsPage()});
    const QByteArray bytes = FileBytes(path);
    const uid_t nobody = 65534;
    // Giving a file to another user needs privilege, so this has to come before the capabilities
    // are dropped; without it the test stops here.
    ASSERT_EQ(::chown(path.toLocal8Bit().constData(), nobody, nobody), 0);
    ASSERT_EQ(::chown(dir.toLocal8Bit().constData(), nobody, nobody), 0);
    // In a folder with the sticky bit, an entry may be replaced or removed only by its owner, the
    // folder's owner or a process with CAP_FOWNER. The process can thus create files there but not
    // rename one over document.pdf.
    ASSERT_EQ(::chmod(dir.toLocal8Bit().constData(), 01777), 0);
    const std::unique_ptr<Document> document = Document::Open(path);
    document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("helvetica"), 12, 100, 580);

    bool raised = false;
    // CAP_FOWNER has to go as well, since it lifts the sticky rule and would let the rename
    // succeed.
    RunWithoutCapabilities({CAP_DAC_OVERRIDE, CAP_FOWNER}, [&] {
        // The same save under a new name works there: only the rename is refused.
        document->SaveAs(dir + QStringLiteral("/copy.pdf"));
        try {
            document->SaveAs(path);
        } catch (const pdf::EPdfError& e) {
            raised = e.Message().contains(path);
        }
    });
    EXPECT_TRUE(raised);
    EXPECT_EQ(FileBytes(path), bytes);
    // The copy is expected, as its save worked. Any third name would be the temporary file of the
    // refused save.
    EXPECT_EQ(FolderEntries(dir), (QStringList{QStringLiteral("copy.pdf"), QStringLiteral("document.pdf")}));
    // The successful save under the same limits has to be a complete document, not just a file
    // that exists.
    EXPECT_TRUE(PassesQpdfCheck(dir + QStringLiteral("/copy.pdf")));
}

TEST_F(PdfDocumentTest, RefusesFilesThatAreNoPdfAndIndexesOutOfRange) {
    const QString text = folder.File(QStringLiteral("notes.pdf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("These are notes, not a PDF document.\n");
    file.close();
    const QString empty = folder.File(QStringLiteral("empty.pdf"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement with nothing written.
    QFile(empty).open(QIODevice::WriteOnly);
    // Three different ways to fail: no file at all, a file with other content, and a file of zero
    // bytes. Each must raise the same exception type and name the path.
    for (const QString& path : {folder.File(QStringLiteral("missing.pdf")), text, empty}) {
        try {
            Document::Open(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const pdf::EPdfError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }

    // The fixture has one page with four annotations, so page 1 and annotation 4 are the first
    // indexes past the end, while -1 tests the lower bound.
    const std::unique_ptr<Document> document = Document::Open(Fixture({FieldsPage()}));
    EXPECT_THROW(document->Annotations(1), rtl::EListError);
    EXPECT_THROW(document->Render(-1, 1), rtl::EListError);
    EXPECT_THROW(document->GetAnnotation(0, 4), rtl::EListError);
    EXPECT_THROW(document->SetAnnotation(0, -1, Annotation{}), rtl::EListError);
    // Bad values at a valid page raise a different exception than bad indexes: here a null image,
    // then a width of 0, then a font size of 0.
    EXPECT_THROW(document->AddPicture(0, QImage(), 0, 0, 10, 10), rtl::EArgumentException);
    EXPECT_THROW(document->AddPicture(0, CrossPicture(4, 4), 0, 0, 0, 10), rtl::EArgumentException);
    EXPECT_THROW(document->AddText(0, QStringLiteral("x"), QString(), 0, 0, 0), rtl::EArgumentException);
}

}  // namespace
