// The callout panel: the pointer's tip placed by side and offset, the children laid
// out in the body without the pointer's strip, and taps beside the body passing by.

#include "platform/ui/CalloutPanel.h"

#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(CalloutPanel, ThePointersTipBySideAndOffset) {
    CalloutPanel panel;
    panel.SetSize(633, 689);
    panel.SetCalloutWidth(23);
    panel.SetCalloutLength(11);
    struct Case {
        CalloutPosition side;
        float offset;
        PointF tip;
    };
    const Case cases[] = {
        {CalloutPosition::Top, 0, {316.5f, 0}},          // centred
        {CalloutPosition::Top, 40, {51.5f, 0}},          // from the left end to the pointer's base
        {CalloutPosition::Top, -40, {581.5f, 0}},        // from the right end
        {CalloutPosition::Top, 2000, {633 - 8 - 11.5f, 0}},  // kept off the rounded corner
        {CalloutPosition::Bottom, 0, {316.5f, 689}},
        {CalloutPosition::Left, 100, {0, 111.5f}},
        {CalloutPosition::Right, 0, {633, 344.5f}},
    };
    for (const Case& c : cases) {
        panel.SetCalloutPosition(c.side);
        panel.SetCalloutOffset(c.offset);
        EXPECT_EQ(panel.CalloutTip(), c.tip) << int(c.side) << " " << c.offset;
    }
}

TEST(CalloutPanel, ChildrenFillTheBodyOnly) {
    Form form;
    form.SetFill(0xFF808080);
    auto* panel = new CalloutPanel(&form);
    panel->SetBounds(72, 80, 633, 689);
    panel->SetCalloutLength(11);
    panel->SetParent(&form);
    auto* inside = new Rectangle(&form);
    inside->SetAlign(AlignLayout::Client);
    inside->SetParent(panel);
    EXPECT_EQ(inside->BoundsRect(), RectF(0, 11, 633, 689));
    EXPECT_EQ(panel->Padding(), Bounds());  // the strip is not written into the padding
    panel->SetCalloutPosition(CalloutPosition::Left);
    EXPECT_EQ(inside->BoundsRect(), RectF(11, 0, 633, 689));
    // The strip beside the pointer takes no hits.
    inside->SetVisible(false);
    EXPECT_EQ(form.ObjectAtPoint({75, 85}), &form);
    EXPECT_EQ(form.ObjectAtPoint({90, 85}), panel);
    panel->SetCalloutPosition(CalloutPosition::Top);
    panel->SetCalloutOffset(40);
    const QImage shot = uitest::RenderAndSave(form, "CalloutPanel");
    const PointF tip = panel->LocalToAbsolute(panel->CalloutTip());
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, tip.x, tip.y + 7), Colors::White));        // inside the pointer
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, tip.x - 9, tip.y + 3), 0xFF808080));      // the form beside it
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, tip.x + 300, tip.y + 5), 0xFF808080));    // the strip above the body
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, tip.x + 300, tip.y + 20), Colors::White));  // the body
}

}  // namespace
