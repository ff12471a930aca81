// The align engine on tables of cases: each case builds a parent with padding and
// children with alignments, sizes, margins and positions, and lists where every
// child ends up.

#include "platform/ui/Control.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The table fills this by position, so a case that sets visible must write out the margins too, as
// in {Top, rect, {}, false}.
struct Child {
    AlignLayout align;
    // Alignment replaces only part of this: a Top child keeps its height and a Left child its
    // width, while Center keeps both. The position matters too, because Top children stack in
    // order of their top edge and not in list order.
    RectF initial;  // position and size before aligning (left, top, width via right, height via bottom)
    Bounds margins{};
    // A hidden child keeps its initial bounds and takes no room: in HiddenControlsTakeNoPlace it
    // stays at y 40 while the next visible line moves up from 80 to the same 40.
    bool visible = true;
};

// Children and expected are matched by index, so each child needs an entry, including the hidden
// ones and those with AlignLayout::None, whose bounds stay as they were.
struct AlignCase {
    std::string name;
    SizeF parent;
    Bounds padding;
    std::vector<Child> children;
    std::vector<RectF> expected;  // bounds of each child after aligning
};

class AlignTable : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignTable, PlacesEveryChild) {
    const AlignCase& c = GetParam();
    Control parent;
    parent.SetSize(c.parent.width, c.parent.height);
    parent.SetPadding(c.padding);
    std::vector<Control*> kids;
    // Holding updates lets the engine see the whole set of children at their initial bounds in one
    // pass at EndUpdate. Without it a child could be moved before its later siblings exist.
    parent.BeginUpdate();
    for (const Child& k : c.children) {
        auto* child = new Control(&parent);
        child->SetBounds(k.initial.left, k.initial.top, k.initial.Width(), k.initial.Height());
        child->SetMargins(k.margins);
        child->SetVisible(k.visible);
        child->SetAlign(k.align);
        child->SetParent(&parent);
        kids.push_back(child);
    }
    parent.EndUpdate();
    // This has to be an ASSERT, since the loop below indexes expected by the number of children
    // and would read past a shorter list.
    ASSERT_EQ(kids.size(), c.expected.size());
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->BoundsRect(), c.expected[i]) << "child " << i;
}

