// Text controls: styled settings taken from the style's "text" part until a value is
// set, the text handed to that part, the control drawing its text itself without one,
// and labels sized to their text.

#include "platform/ui/TextControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(TextSettings, StyledPartsComeFromTheStyle) {
    TextSettings own;
    own.font = {"Arial", 16, FontBold};
    own.fontColor = 0xFF000000;
    own.horzAlign = TextAlign::Trailing;
    TextSettings style;
    style.font = {"Helvetica", 14, 0};
    style.fontColor = 0xFFFFFFFF;
    style.horzAlign = TextAlign::Center;
    struct Case {
        StyledSettings styled;
        QString family;
        float size;
        FontStyles fontStyle;
        TAlphaColor color;
        TextAlign align;
    };
    const Case cases[] = {
        {AllStyledSettings, "Helvetica", 14, 0, 0xFFFFFFFF, TextAlign::Center},
        {0, "Arial", 16, FontBold, 0xFF000000, TextAlign::Trailing},
        {AllStyledSettings & ~StyledFontColor, "Helvetica", 14, 0, 0xFF000000, TextAlign::Center},
        {StyledFamily, "Helvetica", 16, FontBold, 0xFF000000, TextAlign::Trailing},
        {StyledOther, "Arial", 16, FontBold, 0xFF000000, TextAlign::Center},
    };
    for (const Case& c : cases) {
        const TextSettings r = MergeTextSettings(own, style, c.styled);
        EXPECT_EQ(r.font.family, c.family) << c.styled;
        EXPECT_EQ(r.font.size, c.size) << c.styled;
        EXPECT_EQ(r.font.style, c.fontStyle) << c.styled;
        EXPECT_EQ(r.fontColor, c.color) << c.styled;
        EXPECT_EQ(r.horzAlign, c.align) << c.styled;
    }
}

TEST(TextControl, TheStylesTextPartShowsTheTextWithTheSettingsTakenOut) {
    Form form;
    auto* button = new Button(&form);  // "buttonstyle": a "text" part of 14 points, black
    button->SetText("Save");
    button->SetParent(&form);
    button->ApplyStyleLookup();
    Text* part = button->TextObject();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetText(), "Save");
    EXPECT_EQ(part->Font().size, 14);
    button->SetFontColor(0xFFFFFFFF);  // out of the styled settings: shown
    EXPECT_EQ(part->Color(), 0xFFFFFFFF);
    EXPECT_EQ(part->Font().size, 14);  // the size is still the style's
    button->SetFontSize(20);
    EXPECT_EQ(part->Font().size, 20);
    EXPECT_FALSE(button->StyledSettings() & (StyledFontColor | StyledSize));
    // The button draws no text of its own while the part does.
    RecordingCanvas canvas;
    form.PaintTo(canvas);
    EXPECT_EQ(canvas.CallsOf(CanvasCall::Kind::DrawTextLayout).size(), 1u);
}

TEST(TextControl, WithoutAStyleTheControlDrawsItsText) {
    StyleBook empty;
    StyleBookScope scope(empty);
    Form form;
    auto* button = new Button(&form);
    button->SetBounds(10, 10, 100, 30);
    button->SetText("Save");
    button->SetParent(&form);
    RecordingCanvas canvas;
    form.PaintTo(canvas);
    const auto texts = canvas.CallsOf(CanvasCall::Kind::DrawTextLayout);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Save");
}

TEST(Label, AutoSizeFitsTheText) {
    Form form;
    auto* label = new Label(&form);
    label->SetParent(&form);
    label->SetFont({QString(), 15, FontBold});
    label->SetAutoSize(true);
    label->SetText("12 items");
    const float w = label->Width();
    EXPECT_NEAR(w, MeasureText("12 items", {QString(), 15, FontBold}).width, 1);
    label->SetText("12 items in 3 areas");
    EXPECT_GT(label->Width(), w);
    EXPECT_FALSE(label->HitTest());  // a label lets taps through
}

}  // namespace
