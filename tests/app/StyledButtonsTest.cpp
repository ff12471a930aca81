// The two styled buttons: the flat button is a green outline without fill until told
// otherwise, and takes a colour set before its style was applied once the style is
// there; the image button puts its glyph layers and caption on the style's parts and
// repaints only for a value that differs. The buttons are rendered into the build's
// screenshots folder.

#include "app/StyledButtons.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

class KelvaneButtons : public ::testing::Test {
protected:
    KelvaneButtons() {
        form.SetSize(400, 200);
        form.InvalidateHandler = [this](const ui::RectF&) { ++invalidations; };
    }
    template <class T>
    T* Add(float x) {
        auto* button = new T(&form);
        button->SetBounds(x, 40, 150, 110);
        button->SetParent(&form);
        return button;
    }
    ui::Form form;
    int invalidations = 0;
};

TEST_F(KelvaneButtons, TheFlatButtonIsAGreenOutlineUntilFilled) {
    auto* plain = Add<TKelvaneButton>(20);
    auto* filled = Add<TKelvaneButton>(220);
    filled->SetBackgroundColor(0xFFB03020);  // before the style is there: kept for it
    EXPECT_EQ(filled->Background(), nullptr);
    filled->SetShowFill(true);
    plain->ApplyStyleLookup();
    filled->ApplyStyleLookup();

    ASSERT_NE(plain->Background(), nullptr);
    EXPECT_EQ(plain->Background()->Stroke().kind, ui::BrushKind::Solid);
    EXPECT_EQ(plain->Background()->Stroke().color, 0xFF287D25u);
    EXPECT_EQ(plain->Background()->Fill().kind, ui::BrushKind::None);
    ASSERT_NE(filled->Background(), nullptr);
    EXPECT_EQ(filled->Background()->Fill().kind, ui::BrushKind::Solid);
    EXPECT_EQ(filled->Background()->Fill().color, 0xFFB03020u);
    EXPECT_EQ(filled->Background()->Stroke().color, 0xFFB03020u);

    const QImage image = uitest::RenderAndSave(form, QStringLiteral("AppKelvaneButtons"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 295, 95), 0xFFB03020, 8));  // the filled button's middle
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 95, 95), 0xFFFFFFFF));      // the outlined one's
    plain->SetShowBorder(false);
    EXPECT_EQ(plain->Background()->Stroke().kind, ui::BrushKind::None);
}

TEST_F(KelvaneButtons, TheImageButtonDrawsItsGlyphLayersOnTheStylesParts) {
    auto* tile = Add<TKelvaneImageButton>(20);
    tile->SetText(QStringLiteral("Add item"));
    tile->SetBackgroundColor(0xFF3E943B);
    tile->SetForegoundGlyph(QStringLiteral("c"));
    tile->ApplyStyleLookup();
    ASSERT_NE(tile->BackgroundTextPart(), nullptr);
    ASSERT_NE(tile->MiddleTextPart(), nullptr);
    ASSERT_NE(tile->ForegroundTextPart(), nullptr);
    EXPECT_EQ(tile->BackgroundTextPart()->GetText(), QStringLiteral("p"));
    EXPECT_EQ(tile->MiddleTextPart()->GetText(), QStringLiteral("h"));
    EXPECT_EQ(tile->ForegroundTextPart()->GetText(), QStringLiteral("c"));
    EXPECT_FLOAT_EQ(tile->BackgroundTextPart()->Font().size, 48);
    EXPECT_FLOAT_EQ(tile->ForegroundTextPart()->Font().size, 36);
    ASSERT_NE(tile->CaptionPart(), nullptr);
    EXPECT_EQ(tile->CaptionPart()->Align(), ui::AlignLayout::MostBottom);

    uitest::RenderAndSave(form, QStringLiteral("AppKelvaneImageButton"));
    invalidations = 0;
    tile->SetForegoundGlyph(QStringLiteral("c"));  // the same: no repaint
    tile->SetBackgroundColor(0xFF3E943B);
    EXPECT_EQ(invalidations, 0);
    tile->SetForegoundGlyph(QStringLiteral("C"));  // glyphs compare exactly
    EXPECT_GT(invalidations, 0);
    EXPECT_EQ(tile->ForegroundTextPart()->GetText(), QStringLiteral("C"));
}

}  // namespace