// Margins lie outside a child, and padding shrinks the parent's area. In the first case the line
// at y 0 takes 0 to 30, so the other starts at 30 + 10 = 40 and is 200 - 5 - 5 = 190 wide. In
// LeftThenClientTakesTheRest the left child keeps its 320 although the parent has 300; the rest
// starts at 320 + 10, the client at 332, and its width stops at 0 instead of going negative.
// Center uses what is left: 24 + (1000 - 122) / 2 = 24 + 439. VertCenter centres between its
// margins: 5 + (50 - 28) / 2 = 16.
const AlignCase kCases[] = {
    {"TopStacksByPositionWithMargins",
     {200, 300}, {},
     {{AlignLayout::Top, RectF::FromSize(0, 50, 10, 40), Bounds(5, 10, 5, 10)},
      {AlignLayout::Top, RectF::FromSize(0, 0, 10, 30)}},
     {RectF::FromSize(5, 40, 190, 40), RectF::FromSize(0, 0, 200, 30)}},
    {"TopInsidePadding",
     {200, 300}, Bounds(10, 20, 30, 0),
     {{AlignLayout::Top, RectF::FromSize(0, 0, 10, 40)}},
     {RectF::FromSize(10, 20, 160, 40)}},
    {"LeftThenClientTakesTheRest",
     {300, 200}, Bounds(0, 10, 0, 10),
     {{AlignLayout::Client, RectF::FromSize(0, 0, 10, 10), Bounds(2)},
      {AlignLayout::Left, RectF::FromSize(0, 0, 320, 5), Bounds(0, 0, 10, 0)}},
     {RectF::FromSize(332, 12, 0, 176), RectF::FromSize(0, 10, 320, 180)}},
    {"LeftRightAndClient",
     {300, 100}, {},
     {{AlignLayout::Left, RectF::FromSize(0, 0, 50, 1)},
      {AlignLayout::Right, RectF::FromSize(0, 0, 60, 1)},
      {AlignLayout::Client, RectF::FromSize(0, 0, 1, 1)}},
     {RectF::FromSize(0, 0, 50, 100), RectF::FromSize(240, 0, 60, 100), RectF::FromSize(50, 0, 190, 100)}},
    {"ContentsIgnoresPaddingAndOthers",
     {200, 100}, Bounds(10),
     {{AlignLayout::Top, RectF::FromSize(0, 0, 1, 30)},
      {AlignLayout::Contents, RectF::FromSize(7, 7, 1, 1), Bounds(5)}},
     {RectF::FromSize(10, 10, 180, 30), RectF::FromSize(5, 5, 190, 90)}},
    {"MostBottomBeforeBottomAndTop",
     {100, 300}, {},
     {{AlignLayout::Bottom, RectF::FromSize(0, 0, 1, 20)},
      {AlignLayout::MostBottom, RectF::FromSize(0, 0, 1, 30)},
      {AlignLayout::Top, RectF::FromSize(0, 0, 1, 40)},
      {AlignLayout::MostTop, RectF::FromSize(0, 0, 1, 10)}},
     {RectF::FromSize(0, 250, 100, 20), RectF::FromSize(0, 270, 100, 30), RectF::FromSize(0, 10, 100, 40),
      RectF::FromSize(0, 0, 100, 10)}},
    {"CenterKeepsItsSizeInTheRest",
     {768, 1024}, {},
     {{AlignLayout::Top, RectF::FromSize(0, 0, 1, 24)},
      {AlignLayout::Center, RectF::FromSize(0, 0, 338, 122)}},
     {RectF::FromSize(0, 0, 768, 24), RectF::FromSize(215, 24 + 439, 338, 122)}},
    {"CenterWithMargins",
     {100, 100}, {},
     {{AlignLayout::Center, RectF::FromSize(0, 0, 20, 20), Bounds(10, 0, 0, 0)}},
     {RectF::FromSize(45, 40, 20, 20)}},
    {"VertCenterSpansTheWidth",
     {400, 60}, {},
     {{AlignLayout::VertCenter, RectF::FromSize(0, 0, 10, 28), Bounds(5, 5, 20, 5)}},
     {RectF::FromSize(5, 16, 375, 28)}},
    {"HiddenControlsTakeNoPlace",
     {100, 300}, {},
     {{AlignLayout::Top, RectF::FromSize(0, 0, 1, 40)},
      {AlignLayout::Top, RectF::FromSize(0, 40, 1, 40), {}, false},
      {AlignLayout::Top, RectF::FromSize(0, 80, 1, 60)}},
     {RectF::FromSize(0, 0, 100, 40), RectF::FromSize(0, 40, 1, 40), RectF::FromSize(0, 40, 100, 60)}},
    {"NoneIsLeftAlone",
     {100, 100}, Bounds(10),
     {{AlignLayout::None, RectF::FromSize(3, 4, 5, 6)}},
     {RectF::FromSize(3, 4, 5, 6)}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, AlignTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

// Controls placed at the same position keep their child order; moving the later ones
// to the top one by one, from the last to the first, leaves them in creation order.
TEST(Align, TopLinesMovedToTheTopInReverseKeepCreationOrder) {
    Control content;
    content.SetSize(300, 1000);
    std::vector<Control*> lines;
    for (float h : {40.f, 60.f, 30.f}) {
        auto* line = new Control(&content);
        line->SetHeight(h);
        line->SetAlign(AlignLayout::Top);
        line->SetParent(&content);
        lines.push_back(line);
    }
    // The first line stays at 0 throughout, so each line moved there ties with it and child order
    // decides. The third line lands behind the first, then the second goes between them. Going
    // from first to last would end with a different line moved last.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) (*it)->SetPosition({0, 0});
    // Each top is the sum of the heights before it: 0, then 40, then 40 + 60 = 100.
    EXPECT_EQ(lines[0]->Position().y, 0);
    EXPECT_EQ(lines[1]->Position().y, 40);
    EXPECT_EQ(lines[2]->Position().y, 100);
}

TEST(Align, ParentResizeRealignsAndAnchorsFollow) {
    Control parent;
    // The size must be set before the children are added, because the distances that the anchors
    // keep are measured against 200 x 100.
    parent.SetSize(200, 100);
    auto* client = new Control(&parent);
    client->SetAlign(AlignLayout::Client);
    client->SetParent(&parent);
    auto* stretched = new Control(&parent);
    stretched->SetBounds(10, 10, 100, 20);
    // Anchored on both sides, the control keeps 10 on the left and 200 - 110 = 90 on the right, so
    // at a width of 300 it becomes 300 - 10 - 90 = 200 wide. Without a bottom anchor its height
    // stays 20.
    stretched->SetAnchors(AnchorLeft | AnchorTop | AnchorRight);
    stretched->SetParent(&parent);
    auto* pinnedRight = new Control(&parent);
    pinnedRight->SetBounds(150, 60, 40, 20);
    // With only the right and bottom anchored the size is kept and the position moves. The gaps
    // are 200 - 190 = 10 and 100 - 80 = 20, which gives left 300 - 10 - 40 = 250 and top 150 - 20
    // - 20 = 110.
    pinnedRight->SetAnchors(AnchorRight | AnchorBottom);
    pinnedRight->SetParent(&parent);

    parent.SetSize(300, 150);
    EXPECT_EQ(client->BoundsRect(), RectF::FromSize(0, 0, 300, 150));
    EXPECT_EQ(stretched->BoundsRect(), RectF::FromSize(10, 10, 200, 20));
    EXPECT_EQ(pinnedRight->BoundsRect(), RectF::FromSize(250, 110, 40, 20));
}

TEST(Align, UpdateDefersTheRealignToTheOutermostEnd) {
    Control parent;
    parent.SetSize(100, 100);
    int resized = 0;
    auto* child = new Control(&parent);
    child->OnResize = [&](rtl::TObject*) { ++resized; };
    child->SetHeight(10);
    child->SetParent(&parent);
    // Setting the height and the parent may already have raised OnResize, so the count starts
    // afresh here.
    resized = 0;
    parent.BeginUpdate();
    parent.BeginUpdate();
    // Both this and the padding change call for a realign, yet the test allows a single resize for
    // the two together.
    child->SetAlign(AlignLayout::Client);
    parent.SetPadding(Bounds(10));
    parent.EndUpdate();
    EXPECT_EQ(resized, 0);
    EXPECT_TRUE(parent.IsUpdating());
    // The child never had BeginUpdate called on it; it counts as updating because its parent is.
    EXPECT_TRUE(child->IsUpdating());
    parent.EndUpdate();
    EXPECT_EQ(resized, 1);
    // The padding of 10 on each side leaves 100 - 20 = 80 in both directions.
    EXPECT_EQ(child->BoundsRect(), RectF::FromSize(10, 10, 80, 80));
}

}  // namespace
