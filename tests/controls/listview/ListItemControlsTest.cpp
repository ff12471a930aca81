// The touch-reacting row objects: a press that leaves the object and comes back, the
// touch area grown by 8 points, the glyph button's check transition on the fake clock
// and its clicks, the text button's opacity and passes.

#include "controls/listview/ListItemControls.h"

#include "platform/ui/RecordingCanvas.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using ui::PointF;
using ui::RectF;

namespace {

// One finger event in the row's coordinates, the same system as the object's LocalRect.
struct TouchStep {
    enum Kind { Down, Move, Up } kind;
    PointF at;
};

// A sequence of events played on a fresh row, with the number of clicks expected at its end.
struct TouchCase {
    const char* name;
    std::vector<TouchStep> touches;
    int clicks;
};

// Growing (100, 10) .. (140, 40) by 8 gives (92, 2) .. (148, 48). The left and top edges belong to
// the area and the right and bottom ones do not, so (92, 2) clicks while x = 148 or y = 48 misses.
// The release point decides: (145, 45) lies outside the object but inside the area and still
// clicks.
TEST(ListItemSimpleControl, ClicksOnlyWhenReleasedOverItsTouchArea) {
    // The object covers (100, 10) .. (140, 40); its touch area reaches 8 points further.
    const TouchCase cases[] = {
        {"tap", {{TouchStep::Down, {120, 20}}, {TouchStep::Up, {120, 20}}}, 1},
        {"press, move out, release outside", {{TouchStep::Down, {120, 20}}, {TouchStep::Move, {200, 20}}, {TouchStep::Up, {200, 20}}}, 0},
        {"press, move out and back in", {{TouchStep::Down, {120, 20}}, {TouchStep::Move, {200, 20}}, {TouchStep::Move, {125, 25}}, {TouchStep::Up, {125, 25}}}, 1},
        {"inside the grown area (left, top inclusive)", {{TouchStep::Down, {92, 2}}, {TouchStep::Up, {92, 2}}}, 1},
        {"just outside the grown area (right exclusive)", {{TouchStep::Down, {148, 20}}, {TouchStep::Up, {148, 20}}}, 0},
        {"just outside the grown area (bottom exclusive)", {{TouchStep::Down, {120, 48}}, {TouchStep::Up, {120, 48}}}, 0},
        {"release within 8 points outside still clicks", {{TouchStep::Down, {120, 20}}, {TouchStep::Move, {145, 45}}, {TouchStep::Up, {145, 45}}}, 1},
        {"a release without a press", {{TouchStep::Up, {120, 20}}}, 0},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TKOListItem row;
        // The row owns the button and frees it, so there is no delete here. A new row per case
        // keeps a press from carrying over into the next.
        auto* button = new TKOListItemTextButton(&row);
        button->LocalRect = RectF(100, 10, 140, 40);
        int clicks = 0;
        button->OnClick = [&clicks](rtl::TObject*) { ++clicks; };
        for (const TouchStep& t : c.touches) {
            switch (t.kind) {
            case TouchStep::Down: row.MouseDown(ui::MouseButton::Left, 0, t.at); break;
            case TouchStep::Move: row.MouseMove(0, t.at); break;
            case TouchStep::Up: row.MouseUp(ui::MouseButton::Left, 0, t.at); break;
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        // The press must be over after each sequence, including a release outside the area and a
        // release that had no press before it.
        EXPECT_FALSE(button->Pressed());
    }
}

// Pressed() and MouseOver() are separate states. Moving to x = 100, beyond the grown edge at 48,
// clears only MouseOver(); the press stays, and that is what lets a finger come back and still
// click.
TEST(ListItemSimpleControl, ShowsPressedWhileTheFingerIsOverIt) {
    TKOListItem row;
    auto* button = new TKOListItemTextButton(&row);
    button->LocalRect = RectF(0, 0, 40, 40);
    EXPECT_TRUE(row.MouseDown(ui::MouseButton::Left, 0, {10, 10}));
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(button->MouseOver());
    row.MouseMove(0, {100, 10});
    EXPECT_FALSE(button->MouseOver());
    EXPECT_TRUE(button->Pressed());
    // The point lies inside the button, so the refusal can only come from the mouse button used.
    EXPECT_FALSE(row.MouseDown(ui::MouseButton::Right, 0, {10, 10})) << "only the left button presses";
}

TEST(ListItemSimpleControl, ADisabledOrHiddenControlTakesNoTouch) {
    TKOListItem row;
    auto* button = new TKOListItemTextButton(&row);
    button->LocalRect = RectF(0, 0, 40, 40);
    button->SetEnabled(false);
    EXPECT_FALSE(row.MouseDown(ui::MouseButton::Left, 0, {10, 10}));
    // Enabled again before it is hidden, so that the second refusal is due to visibility alone.
    button->SetEnabled(true);
    button->SetVisible(false);
    EXPECT_FALSE(row.MouseDown(ui::MouseButton::Left, 0, {10, 10}));
}

// The last argument of Render() is the pass. The text is drawn in pass 1, so a caller has to run
// as many passes as GetRenderPassCount() reports or the caption is lost.
TEST(ListItemTextButton, DrawsDisabledAtSixtyPercentAndItsTextInASecondPass) {
    TKOListItem row;
    auto* button = new TKOListItemTextButton(&row);
    button->LocalRect = RectF(0, 0, 64, 31);
    EXPECT_EQ(button->GetRenderPassCount(), 0) << "no text, no second pass";
    ui::RecordingCanvas canvas;
    button->Render(canvas, 0, {}, 1);
    EXPECT_TRUE(canvas.Calls().empty()) << "no text painted";

    button->SetText("Edit");
    EXPECT_EQ(button->GetRenderPassCount(), 2);
    button->Render(canvas, 0, {}, 1);
    ASSERT_EQ(canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout).size(), 1u);
    EXPECT_FLOAT_EQ(canvas.Calls().back().opacity, 1);

    button->SetEnabled(false);
    // The recorder keeps adding calls until it is reset; without this the count of exactly one
    // call would include the earlier text.
    canvas.Reset();
    button->Render(canvas, 0, {}, 1);
    ASSERT_EQ(canvas.Calls().size(), 1u);
    EXPECT_FLOAT_EQ(canvas.Calls().back().opacity, 0.6f);
    EXPECT_FALSE(row.MouseDown(ui::MouseButton::Left, 0, {10, 10})) << "and cannot be pressed";
}

// The rows here stand alone, without a list; the base class is needed for Advance(), which moves
// the clock that drives the check transition.
class GlyphButton : public lvtest::ListViewTest {};

TEST_F(GlyphButton, CheckTransitionRunsForAHundredAndFiftyMilliseconds) {
    TKOListItem row;
    auto* glyph = new TKOListItemGlyphButton(&row);
    int changes = 0;
    glyph->OnChange = [&changes](rtl::TObject*) { ++changes; };
    // The state and its event come at once and only the look lags: Checked() is already true and
    // OnChange has fired while the alpha is still 0.
    glyph->SetChecked(true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(glyph->Checked());
    EXPECT_TRUE(glyph->TransitionRunning());
    EXPECT_EQ(glyph->TransitionAlpha(), 0) << "the transition starts from the unchecked look";
    // The 17 ms timer ticks at 17, 34, ... ms; alpha = elapsed / 0.15 s.
    Advance(17 * 4);
    EXPECT_NEAR(glyph->TransitionAlpha(), 0.068 / 0.15, 1e-4);
    EXPECT_TRUE(glyph->TransitionRunning());
    // Nine ticks make 153 ms, past the 150 ms length, so the alpha is held at 1 instead of
    // reaching 1.02.
    Advance(17 * 5);
    EXPECT_EQ(glyph->TransitionAlpha(), 1);
    EXPECT_FALSE(glyph->TransitionRunning()) << "ended at 1, its timer gone";

    glyph->SetChecked(false);
    // Unchecking runs the same ramp backwards: 51 ms in, the alpha is 1 - 0.34 = 0.66.
    Advance(17 * 3);
    EXPECT_NEAR(glyph->TransitionAlpha(), 1 - 0.051 / 0.15, 1e-4);
    Advance(200);
    EXPECT_EQ(glyph->TransitionAlpha(), 0);
    EXPECT_FALSE(glyph->TransitionRunning());
    glyph->SetChecked(false);
    EXPECT_EQ(changes, 2) << "the same state changes nothing";
}

// OnClick fires once for each type, and only the check state depends on the type. Click() is
// called directly, so the glyph needs no rectangle or touch.
TEST_F(GlyphButton, ClickTogglesCheckBoxesAndDeleteGlyphsButNotAddGlyphs) {
    struct Case {
        TKOGlyphButtonType type;
        bool checkedAfterClick;
    } cases[] = {{TKOGlyphButtonType::Add, false}, {TKOGlyphButtonType::Delete, true}, {TKOGlyphButtonType::Checkbox, true}};
    for (const Case& c : cases) {
        TKOListItem row;
        auto* glyph = new TKOListItemGlyphButton(&row);
        glyph->SetButtonType(c.type);
        int clicks = 0;
        glyph->OnClick = [&clicks](rtl::TObject*) { ++clicks; };
        glyph->Click();
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(glyph->Checked(), c.checkedAfterClick) << int(c.type);
    }
}

TEST_F(GlyphButton, ClickOnSelectMakesTheRowSelectionClickItInsteadOfATouch) {
    TKOListItem row;
    auto* glyph = new TKOListItemGlyphButton(&row);
    glyph->SetButtonType(TKOGlyphButtonType::Checkbox);
    glyph->SetClickOnSelect(true);
    glyph->LocalRect = RectF(0, 0, 30, 30);
    EXPECT_FALSE(row.MouseDown(ui::MouseButton::Left, 0, {10, 10})) << "a touch does not press it";
    EXPECT_TRUE(row.HasClickOnSelectItems());
    // Selecting the row stands in for the touch: it clicks the glyph, which toggles the check box
    // from unchecked to checked.
    row.MouseSelect();
    EXPECT_TRUE(glyph->Checked());
    glyph->SetVisible(false);
    EXPECT_FALSE(row.HasClickOnSelectItems()) << "hidden glyphs do not count";
}

TEST_F(GlyphButton, SetDataTakesBooleansOnly) {
    TKOListItem row;
    auto* glyph = new TKOListItemGlyphButton(&row);
    // The string is tried while the glyph is still unchecked, so that a conversion of "True" would
    // show up as a change.
    glyph->SetData(meta::TValue(QStringLiteral("True")));
    EXPECT_FALSE(glyph->Checked());
    glyph->SetData(meta::TValue(true));
    EXPECT_TRUE(glyph->Checked());
}

TEST_F(GlyphButton, FreeingTheButtonInTheMiddleOfItsTransitionStopsItsTimer) {
    // The row is held by pointer so that it can be freed in the middle of the transition, taking
    // its glyph with it.
    auto row = std::make_unique<TKOListItem>();
    auto* glyph = new TKOListItemGlyphButton(row.get());
    glyph->SetChecked(true);
    // Counted after SetChecked, so the number includes the transition's timer. Comparing with
    // before - 1 keeps the check independent of other timers that may be running.
    const int before = rtl::TimerService::Instance().ActiveCount();
    row.reset();
    EXPECT_EQ(rtl::TimerService::Instance().ActiveCount(), before - 1);
    // A 17 ms timer left behind would tick five times in this span, at 17 to 85 ms.
    Advance(100);  // nothing fires into the freed button
}

}  // namespace

namespace {

// One platform and what it should show; a deleteButton of -1 means that no row offers its delete
// button.
struct DeleteGlyphCase {
    bool tablet;
    const char* expectedImage;  // the style image drawn first
    int deleteButton;
};

class DeleteGlyph : public ::testing::TestWithParam<DeleteGlyphCase> {};

// The clock and the services are installed before the list is built and, as locals, go away after
// it. The glyph is of type Delete on both platforms; what differs is the image drawn and whether
// checking it makes the list report a delete button.
TEST_P(DeleteGlyph, ShowsTheDeleteButtonOnlyWhereThePlatformDeletesInEditMode) {
    const DeleteGlyphCase c = GetParam();
    rtl::FakeClock clock;
    rtl::ClockScope clockScope(clock);
    TListViewServicesScope services(c.tablet ? TListViewServices::Tablet() : TListViewServices::Desktop());
    TKOListView list;
    list.SetSize(300, 400);
    list.SetItemEditAppearanceName("ListItemDelete");
    list.Items().Add()->SetText("Row");
    list.SetEditMode(true);
    // Leaves time for anything timed that entering edit mode may have started, so that the drawing
    // below shows a settled state.
    clock.Advance(200);
    TKOListItemGlyphButton* glyph = list.Items()[0]->Objects().GlyphButton();
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->ButtonType(), TKOGlyphButtonType::Delete);
    // The rectangle is set by hand, because the test draws the glyph directly and not through the
    // list.
    glyph->LocalRect = RectF(0, 7, 30, 37);
    ui::RecordingCanvas canvas;
    glyph->Render(canvas, 0, {TKOListItemDrawState::EditMode}, 0);
    const auto fills = canvas.CallsOf(ui::CanvasCall::Kind::FillEllipse);
    const auto strokes = canvas.CallsOf(ui::CanvasCall::Kind::DrawEllipse);
    // The style's delete glyph is a red disc; its unchecked check box a grey ring.
    if (std::string(c.expectedImage) == "delete") {
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0].brush.color, 0xFFFF3B30u);
    } else {
        EXPECT_TRUE(fills.empty());
        ASSERT_FALSE(strokes.empty());
    }
    glyph->Click();
    EXPECT_TRUE(glyph->Checked());
    // The click checks the glyph in both cases, but only the tablet then reports row 0; the
    // desktop stays at -1.
    EXPECT_EQ(list.DeleteButtonIndex(), c.deleteButton);
}

INSTANTIATE_TEST_SUITE_P(Platforms, DeleteGlyph,
                         ::testing::Values(DeleteGlyphCase{true, "delete", 0}, DeleteGlyphCase{false, "checkbox", -1}));

}  // namespace
