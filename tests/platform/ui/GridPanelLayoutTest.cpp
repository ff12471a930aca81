// The grid panel layout: fixed and percentage bands, children filling their cells
// less margins or centred, spans cut at the edge, hidden and removed children, and
// the cells placed again when the layout is resized.

#include "platform/ui/GridPanelLayout.h"
#include "platform/ui/Shapes.h"

#include <gtest/gtest.h>

namespace {

using ui::GridPanelLayout;
using Band = GridPanelLayout::Band;
constexpr auto kAbs = GridPanelLayout::SizeStyle::Absolute;
constexpr auto kPct = GridPanelLayout::SizeStyle::Percent;

struct Rect {
    float x, y, w, h;
};

void ExpectAt(const ui::Control& c, Rect r, const char* what) {
    EXPECT_FLOAT_EQ(c.Position().x, r.x) << what;
    EXPECT_FLOAT_EQ(c.Position().y, r.y) << what;
    EXPECT_FLOAT_EQ(c.Width(), r.w) << what;
    EXPECT_FLOAT_EQ(c.Height(), r.h) << what;
}

TEST(GridPanelLayoutTest, PlacesChildrenInFixedAndShareBands) {
    GridPanelLayout grid;
    grid.SetBounds(0, 0, 500, 200);
    grid.SetPadding(ui::Bounds(10, 10, 10, 10));
    // 480 wide inside: 80 fixed, the 400 left split 1:3; 180 high: 40 fixed, 140 left.
    grid.SetColumns({Band{kAbs, 80}, Band{kPct, 25}, Band{kPct, 75}});
    grid.SetRows({Band{kAbs, 40}, Band{kPct, 100}});

    auto* label = new ui::Layout(&grid);
    auto* button = new ui::Layout(&grid);
    button->SetMargins(ui::Bounds(4, 2, 4, 2));
    auto* picture = new ui::Layout(&grid);
    auto* badge = new ui::Layout(&grid);
    badge->SetSize(20, 10);
    badge->SetAlign(ui::AlignLayout::Center);
    grid.Place(label, 0, 0);
    grid.Place(button, 2, 0);
    grid.Place(picture, 0, 1, 3, 5);  // the row span is cut at the edge
    grid.Place(badge, 1, 0);

    ExpectAt(*label, {10, 10, 80, 40}, "label");
    ExpectAt(*button, {190 + 4, 10 + 2, 300 - 8, 40 - 4}, "button with margins");
    ExpectAt(*picture, {10, 50, 480, 140}, "picture spanning");
    ExpectAt(*badge, {90 + 50 - 10, 10 + 20 - 5, 20, 10}, "centred badge");

    // Resized: the share bands take the difference; placed again at once.
    grid.SetSize(700, 300);
    ExpectAt(*picture, {10, 50, 680, 240}, "picture after resize");
    ExpectAt(*button, {90 + 150 + 4, 12, 450 - 8, 36}, "button after resize");
}

TEST(GridPanelLayoutTest, HiddenMovedAndRemovedChildren) {
    GridPanelLayout grid;
    grid.SetBounds(0, 0, 300, 100);
    grid.SetColumns({Band{kPct, 1}, Band{kPct, 1}, Band{kPct, 1}});
    auto* a = new ui::Layout(&grid);
    auto* b = new ui::Layout(&grid);
    grid.Place(a, 0, 0);
    grid.Place(b, 1, 0);
    b->SetVisible(false);
    grid.Place(a, 2, 0);  // placed again: moves
    ExpectAt(*a, {200, 0, 100, 100}, "moved");
    delete b;  // a freed child leaves no placement behind
    grid.SetSize(600, 100);
    ExpectAt(*a, {400, 0, 200, 100}, "after a child went");
    // Fewer bands than the placement asks for: the control stays where it was.
    grid.SetColumns({Band{kPct, 1}});
    ExpectAt(*a, {400, 0, 200, 100}, "outside the bands");
    EXPECT_FLOAT_EQ(grid.CellRect(3, 0).Width(), 0);
    // Fixed bands wider than the layout: shares get nothing.
    grid.SetColumns({Band{kAbs, 700}, Band{kPct, 1}});
    EXPECT_FLOAT_EQ(grid.CellRect(1, 0).Width(), 0);
}

}  // namespace
