// The flow layout: children placed left to right with gaps and wrapped into rows, their
// margins kept, hidden ones skipped, placed again as the layout's width changes.

#include "platform/ui/FlowLayout.h"

#include "platform/ui/Shapes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

struct Flow {
    FlowLayout layout;
    std::vector<Rectangle*> children;

    Flow(float width, float gap, std::initializer_list<SizeF> sizes) {
        layout.SetSize(width, 400);
        layout.SetHorizontalGap(gap);
        layout.SetVerticalGap(gap);
        for (SizeF s : sizes) {
            auto* child = new Rectangle(&layout);
            child->SetSize(s.width, s.height);
            child->SetParent(&layout);
            children.push_back(child);
        }
    }
    std::vector<PointF> Positions() const {
        std::vector<PointF> out;
        for (const Rectangle* c : children) out.push_back(c->Position());
        return out;
    }
};

TEST(FlowLayout, PlacesChildrenInRowsWithGaps) {
    struct Case {
        const char* what;
        float width;
        float gap;
        std::initializer_list<SizeF> sizes;
        std::vector<PointF> positions;
    };
    const Case cases[] = {
        {"one row", 400, 10, {{90, 90}, {90, 90}, {90, 90}}, {{0, 0}, {100, 0}, {200, 0}}},
        // Seven tiles of 90 with gaps of 10 fit into 768; the eighth starts a row.
        {"tiles on a screen's width", 768, 10,
         {{90, 90}, {90, 90}, {90, 90}, {90, 90}, {90, 90}, {90, 90}, {90, 90}, {90, 90}},
         {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}, {0, 100}}},
        {"exactly the width", 290, 10, {{90, 90}, {90, 90}, {90, 90}}, {{0, 0}, {100, 0}, {200, 0}}},
        {"one point short", 289, 10, {{90, 90}, {90, 90}, {90, 90}}, {{0, 0}, {100, 0}, {0, 100}}},
        // A row is as high as its tallest child.
        {"rows of mixed heights", 200, 5, {{60, 20}, {60, 50}, {60, 30}, {60, 10}}, {{0, 0}, {65, 0}, {130, 0}, {0, 55}}},
        // A child wider than the layout still takes a row of its own.
        {"too wide", 100, 10, {{50, 20}, {150, 20}, {50, 20}}, {{0, 0}, {0, 30}, {0, 60}}},
        {"no gap", 150, 0, {{48, 48}, {48, 48}, {48, 48}, {48, 48}}, {{0, 0}, {48, 0}, {96, 0}, {0, 48}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flow flow(c.width, c.gap, c.sizes);
        EXPECT_EQ(flow.Positions(), c.positions);
    }
}

TEST(FlowLayout, KeepsMarginsPaddingAndSkipsHiddenChildren) {
    Flow flow(150, 0, {{38, 38}, {38, 38}, {38, 38}, {38, 38}});
    for (Rectangle* c : flow.children) c->SetMargins(Bounds(5, 5, 5, 5));
    flow.layout.Realign();
    // Cells of 48 by 48: the children sit 5 inside theirs.
    EXPECT_EQ(flow.Positions(), (std::vector<PointF>{{5, 5}, {53, 5}, {101, 5}, {5, 53}}));

    flow.children[1]->SetVisible(false);
    flow.layout.Realign();
    EXPECT_EQ(flow.children[2]->Position(), PointF(53, 5));
    EXPECT_EQ(flow.children[3]->Position(), PointF(101, 5));

    flow.layout.SetPadding(Bounds(10, 20, 0, 0));
    EXPECT_EQ(flow.children[0]->Position(), PointF(15, 25));
    EXPECT_EQ(flow.children[3]->Position(), PointF(15, 73));  // 10 + 3 x 48 passes 150
}

TEST(FlowLayout, PlacesAgainWhenTheWidthChanges) {
    Flow flow(300, 10, {{90, 90}, {90, 90}, {90, 90}, {90, 90}});
    EXPECT_EQ(flow.children[3]->Position(), PointF(0, 100));
    flow.layout.SetWidth(400);
    EXPECT_EQ(flow.children[3]->Position(), PointF(300, 0));
    // A child added later joins the flow at once.
    auto* late = new Rectangle(&flow.layout);
    late->SetSize(90, 90);
    late->SetParent(&flow.layout);
    EXPECT_EQ(late->Position(), PointF(0, 100));
    // Removing children and asking for a realign closes the gap.
    delete flow.children[0];
    flow.children.erase(flow.children.begin());
    flow.layout.Realign();
    EXPECT_EQ(late->Position(), PointF(300, 0));
}

}  // namespace
