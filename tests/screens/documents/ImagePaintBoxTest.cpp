// The image paint box driven through a window as a finger would: a page smaller than
// the box keeps only the strokes on it; a larger one shows its top-left part and pans
// within its edges; strokes drawn before and after a pan land in the written JPEG at
// their image positions; a tap draws nothing; the next page clears the modified mark.

#include "screens/documents/ImagePaintBox.h"

#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "screens/documents/DocumentPages.h"
#include "tests/screens/documents/support/DocumentsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

using documentstest::HasDark;
using documentstest::Near;
using TTool = TImagePaintBox::TFunctionDraw;

namespace {

// A page whose pixels tell where they come from: red grows with x, green with y.
ui::Bitmap Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return ui::Bitmap(image);
}

ui::Bitmap White(int width, int height) {
    ui::Bitmap bitmap(width, height);
    bitmap.Clear(ui::Colors::White);
    return bitmap;
}

// A box of 400 by 300 at (20, 40) on a form in a window.
struct PaintBoxWindow : ::testing::Test {
    ui::Form form;
    TImagePaintBox* box = new TImagePaintBox(&form);
    ui::WindowHost host{form};

    PaintBoxWindow() {
        form.SetSize(480, 400);
        box->SetBounds(20, 40, 400, 300);
        box->SetParent(&form);
        host.Show();
        box->ResizeBitmap();
        box->SetThickness(4);
    }
    void Send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = p + QPointF(20, 40);
        QMouseEvent event(type, at, host.Widget()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(host.Widget(), &event);
    }
    // A press, moves in steps of at most 10 points, and the release.
    void Drag(std::vector<QPointF> points) {
        Send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (size_t i = 1; i < points.size(); ++i) {
            const QPointF from = points[i - 1], to = points[i];
            const int steps = std::max(1, int(QLineF(from, to).length() / 10));
            for (int s = 1; s <= steps; ++s)
                Send(QEvent::MouseMove, from + (to - from) * (double(s) / steps), Qt::NoButton, Qt::LeftButton);
        }
        Send(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    }
    QImage Written() {
        QImage image;
        image.loadFromData(box->SaveToJpeg(), "JPG");
        return image;
    }
};

TEST_F(PaintBoxWindow, ASmallPageKeepsOnlyTheStrokesOnIt) {
    box->LoadFromBitmap(White(200, 100));
    EXPECT_EQ(box->GetWidth(), 200);
    EXPECT_EQ(box->GetHeight(), 100);
    // One stroke inside the page, one beyond it (in the box, below the page).
    Drag({{20, 50}, {180, 50}});
    Drag({{20, 200}, {380, 200}});
    EXPECT_TRUE(box->IsModified());
    const QImage written = Written();
    ASSERT_EQ(written.size(), QSize(200, 100));
    EXPECT_TRUE(HasDark(written, QRect(90, 45, 20, 10)));
    EXPECT_FALSE(HasDark(written, QRect(0, 0, 200, 30)));
}

TEST_F(PaintBoxWindow, ALargePageShowsItsTopLeftAndPansWithinItsEdges) {
    struct Case {
        const char* what;
        std::vector<std::vector<QPointF>> drags;
        QPoint offset;
    };
    const Case cases[] = {
        {"a drag by (-50, -30)", {{{200, 150}, {150, 120}}}, {50, 30}},
        {"two drags add up", {{{200, 150}, {150, 120}}, {{200, 150}, {190, 140}}}, {60, 40}},
        {"far left and up stops at the bottom-right edge", {{{390, 290}, {0, 0}}, {{390, 290}, {0, 0}}}, {400, 300}},
        {"right and down stops at the origin", {{{10, 10}, {300, 250}}}, {0, 0}},
        {"back again", {{{200, 150}, {100, 100}}, {{100, 100}, {150, 130}}}, {50, 20}},
    };
    for (const Case& c : cases) {
        box->LoadFromBitmap(Gradient(800, 600));
        box->SetFuncDraw(TTool::fdMove);
        EXPECT_EQ(box->VisibleRect(), QRect(0, 0, 400, 300)) << c.what;
        for (const auto& drag : c.drags) Drag(drag);
        EXPECT_EQ(box->VisibleRect().topLeft(), c.offset) << c.what;
        EXPECT_EQ(box->VisibleRect().size(), QSize(400, 300)) << c.what;
        // The box shows the image from the offset.
        const QRgb shown = box->DrawingBitmap().Image().pixel(5, 7);
        EXPECT_EQ(qRed(shown), (c.offset.x() + 5) % 256) << c.what;
        EXPECT_EQ(qGreen(shown), (c.offset.y() + 7) % 256) << c.what;
        EXPECT_FALSE(box->IsModified()) << c.what;
    }
}

TEST_F(PaintBoxWindow, StrokesBeforeAndAfterAPanAreWrittenAtTheirImagePositions) {
    box->LoadFromBitmap(White(800, 600));
    box->SetFuncDraw(TTool::fdPen);
    Drag({{50, 100}, {150, 100}});
    box->SetFuncDraw(TTool::fdMove);
    Drag({{300, 250}, {100, 100}});  // the view moves by (200, 150)
    ASSERT_EQ(box->VisibleRect().topLeft(), QPoint(200, 150));
    box->SetFuncDraw(TTool::fdPen);
    Drag({{50, 100}, {150, 100}});  // at (250 .. 350, 250) of the image

    const QImage written = Written();
    ASSERT_EQ(written.size(), QSize(800, 600));
    EXPECT_TRUE(HasDark(written, QRect(95, 98, 10, 5)));
    EXPECT_TRUE(HasDark(written, QRect(295, 248, 10, 5)));
    // Nowhere else: not at the second stroke's box position, not at the first one's
    // position seen through the pan.
    EXPECT_FALSE(HasDark(written, QRect(60, 200, 80, 100)));
    EXPECT_FALSE(HasDark(written, QRect(400, 0, 400, 200)));
    EXPECT_TRUE(Near(written.pixel(700, 500), Qt::white, 8));
}

TEST_F(PaintBoxWindow, ATapDrawsNothingAndTheNextPageClearsTheMark) {
    box->LoadFromBitmap(White(300, 200));
    Drag({{100, 100}});
    EXPECT_FALSE(box->IsModified());
    EXPECT_FALSE(HasDark(Written(), QRect(0, 0, 300, 200)));
    // A move within the same pixel draws nothing either.
    Drag({{100, 100}, {100.2, 100.3}});
    EXPECT_FALSE(box->IsModified());

    Drag({{10, 10}, {60, 60}});
    EXPECT_TRUE(box->IsModified());
    box->LoadFromBitmap(White(300, 200));
    EXPECT_FALSE(box->IsModified());
    EXPECT_FALSE(HasDark(Written(), QRect(0, 0, 300, 200)));

    // No tool: nothing is drawn and nothing pans.
    box->SetFuncDraw(TTool::fdNone);
    Drag({{10, 10}, {60, 60}});
    EXPECT_FALSE(box->IsModified());
}

TEST_F(PaintBoxWindow, ThePageIsWrittenAsJpegAtQuality93) {
    box->LoadFromBitmap(Gradient(320, 240));
    const QByteArray written = box->SaveToJpeg();
    EXPECT_TRUE(written.startsWith("\xFF\xD8"));
    EXPECT_EQ(written, box->FullImage().SaveToJpeg(documentpages::kJpegQuality));
    EXPECT_NE(written, box->FullImage().SaveToJpeg(50));
}

}  // namespace
