// Placement of a pop-over beside the touched point on a 1024 x 768 form.

#include "screens/items/PopOverPlacement.h"

#include <gtest/gtest.h>

namespace {

// One placement case: the form is 1024 x 768 and the content 300 x 200. The expected width or
// height includes the callout's length of 11 on the side it points to, so the panel is 311 wide
// for left/right and 211 high for up/down.
struct PlaceCase {
    const char* what;
    bool leftRight;
    ui::PointF target;
    float x, y, width, height;
    ui::CalloutPosition side;
    float offset;  // with Wc = 23, Lc = 11
};

// The callout points back at the target from the roomier side. For the target at 100, 500 there
// are 924 units to the right and 100 to the left, so the panel starts at x = 100 with its callout
// on the left, offset 500 - 320 - 11.5 = 168.5.
TEST(PopOverPlacement, TheSideWithMostRoom) {
    const float Wc = 23, Lc = 11;
    const PlaceCase cases[] = {
        {"left/right, room on the right", true, {100, 500}, 100, 320, 300 + Lc, 200, ui::CalloutPosition::Left,
         500 - 320 - Wc / 2},
        {"left/right, room on the left", true, {900, 100}, 900 - 300 - Lc, 80, 300 + Lc, 200,
         ui::CalloutPosition::Right, 100 - 80 - 200 - Wc / 2},
        {"up/down, room above", false, {512, 700}, 362, 700 - 200 - 11, 300, 200 + 11, ui::CalloutPosition::Bottom,
         512 - 362 - Wc / 2},
        {"up/down, room below near the bottom", false, {100, 300}, 80, 300, 300, 211, ui::CalloutPosition::Top,
         100 - 80 - Wc / 2},
        {"up/down, room above, right half", false, {800, 450}, 520, 239, 300, 211,
         ui::CalloutPosition::Bottom, 800 - 520 - 300 + Wc / 2},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each case, so a value the placement failed to set cannot pass on the
        // strength of the case before.
        ui::CalloutPanel panel;
        TPopOverInfo info;
        info.size.cx = 300;
        info.size.cy = 200;
        info.findBestPosition = true;
        info.findBestPositionDirectionLeftRight = c.leftRight;
        PositionPopOver(panel, info, c.target, 1024, 768);
        EXPECT_FLOAT_EQ(panel.Position().x, c.x);
        EXPECT_FLOAT_EQ(panel.Position().y, c.y);
        EXPECT_FLOAT_EQ(panel.Width(), c.width);
        EXPECT_FLOAT_EQ(panel.Height(), c.height);
        EXPECT_EQ(panel.CalloutPosition(), c.side);
        EXPECT_FLOAT_EQ(panel.CalloutOffset(), c.offset);
    }
}

TEST(PopOverPlacement, WithoutSearchThePanelSitsAtThePoint) {
    ui::CalloutPanel panel;
    TPopOverInfo info;
    info.size.cx = 250;
    info.size.cy = 120;
    // A hidden callout has length 0 and adds nothing to the 250 x 120 asked for.
    info.hideCallout = true;
    info.calloutPosition = ui::CalloutPosition::Right;
    PositionPopOver(panel, info, {40, 60}, 1024, 768);
    EXPECT_FLOAT_EQ(panel.CalloutLength(), 0);
    EXPECT_EQ(panel.CalloutPosition(), ui::CalloutPosition::Right);
    EXPECT_FLOAT_EQ(panel.Position().x, 40);
    EXPECT_FLOAT_EQ(panel.Position().y, 60);
    EXPECT_FLOAT_EQ(panel.Width(), 250);
    EXPECT_FLOAT_EQ(panel.Height(), 120);
    // The same panel again: the length must come back to 11 after the 0 of the first call.
    info.hideCallout = false;
    PositionPopOver(panel, info, {40, 60}, 1024, 768);
    EXPECT_FLOAT_EQ(panel.CalloutLength(), 11);
}

TEST(PopOverPlacement, UsesTheFormThatHoldsThePanel) {
    ui::Control form;
    form.SetSize(1024, 768);
    auto* panel = new ui::CalloutPanel(&form);
    panel->SetParent(&form);
    TPopOverInfo info;
    info.size.cx = 300;
    info.size.cy = 200;
    info.findBestPosition = true;
    info.findBestPositionDirectionLeftRight = true;
    // No form size is passed here. With the form's 1024 there are 900 units left of the target and
    // 124 right, so the panel goes left and its callout right.
    PositionPopOver(*panel, info, {900, 100});
    EXPECT_EQ(panel->CalloutPosition(), ui::CalloutPosition::Right);
}

}  // namespace
