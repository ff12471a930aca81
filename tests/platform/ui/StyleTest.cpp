// Styles: a styled control takes a copy of its style tree when the style is first
// needed, finds its named parts there, frees them when the lookup changes, and works
// without parts under the null style; resources (colours, fonts, images) are found by
// name; triggers reach the style's animations.

#include "platform/ui/Style.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Form.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A styled control that records what ApplyStyle and FreeStyle saw.
struct Probe : StyledControl {
    // Both pointers lead into the current style tree, not to objects the probe owns. ApplyStyle
    // fills them and FreeStyle clears them, so they never outlast the tree they were found in.
    Rectangle* background = nullptr;
    Text* text = nullptr;
    int applied = 0, freed = 0;
    bool expanded = false;
    using StyledControl::StyledControl;
    QString ClassName() const override { return QStringLiteral("TProbe"); }
    // The answer is worked out at the moment of asking, so a test has to change expanded before it
    // calls ApplyTriggerEffect.
    bool TriggerState(const QString& name) const override { return name == "IsExpanded" && expanded; }

protected:
    // This runs even when the style book has no matching style. Both searches then give null,
    // which is why the fill is guarded.
    void ApplyStyle() override {
        ++applied;
        background = FindStyleResource<Rectangle>("normalbackground");
        text = FindStyleResource<Text>("text");
        // The colour is set here so that a test can find it in the recorded drawing and know that
        // ApplyStyle ran before the background was painted.
        if (background) background->SetFillColor(0xFF287D25);
    }
    void FreeStyle() override {
        ++freed;
        background = nullptr;
        text = nullptr;
    }
};

TEST(Style, AppliedOnceWhenFirstNeededAndFreedWhenTheLookupChanges) {
    Probe probe;
    probe.SetSize(100, 40);
    probe.SetStyleLookup("buttonstyle");
    EXPECT_FALSE(probe.IsStyleApplied());
    EXPECT_EQ(probe.ChildrenCount(), 0);
    RecordingCanvas canvas;
    probe.PaintTree(canvas, Matrix());  // painting applies it
    EXPECT_EQ(probe.applied, 1);
    ASSERT_NE(probe.background, nullptr);
    ASSERT_NE(probe.text, nullptr);
    ASSERT_EQ(probe.ChildrenCount(), 1);
    EXPECT_EQ(probe.ResourceLink()->BoundsRect(), RectF(0, 0, 100, 40));  // the style fills the control
    EXPECT_TRUE(canvas.Lines().join('\n').contains("fill=#FF287D25"));
    // A repeated request finds the style in place, so the count stays at 1 and the part pointers
    // remain valid.
    probe.ApplyStyleLookup();
    EXPECT_EQ(probe.applied, 1);

    // A new lookup frees the old tree at once but does not build the next one. The applied count
    // moves from 1 to 2 only when a part is asked for below.
    probe.SetStyleLookup("imagebuttonstyle");
    EXPECT_EQ(probe.freed, 1);
    EXPECT_EQ(probe.background, nullptr);
    EXPECT_NE(probe.FindStyleResource("glyphlayout"), nullptr);  // asking applies it
    EXPECT_EQ(probe.applied, 2);
    auto* glyph = probe.FindStyleResource<Text>("foregroundtext");
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(IsIconFontFamily(glyph->Font().family));
}

TEST(Style, NullStyleGivesNoPartsAndNothingBreaks) {
    // The book is declared before the scope that refers to it, so it is destroyed after it.
    StyleBook none;
    StyleBookScope scope(none);
    Probe probe;
    probe.SetStyleLookup("buttonstyle");
    probe.ApplyStyleLookup();
    // ApplyStyle is still called once without a style, so a control's override must cope with
    // parts that are null.
    EXPECT_EQ(probe.applied, 1);
    EXPECT_EQ(probe.background, nullptr);
    EXPECT_EQ(probe.ResourceLink(), nullptr);
    EXPECT_EQ(probe.FindStyleResource("text"), nullptr);
}

