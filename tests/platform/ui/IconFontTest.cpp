// The icon font's drawings: every letter the screens show in the icon font draws a
// pictogram of its own (not the square of a letter without a drawing) that stays
// inside its square cell; a sheet of them all, each with its meaning beneath, is kept
// in the screenshot folder at one and two device pixels per point.

#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/internal/QtConvert.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>

using namespace ui;

namespace {

struct ScreenGlyph {
    char letter;
    const char* meaning;  // what the screens show it for
};

// Every letter the screens draw in the icon font, with the buttons or labels that show it.
const ScreenGlyph kScreenGlyphs[] = {
    {'C', "circle (back layer)"},      {'p', "tile (back layer)"},        {'h', "check box (back)"},
    {'U', "done, ticked"},             {'%', "failed, cancel"},           {'0', "cross"},
    {'1', "pencil"},                   {'2', "plus"},                     {'c', "add"},
    {'$', "remove, delete"},           {'#', "more, menu"},               {'q', "info"},
    {'r', "view, recommended info"},   {'T', "back"},                     {'H', "forward, next, open"},
    {'F', "previous"},                 {'u', "search"},                   {'(', "zoom to fit"},
    {'L', "notes & measures"},         {'P', "note"},                     {'w', "project file: new, view"},
    {'z', "photos"},                   {'D', "operating schedule"},       {'N', "qualification"},
    {'Z', "recommend"},                {'M', "controlled items"},         {'v', "area count"},
    {'B', "open to edit"},             {'a', "account"},                  {'s', "sync"},
    {'X', "move"},                     {'W', "document, material list, upload"}, {'I', "directions"},
    {'o', "case complete"},            {'A', "measure qualifications"},   {'O', "delete"},
    {'t', "delete drawing"},           {'[', "view (no tool)"},           {'e', "area, drawing"},
    {'&', "pen"},                      {'Q', "undo"},                     {'R', "proposals, report"},
};

// A letter no screen uses: it shows the square of a letter without a drawing.
const QChar kUnused(0xE000);

// The letter drawn in black through the canvas, as a text of the icon font fills its
// cell: a transparent bitmap of `size` by `size` pixels.
QImage Drawn(QChar letter, int size) {
    Bitmap bitmap(size, size);
    Canvas& canvas = bitmap.GetCanvas();
    canvas.Clear(0x00000000);
    TextLayout layout;
    layout.SetFont({IconFontFamily(), float(size), 0});
    layout.SetColor(Colors::Black);
    layout.SetText(QString(letter));
    canvas.DrawTextLayout(layout, {0, 0}, 1);
    return bitmap.Image().copy();
}

// Pixels whose coverage differs by more than a quarter between two drawings.
int DifferentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 64) ++n;
    return n;
}

int InkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 64) ++n;
    return n;
}

TEST(IconFont, EveryLetterTheScreensUseDrawsItsOwnPictogram) {
    // The comparison tells the square of a letter without a drawing.
    ASSERT_EQ(DifferentPixels(Drawn(kUnused, 48), Drawn(QChar(0xE001), 48)), 0);
    for (const int size : {16, 48}) {
        const QImage square = Drawn(kUnused, size);
        for (const ScreenGlyph& g : kScreenGlyphs) {
            const QImage drawn = Drawn(QLatin1Char(g.letter), size);
            EXPECT_GT(DifferentPixels(drawn, square), size * size / 25) << g.letter << " (" << g.meaning << ") at " << size;
            EXPECT_GT(InkedPixels(drawn), size * size / 20) << g.letter << " (" << g.meaning << ") at " << size;
        }
    }
}

TEST(IconFont, EveryDrawingStaysInsideItsCell) {
    const QRectF cell(0, 0, 1, 1);
    for (const ScreenGlyph& g : kScreenGlyphs) {
        const QRectF bounds = internal::IconGlyph(QLatin1Char(g.letter)).boundingRect();
        EXPECT_TRUE(cell.contains(bounds)) << g.letter << " (" << g.meaning << "): " << bounds.left() << ',' << bounds.top()
                                           << ' ' << bounds.right() << ',' << bounds.bottom();
    }
}

