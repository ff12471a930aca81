// The QPainter canvas on the offscreen platform: the test form rendered to PNG at
// one and two device pixels per point (kept in the screenshot folder) and probed by
// region; and single canvas operations (blending off, clipping, saved state, radial
// gradient, bitmaps) checked by their pixels; a long free-hand stroke against Qt's
// stroker, and a dense one against the union of its segments drawn one by one.

#include "platform/ui/PainterCanvas.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/PathData.h"
#include "platform/ui/internal/PolylineStroke.h"
#include "tests/platform/ui/support/TestForm.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <random>

using namespace ui;
using uitest::InkBox;
using uitest::Near;
using uitest::PixelAt;

namespace {

void ExpectTestForm(const QImage& image) {
    const float s = float(image.devicePixelRatio());
    EXPECT_EQ(image.width(), int(768 * s));
    EXPECT_TRUE(Near(PixelAt(image, 5, 5), uitest::kHeaderGreen));
    EXPECT_TRUE(Near(PixelAt(image, 700, 500), Colors::White));        // empty client area
    EXPECT_TRUE(Near(PixelAt(image, 120, 140), uitest::kCardRed));     // card centre
    EXPECT_TRUE(Near(PixelAt(image, 21, 81), Colors::White));          // outside its rounded corner
    EXPECT_TRUE(Near(PixelAt(image, 320, 140), 0xFF7F7FFF, 2));        // blue at 50 % over white
    EXPECT_TRUE(Near(PixelAt(image, 480, 140), uitest::kDiscGreen));   // disc centre
    EXPECT_TRUE(Near(PixelAt(image, 422, 82), Colors::White));         // corner of the disc's box
    EXPECT_TRUE(Near(PixelAt(image, 510, 290), 0xFF666666, 2));        // black, disabled: 60 %
    EXPECT_TRUE(Near(PixelAt(image, 10, 1010), uitest::kFooterGrey));
    EXPECT_TRUE(Near(PixelAt(image, 10, 984.2f), uitest::kFooterLine, 3));  // the top side only
    EXPECT_TRUE(Near(PixelAt(image, 10, 1022.5f), uitest::kFooterGrey));   // no bottom side

    // Text: ink inside the title's and the paragraph's boxes, none below the
    // paragraph's box (its third line is the last).
    const QRect title = InkBox(image, QRectF(0, 0, 768, 60), uitest::kHeaderGreen);
    EXPECT_GT(title.width(), 100 * s);
    EXPECT_GE(title.left(), 20 * s - 1);
    const QRect para = InkBox(image, QRectF(20, 240, 400, 60), Colors::White);
    EXPECT_GT(para.height(), 40 * s);
    EXPECT_TRUE(InkBox(image, QRectF(20, 301, 400, 30), Colors::White).isEmpty());
    // Glyphs of the icon font: eight cells of 48 points, each with ink.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(InkBox(image, QRectF(20 + 48 * i, 390, 48, 48), Colors::White).isEmpty()) << "glyph " << i;
    EXPECT_TRUE(Near(PixelAt(image, 44, 414), 0xFF009900));  // the centre of the disc glyph "C"
}

TEST(PainterCanvas, TestFormAtOneAndTwoPixelsPerPoint) {
    uitest::TestForm t;
    ExpectTestForm(uitest::RenderAndSave(t.form, "TestForm"));
    const QImage hi = uitest::RenderAndSave(t.form, "TestForm@2x", 2);
    ExpectTestForm(hi);
    // At 2x a 1-point line covers two device pixels.
    EXPECT_TRUE(Near(hi.pixelColor(20, 1968).rgba(), uitest::kFooterLine, 3));
    EXPECT_TRUE(Near(hi.pixelColor(20, 1969).rgba(), uitest::kFooterLine, 3));
}

// A 100 by 100 bitmap, filled red, and its canvas.
struct OnBitmap : ::testing::Test {
    Bitmap bitmap{100, 100};
    Canvas& canvas = bitmap.GetCanvas();
    OnBitmap() { canvas.Clear(Colors::Red); }
    TAlphaColor At(int x, int y) { return bitmap.Pixel(x, y); }
};

TEST_F(OnBitmap, BlendingOffReplacesThePixels) {
    canvas.SetBlending(false);
    canvas.FillRect({0, 0, 50, 100}, 0, 0, 0, 1, Brush::Solid(0x00000000));
    canvas.SetBlending(true);
    canvas.FillRect({50, 0, 100, 100}, 0, 0, 0, 1, Brush::Solid(0x00000000));
    EXPECT_EQ(AlphaOf(At(25, 50)), 0);
    EXPECT_EQ(At(75, 50), Colors::Red);
}

TEST_F(OnBitmap, ClipAndMatrixComeBackWithTheSavedState) {
    const int token = canvas.SaveState();
    canvas.SetMatrix(Matrix::Translation(50, 0));
    canvas.IntersectClipRect({0, 0, 25, 100});
    canvas.FillRect({0, 0, 100, 100}, 0, 0, 0, 1, Brush::Solid(Colors::Blue));
    canvas.RestoreState(token);
    canvas.FillRect({0, 90, 10, 100}, 0, 0, 0, 1, Brush::Solid(Colors::White));
    EXPECT_EQ(At(60, 10), Colors::Blue);
    EXPECT_EQ(At(80, 10), Colors::Red);   // clipped away
    EXPECT_EQ(At(5, 95), Colors::White);  // drawn at the origin again, unclipped
}

TEST_F(OnBitmap, RadialGradientRunsFromTheCentreToTheRim) {
    canvas.Clear(Colors::White);
    canvas.FillEllipse({0, 0, 100, 100}, 1,
                       Brush::RadialGradient({{0x0087C3DC, 0}, {0xFF87C3DC, 1}}));
    EXPECT_TRUE(Near(At(50, 50), Colors::White, 10));  // transparent at the centre over white
    EXPECT_TRUE(Near(At(50, 25), BlendColor(Colors::White, 0xFF87C3DC, 0.5f), 12));
    EXPECT_TRUE(Near(At(50, 2), 0xFF87C3DC, 30));
}

TEST_F(OnBitmap, StrokesAndBitmapsLandWhereAsked) {
    canvas.Clear(Colors::White);
    Stroke dotted = Stroke::Solid(Colors::Black, 2);
    dotted.dash = StrokeDash::Dot;
    canvas.DrawLine({0, 10}, {100, 10}, 1, dotted);
    int dark = 0;
    for (int x = 0; x < 100; ++x) dark += AlphaOf(At(x, 10)) == 255 && RedOf(At(x, 10)) < 64;
    EXPECT_GT(dark, 20);
    EXPECT_LT(dark, 80);  // dots, not a solid line
    Bitmap blue(10, 10);
    blue.Clear(Colors::Blue);
    canvas.DrawBitmap(blue, {0, 0, 10, 10}, {60, 60, 80, 80}, 1);
    EXPECT_EQ(At(70, 70), Colors::Blue);
    EXPECT_EQ(At(85, 85), Colors::White);
    PathData tri;
    ASSERT_TRUE(tri.SetData("M0,40 l30,0 l-30,30 z"));
    canvas.FillPath(tri, 1, Brush::Solid(Colors::Red));
    EXPECT_EQ(At(5, 45), Colors::Red);
    EXPECT_EQ(At(25, 65), Colors::White);
}

// A free-hand stroke of 600 segments (drawn by the canvas's own rasterizer, as a
// long one is) looks as Qt's stroker draws it: the same ink box, nearly the same
// pixels, and a translucent pen blended once where the line crosses itself. The
// painter is translated so that part of the stroke lies left of the image.
TEST(PainterCanvas, ALongFreeHandStrokeLooksAsQtStrokesIt) {
    std::mt19937 random(107);
    std::uniform_real_distribution<float> hop(-6, 6);
    PathData path;
    QPainterPath reference;
    PointF p(150, 150);
    path.MoveTo(p);
    reference.moveTo(p.x, p.y);
    for (int i = 0; i < 600; ++i) {
        p = PointF(std::clamp(p.x + hop(random), 10.f, 290.f), std::clamp(p.y + hop(random), 10.f, 290.f));
        path.LineTo(p);
        reference.lineTo(p.x, p.y);
    }
    const struct {
        float thickness;
        TAlphaColor color;
    } cases[] = {{2, Colors::Black}, {5, 0xFF1F4FBF}, {3, 0x80CC0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thickness);
        QImage ours(300, 300, QImage::Format_ARGB32_Premultiplied), qt = ours;
        ours.fill(Qt::white);
        qt.fill(Qt::white);
        Stroke stroke = Stroke::Solid(c.color, c.thickness);
        stroke.cap = StrokeCap::Round;
        stroke.join = StrokeJoin::Round;
        {
            QPainter painter(&ours);
            painter.translate(-40.5, 7.25);
            PainterCanvas canvas(painter, 1);
            canvas.DrawPath(path, 1, stroke);
        }
        {
            QPainter painter(&qt);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-40.5, 7.25);
            painter.strokePath(reference, QPen(QColor::fromRgba(c.color), c.thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        const QRect ourBox = InkBox(ours, QRectF(0, 0, 300, 300), Colors::White);
        const QRect qtBox = InkBox(qt, QRectF(0, 0, 300, 300), Colors::White);
        EXPECT_LE((ourBox.topLeft() - qtBox.topLeft()).manhattanLength(), 2);
        EXPECT_LE((ourBox.bottomRight() - qtBox.bottomRight()).manhattanLength(), 2);
        // The pen once over white: no pixel is darker.
        const int floor = qGreen(BlendColor(Colors::White, c.color | 0xFF000000, float(qAlpha(c.color)) / 255));
        long difference = 0;
        int inked = 0, darker = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
                if (a == 0xFFFFFFFF && b == 0xFFFFFFFF) continue;
                ++inked;
                difference += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                darker += qGreen(a) < floor - 2;
            }
        ASSERT_GT(inked, 2000);
        EXPECT_LT(double(difference) / inked, 16);  // of 255, over the pixels either inked
        EXPECT_EQ(darker, 0);
    }
}

// The rasterizer's stroke of `points` beside the union of its segments stroked one
// by one, pixel by pixel, with pens of three widths.
void ExpectTheUnionOfTheSegments(const std::vector<PathPoint>& points) {
    const QSize device(60, 40);
    const QPointF offset(-3, 2.5);
    for (const float thickness : {1.f, 2.f, 3.5f}) {
        SCOPED_TRACE(thickness);
        QPoint origin;
        const QImage whole = internal::PolylineStrokeImage(points, offset, thickness, 0xFF000000, device, origin);
        ASSERT_FALSE(whole.isNull());
        std::vector<int> expected(size_t(device.width() * device.height()), 0);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            QPoint at;
            const QImage one = internal::PolylineStrokeImage(std::span(points).subspan(i, 2), offset, thickness, 0xFF000000, device, at);
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x) {
                    int& alpha = expected[size_t((at.y() + y) * device.width() + at.x() + x)];
                    alpha = std::max(alpha, qAlpha(one.pixel(x, y)));
                }
        }
        int full = 0, different = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                const QPoint inWhole = QPoint(x, y) - origin;
                const int alpha = whole.rect().contains(inWhole) ? qAlpha(whole.pixel(inWhole)) : 0;
                const int want = expected[size_t(y * device.width() + x)];
                full += alpha == 255;
                if (alpha != want && ++different <= 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << alpha << " for " << want;
            }
        EXPECT_EQ(different, 0);
        EXPECT_GT(full, 400);  // enough full tiles for passing over to matter
    }
}