TEST(Style, TheFormsStyleBookComesFirstAndTheDefaultLookupFollowsTheClass) {
    StyleBook own;
    // The probe in this test sets no lookup, so the name has to come from its class: TProbe leads
    // to probestyle.
    own.Register("probestyle", [] {
        auto root = std::make_unique<Layout>();
        auto* t = new Text(root.get());
        t->SetStyleName("text");
        t->SetParent(root.get());
        return root;
    });
    Form form;
    form.SetStyleBook(&own);
    auto* probe = new Probe(&form);
    probe->SetParent(&form);
    probe->ApplyStyleLookup();
    // One part found and the other missing matches the tree built above, which has a text but no
    // normalbackground.
    EXPECT_NE(probe->text, nullptr);
    EXPECT_EQ(probe->background, nullptr);
}

TEST(Style, ListViewResourcesHoldTheStatedDefaults) {
    // The caller owns the created tree. The image pointer taken from it below is valid only while
    // this variable lives.
    const std::unique_ptr<Control> style = StyleBook::Application().CreateStyle("ListViewStyle");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(FindStyleColor(style.get(), "background"), std::optional<TAlphaColor>(0xFFFFFFFF));
    EXPECT_EQ(FindStyleColor(style.get(), "glow"), std::optional<TAlphaColor>(0xFF87C3DC));
    EXPECT_EQ(FindStyleColor(style.get(), "indicator"), std::optional<TAlphaColor>(0xFF686F7B));
    EXPECT_EQ(FindStyleColor(style.get(), "pullrefreshstroke"), std::optional<TAlphaColor>(0xFF008CBB));
    EXPECT_EQ(FindStyleColor(style.get(), "selection"), std::nullopt);  // the list view's own default applies
    ASSERT_TRUE(FindStyleFont(style.get(), "headerfont").has_value());
    EXPECT_TRUE(FindStyleFont(style.get(), "headerfont")->IsBold());
    StyleImage* more = FindStyleImage(style.get(), "accessorymore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->ImageSize(), SizeF(30, 30));
    RecordingCanvas canvas;
    more->DrawToCanvas(canvas, {0, 0, 30, 30}, 0.5f, 0xFF112233);
    ASSERT_EQ(canvas.Calls().size(), 1u);
    // The image is drawn as a single stroked call, so the tint appears as the stroke colour. The
    // opacity of 0.5 is recorded separately and leaves the tint's alpha at FF.
    EXPECT_EQ(canvas.Calls()[0].stroke.color, 0xFF112233u);  // the tint replaces the image's colour
    EXPECT_EQ(canvas.Calls()[0].opacity, 0.5f);
    // A text part answers for its colour and font.
    const std::unique_ptr<Control> button = StyleBook::Application().CreateStyle("buttonstyle");
    EXPECT_TRUE(FindStyleColor(button.get(), "text").has_value());
    // The part exists but is no image, so the image search gives null instead of a pointer of the
    // wrong type.
    EXPECT_EQ(FindStyleImage(button.get(), "text"), nullptr);
}

TEST(Style, TriggersReachTheAnimationsOfTheStyle) {
    StyleBook book;
    book.Register("probestyle", [] {
        auto root = std::make_unique<Layout>();
        auto* arrow = new Rectangle(root.get());
        arrow->SetStyleName("arrow");
        arrow->SetParent(root.get());
        auto* turn = new FloatAnimation(root.get());
        turn->SetPropertyName("Opacity");
        turn->SetStartValue(1);
        turn->SetStopValue(0.25f);
        // With no duration the end value is reached within the trigger call, so the test needs no
        // clock.
        turn->SetDuration(0);
        turn->SetTrigger("IsExpanded=true");
        turn->SetTriggerInverse("IsExpanded=false");
        // The parent is the object whose Opacity is animated: the arrow goes from 1 to 0.25, and
        // back to 1 on the inverse trigger.
        turn->SetParent(arrow);
        return root;
    });
    StyleBookScope scope(book);
    Probe probe;
    // Asking for the part also builds the style. Without this step there would be no animation yet
    // for the trigger to reach.
    auto* arrow = probe.FindStyleResource("arrow");
    ASSERT_NE(arrow, nullptr);
    probe.expanded = true;
    probe.ApplyTriggerEffect(&probe, "IsExpanded");
    EXPECT_FLOAT_EQ(arrow->Opacity(), 0.25f);
    probe.expanded = false;
    probe.ApplyTriggerEffect(&probe, "IsExpanded");
    EXPECT_FLOAT_EQ(arrow->Opacity(), 1);
}

}  // namespace