// Letters that mean different things draw differently; those that share a meaning
// may share a drawing.
TEST(IconFont, NewPictogramsDifferFromTheOthers) {
    const char shared[][2] = {{'F', 'T'}, {'O', 't'}, {'%', '0'}, {'c', '2'}, {'L', 'P'}};
    auto sharing = [&](char a, char b) {
        for (const auto& pair : shared)
            if ((pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a)) return true;
        return false;
    };
    for (const char letter : {'I', 'o', 'A', 'O', 'F', '[', 'e', '&', 'Q', 't', 'B', 'r', 'w', 'R'}) {
        const QImage drawn = Drawn(QLatin1Char(letter), 48);
        for (const ScreenGlyph& other : kScreenGlyphs) {
            if (other.letter == letter || sharing(letter, other.letter)) continue;
            EXPECT_GT(DifferentPixels(drawn, Drawn(QLatin1Char(other.letter), 48)), 48 * 48 / 25)
                << letter << " looks like " << other.letter << " (" << other.meaning << ")";
        }
    }
}

// The sheet: one tile per letter with the glyph at 48 and at 16 points over a faint
// outline of its cells, the letter and its meaning beneath.
TEST(IconFont, GlyphSheet) {
    constexpr float kTileWidth = 96, kTileHeight = 100, kColumns = 8;
    const int rows = int((std::size(kScreenGlyphs) + kColumns - 1) / kColumns);
    Form form;
    form.SetBounds(0, 0, kTileWidth * kColumns, 10 + rows * kTileHeight);
    form.SetFill(Colors::White);
    auto add = [&](Control* control, float x, float y, float w, float h) {
        control->SetBounds(x, y, w, h);
        control->SetParent(&form);
    };
    for (size_t i = 0; i < std::size(kScreenGlyphs); ++i) {
        const ScreenGlyph& g = kScreenGlyphs[i];
        const float x = float(i % int(kColumns)) * kTileWidth, y = 10 + float(i / int(kColumns)) * kTileHeight;
        for (const auto& [left, size] : {std::pair{8.f, 48.f}, std::pair{66.f, 16.f}}) {
            auto* cell = new Rectangle(&form);
            cell->SetFillColor(0xFFF4F4F4);
            cell->SetStrokeColor(0xFFDDDDDD);
            add(cell, x + left, y, size, size);
            auto* glyph = new Text(&form);
            glyph->SetFont({IconFontFamily(), size, 0});
            glyph->SetColor(Colors::Black);
            glyph->SetWordWrap(false);
            glyph->SetText(QString(QLatin1Char(g.letter)));
            add(glyph, x + left, y, size, size);
        }
        auto* caption = new Text(&form);
        caption->SetFont({QString(), 10, 0});
        caption->SetColor(0xFF333333);
        caption->SetHorzTextAlign(TextAlign::Leading);
        caption->SetVertTextAlign(TextAlign::Leading);
        caption->SetWordWrap(true);
        caption->SetText(QStringLiteral("\"%1\" %2").arg(QLatin1Char(g.letter)).arg(QString::fromUtf8(g.meaning)));
        add(caption, x + 8, y + 54, kTileWidth - 12, 40);
    }
    for (const float scale : {1.f, 2.f}) {
        const QImage image = RenderForm(form, scale);
        ASSERT_TRUE(image.save(uitest::ScreenshotDir() + (scale == 1 ? QStringLiteral("/IconFontGlyphs.png")
                                                                      : QStringLiteral("/IconFontGlyphs@2x.png"))));
        // Ink in every large cell.
        for (size_t i = 0; i < std::size(kScreenGlyphs); ++i) {
            const float x = float(i % int(kColumns)) * kTileWidth + 8, y = 10 + float(i / int(kColumns)) * kTileHeight;
            EXPECT_FALSE(uitest::InkBox(image, QRectF(x, y, 48, 48), 0xFFF4F4F4, 80).isEmpty()) << kScreenGlyphs[i].letter;
        }
    }
}

}  // namespace