// A scribble dense enough that most of its pixels are inked many times over, which
// the rasterizer passes over once they are full, is the union of its segments drawn
// one by one, to the pixel: a block filled back and forth, then a walk of long or of
// short hops in and out of it, on a box whose sides are no multiple of the
// rasterizer's tiles, cut off at the device's left and bottom edges, with pens whose
// edges are antialiased over one or two pixels. The coordinates are quarter pixels,
// so every segment's distances are computed exactly alike whichever image it lands in.
TEST(PolylineStroke, ADenseScribbleIsTheUnionOfItsSegments) {
    const struct {
        int hop, steps;
    } walks[] = {{40, 1500}, {12, 3000}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.hop);
        std::vector<PathPoint> points{{PathPointKind::MoveTo, PointF(10, 8)}};
        for (int row = 0; row < 60; ++row) {
            const float y = 8 + row * 0.5f;
            points.push_back({PathPointKind::LineTo, PointF(row % 2 ? 10 : 34, y)});
            points.push_back({PathPointKind::LineTo, PointF(row % 2 ? 10 : 34, y + 0.5f)});
        }
        std::mt19937 random(11);
        std::uniform_int_distribution<int> hop(-walk.hop, walk.hop);
        for (int i = 0; i < walk.steps; ++i) {
            const PointF last = points.back().point;
            points.push_back({PathPointKind::LineTo, PointF(std::clamp(last.x + hop(random) / 4.f, 0.f, 45.f),
                                                            std::clamp(last.y + hop(random) / 4.f, 0.f, 37.f))});
        }
        ExpectTheUnionOfTheSegments(points);
    }
}

}  // namespace
