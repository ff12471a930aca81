// The control tree without a window: ownership and parents, coordinate transforms,
// hit testing, enabling and opacity down the tree.

#include "platform/ui/Control.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A control that counts its instances, to see who frees whom.
struct Counted : Control {
    static inline int alive = 0;
    explicit Counted(Component* owner = nullptr) : Control(owner) { ++alive; }
    ~Counted() override { --alive; }
};

TEST(ControlTree, OwnerAndParentBothFreeAndEachForgetsTheOther) {
    Counted::alive = 0;
    {
        Control owner;
        Control parent;
        auto* a = new Counted(&owner);
        a->SetParent(&parent);
        auto* b = new Counted(&owner);
        b->SetParent(&parent);
        delete a;  // freed directly: leaves both lists
        EXPECT_EQ(parent.ChildrenCount(), 1);
        EXPECT_EQ(owner.ComponentCount(), 1);
        // parent is destroyed first (declared last): it frees b, which leaves its owner
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(ControlTree, ReparentingMovesTheChildAndNoCycles) {
    Control a, b;
    auto* c = new Control(&a);
    c->SetParent(&a);
    c->SetParent(&b);
    EXPECT_EQ(a.ChildrenCount(), 0);
    ASSERT_EQ(b.ChildrenCount(), 1);
    EXPECT_EQ(c->Parent(), &b);
    b.SetParent(c);  // b cannot go below its own child
    EXPECT_EQ(b.Parent(), nullptr);
    c->SetParent(nullptr);
}

TEST(ControlTree, FindsStyleNamesDepthFirst) {
    Control root;
    auto* a = new Control(&root);
    a->SetParent(&root);
    auto* deep = new Control(&root);
    deep->SetStyleName("text");
    deep->SetParent(a);
    auto* later = new Control(&root);
    later->SetStyleName("text");
    later->SetParent(&root);
    EXPECT_EQ(root.FindStyleName("text"), deep);
    EXPECT_EQ(root.FindStyleName("missing"), nullptr);
}

// root (form coordinates) > panel at (100, 50) scaled 2 > child at (10, 10)
struct Transforms : ::testing::Test {
    Control root;
    Control* panel = new Control(&root);
    Control* child = new Control(&root);
    Transforms() {
        root.SetSize(768, 1024);
        panel->SetBounds(100, 50, 200, 100);
        panel->SetScale({2, 2});
        panel->SetParent(&root);
        child->SetBounds(10, 10, 20, 20);
        child->SetParent(panel);
    }
};

TEST_F(Transforms, LocalAndAbsoluteAreInverse) {
    EXPECT_EQ(child->LocalToAbsolute({0, 0}), PointF(120, 70));
    EXPECT_EQ(child->LocalToAbsolute({5, 5}), PointF(130, 80));
    EXPECT_EQ(child->AbsoluteToLocal({130, 80}), PointF(5, 5));
    EXPECT_EQ(child->AbsoluteRect(), RectF(120, 70, 160, 110));
    EXPECT_EQ(root.LocalToAbsolute({3, 4}), PointF(3, 4));
}

TEST_F(Transforms, HitTestFindsTheTopmostControlThatTakesHits) {
    EXPECT_EQ(root.ObjectAtPoint({130, 80}), child);
    EXPECT_EQ(root.ObjectAtPoint({105, 55}), panel);
    EXPECT_EQ(root.ObjectAtPoint({5, 5}), &root);
    child->SetHitTest(false);
    EXPECT_EQ(root.ObjectAtPoint({130, 80}), panel);  // through to the parent
    child->SetHitTest(true);
    panel->SetEnabled(false);
    EXPECT_EQ(root.ObjectAtPoint({130, 80}), &root);  // a disabled branch takes nothing
    panel->SetEnabled(true);
    panel->SetVisible(false);
    EXPECT_EQ(root.ObjectAtPoint({130, 80}), &root);
}

TEST_F(Transforms, ChildrenOutsideTheParentAreHitUnlessClipped) {
    child->SetPosition({210, 10});  // beyond the panel's 200-point width: x 520..560 at scale 2
    EXPECT_EQ(root.ObjectAtPoint({530, 80}), child);
    panel->SetClipChildren(true);
    EXPECT_EQ(root.ObjectAtPoint({530, 80}), &root);
}

TEST_F(Transforms, EnabledAndOpacityPropagate) {
    panel->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.5f);
    panel->SetEnabled(false);
    EXPECT_TRUE(child->Enabled());
    EXPECT_FALSE(child->AbsoluteEnabled());
    EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.5f * Control::DisabledOpacity);
    panel->SetOpacity(7);
    EXPECT_EQ(panel->Opacity(), 1);
}

TEST(ControlGeometry, SizesAreNeverNegativeAndResizeFiresOnlyOnChange) {
    Control c;
    int resized = 0;
    c.OnResize = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, &c);
        ++resized;
    };
    c.SetSize(-5, 10);
    EXPECT_EQ(c.Width(), 0);
    c.SetSize(0, 10);
    c.SetPosition({4, 4});
    EXPECT_EQ(resized, 1);
}

}  // namespace
