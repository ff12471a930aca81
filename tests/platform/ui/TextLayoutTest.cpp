// Text layout with real fonts: alignment in the box, word wrap, trimming with an
// ellipsis by character and by word (also on the last line that fits when wrapping),
// the measured size, right-to-left placement, and the icon font's square cells.
// Widths depend on the font, so the cases compare against measured widths.

#include "platform/ui/TextLayout.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

const QString kEllipsis = QString(QChar(0x2026));

TextLayout& LayOut(TextLayout& l, const QString& text, SizeF max, bool wrap, TextTrimming trim) {
    l.BeginUpdate();
    l.SetFont({QString(), 16, 0});
    l.SetText(text);
    l.SetMaxSize(max);
    l.SetWordWrap(wrap);
    l.SetTrimming(trim);
    l.EndUpdate();
    return l;
}

TEST(TextLayout, AlignsTheTextInItsBox) {
    TextLayout l;
    LayOut(l, "Hello", {200, 100}, false, TextTrimming::None);
    const SizeF s = l.TextSize();
    EXPECT_GT(s.width, 20);
    EXPECT_GT(s.height, 14);
    struct Case {
        TextAlign h, v;
        float x, y;
    };
    const Case cases[] = {
        {TextAlign::Leading, TextAlign::Leading, 0, 0},
        {TextAlign::Center, TextAlign::Center, (200 - s.width) / 2, (100 - s.height) / 2},
        {TextAlign::Trailing, TextAlign::Trailing, 200 - s.width, 100 - s.height},
    };
    for (const Case& c : cases) {
        l.SetHorizontalAlign(c.h);
        l.SetVerticalAlign(c.v);
        EXPECT_NEAR(l.TextRect().left, c.x, 0.01);
        EXPECT_NEAR(l.TextRect().top, c.y, 0.01);
    }
    l.SetRightToLeft(true);  // trailing is the left side in right-to-left text
    EXPECT_NEAR(l.TextRect().left, 0, 0.01);
}

TEST(TextLayout, TrimsByCharacterAndByWord) {
    const QString text = "Equipment items recorded";
    TextLayout full;
    LayOut(full, text, {1000, 100}, false, TextTrimming::None);
    const float width = full.TextWidth() * 0.6f;

    TextLayout byChar, byWord, none;
    LayOut(byChar, text, {width, 100}, false, TextTrimming::Character);
    LayOut(byWord, text, {width, 100}, false, TextTrimming::Word);
    LayOut(none, text, {width, 100}, false, TextTrimming::None);
    ASSERT_EQ(byChar.Lines().size(), 1u);
    const QString c = byChar.Lines()[0].text, w = byWord.Lines()[0].text;
    EXPECT_TRUE(c.endsWith(kEllipsis));
    EXPECT_TRUE(w.endsWith(kEllipsis));
    EXPECT_LE(byChar.TextWidth(), width);
    EXPECT_LE(byWord.TextWidth(), width);
    EXPECT_TRUE(text.startsWith(w.chopped(1)));
    EXPECT_EQ(w, "Equipment" + kEllipsis);  // the cut falls after a whole word
    EXPECT_GT(c.size(), w.size());           // by character, more of the text stays
    EXPECT_EQ(none.Lines()[0].text, text);   // no trimming: the text stays whole
}

TEST(TextLayout, WrapsAndEndsTheLastLineThatFitsWithAnEllipsis) {
    const QString text = "one two three four five six seven eight nine ten eleven twelve";
    TextLayout wide;
    LayOut(wide, text, {120, 1000}, true, TextTrimming::None);
    const size_t lines = wide.Lines().size();
    ASSERT_GE(lines, 4u);
    const float lineHeight = wide.Lines()[0].rect.Height();
    for (const TextLayout::Line& line : wide.Lines()) EXPECT_LE(line.rect.Width(), 120);

    TextLayout two;
    LayOut(two, text, {120, lineHeight * 2.5f}, true, TextTrimming::Word);
    ASSERT_EQ(two.Lines().size(), 2u);
    EXPECT_TRUE(two.Lines()[1].text.endsWith(kEllipsis));
    EXPECT_NEAR(two.TextHeight(), 2 * lineHeight, 0.01);
    EXPECT_FALSE(two.Lines()[0].text.endsWith(kEllipsis));
}

// A paragraph of a megabyte in a box of a few lines shows what its first thousand
// characters show there: the lines that fit, the last ending with an ellipsis when
// trimming, also when the box ends exactly on a line. The layout stops a couple of
// lines after the box: it breaks no more of the megabyte into lines than of the
// thousand characters.
TEST(TextLayout, AParagraphFarLongerThanItsBoxShowsTheLinesOfItsBeginning) {
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) text += QStringLiteral("Line %1 of the survey log. ").arg(i);
    TextLayout one;
    LayOut(one, "Line", {300, 1000}, true, TextTrimming::None);
    const float lineHeight = one.Lines()[0].rect.Height();
    const struct {
        float height;
        TextTrimming trimming;
        size_t lines;
    } cases[] = {
        {lineHeight * 0.5f, TextTrimming::None, 1},      {lineHeight * 2.5f, TextTrimming::None, 2},
        {lineHeight * 3, TextTrimming::Word, 3},         {lineHeight * 3, TextTrimming::Character, 3},
        {lineHeight * 7.9f, TextTrimming::Character, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        TextLayout whole, beginning;
        LayOut(whole, text, {300, c.height}, true, c.trimming);
        LayOut(beginning, text.left(1000), {300, c.height}, true, c.trimming);
        ASSERT_EQ(whole.Lines().size(), c.lines);
        ASSERT_EQ(beginning.Lines().size(), c.lines);
        for (size_t i = 0; i < c.lines; ++i) EXPECT_EQ(whole.Lines()[i].text, beginning.Lines()[i].text) << i;
        EXPECT_EQ(whole.Lines().back().text.endsWith(kEllipsis), c.trimming != TextTrimming::None);
        EXPECT_EQ(whole.TextSize(), beginning.TextSize());
        EXPECT_LE(whole.LinesLaidOut(), int(c.lines) + 3);
        EXPECT_EQ(whole.LinesLaidOut(), beginning.LinesLaidOut());
    }
}

TEST(TextLayout, IconFontCellsAreAsWideAsTheFontSize) {
    TextLayout l;
    l.SetFont({"tavo", 36, 0});
    l.SetText("C#q");
    EXPECT_TRUE(l.IsIconFont());
    EXPECT_EQ(l.TextSize(), SizeF(108, 36));
    EXPECT_EQ(MeasureText("ab", {"TAVO", 10, 0}), SizeF(20, 10));
}

}  // namespace
