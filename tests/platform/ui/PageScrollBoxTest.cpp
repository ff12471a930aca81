// A page that keeps what it holds within reach: the height a control needs from the
// align model, the page laid out as without the box while it fits and scrolled by the
// wheel and by drags through the form when it does not, the drags a control following
// the pointer keeps, and the size of a window cut to its screen's available area.

#include "platform/ui/PageScrollBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/GridPanelLayout.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// The parent also serves as the owner, so callers keep the result only to adjust it or to add
// children. A height of 0 suits the parts whose size comes from their alignment; `y` matters only
// for AlignLayout::None, where the bounds are kept as given.
Layout* AddLayout(Control* parent, AlignLayout align, float height = 0, float y = 0) {
    auto* c = new Layout(parent);
    c->SetAlign(align);
    c->SetBounds(0, y, 100, height);
    c->SetParent(parent);
    return c;
}

// Each case builds its tree under a root of 300 by `rootHeight` and names the height
// the root needs.
struct NeedCase {
    const char* name;
    // Runs once per root height, each time on a fresh root, so it must not rely on anything left
    // from an earlier run.
    std::function<void(Layout& root)> build;
    // One number for both root heights: the need must come from the children and not from the
    // height the root happens to have.
    float needed;
};

TEST(NeededHeight, FollowsTheAlignModel) {
    const NeedCase cases[] = {
        {"nothing but padding",
         [](Layout& root) { root.SetPadding(Bounds(0, 5, 0, 7)); }, 12},
        {"a header above a panel placed by hand",
         [](Layout& root) {
             // 32 for the header, then the panel's own top of 40 and its height of 793 inside the
             // client area: 32 + 40 + 793 = 865.
             AddLayout(&root, AlignLayout::Top, 32);
             Layout* area = AddLayout(&root, AlignLayout::Client);
             AddLayout(area, AlignLayout::None, 793, 40);
         },
         865},
        {"tops and bottoms with margins, a list that scrolls in the rest",
         [](Layout& root) {
             // Margins count with the part they surround: 4 + 50 + 6 = 60, plus 40 at the bottom
             // gives 100. The list adds nothing for its 2000 points of content, because it can
             // scroll them itself.
             AddLayout(&root, AlignLayout::Top, 50)->SetMargins(Bounds(0, 4, 0, 6));
             AddLayout(&root, AlignLayout::Bottom, 40);
             auto* list = new VertScrollBox(&root);
             list->SetAlign(AlignLayout::Client);
             list->SetParent(&root);
             AddLayout(list, AlignLayout::Top, 2000);
         },
         100},
        {"a hidden part takes no room",
         [](Layout& root) {
             AddLayout(&root, AlignLayout::Top, 50);
             AddLayout(&root, AlignLayout::Top, 500)->SetVisible(false);
         },
         50},
        {"a sidebar needs its buttons, the client beside it less",
         [](Layout& root) {
             // The side's own height of 0 is no measure; its six children of 100 are. Parts side
             // by side share the height, so the larger need counts, not the sum.
             Layout* side = AddLayout(&root, AlignLayout::Left);
             for (int i = 0; i < 6; ++i) AddLayout(side, AlignLayout::Top, 100);
             AddLayout(&root, AlignLayout::Client);
         },
         600},
        {"a centred box after the top",
         [](Layout& root) {
             // The centred box gets what the top leaves over, so the two add up: 60 + 300 = 360.
             AddLayout(&root, AlignLayout::Top, 60);
             AddLayout(&root, AlignLayout::Center, 300);
         },
         360},
        {"an overlay over the whole, its frame centred",
         [](Layout& root) {
             // Contents alignment covers the padding too, so the 100 points of padding are not
             // added to the frame's 900.
             root.SetPadding(Bounds(0, 100, 0, 0));
             Layout* overlay = AddLayout(&root, AlignLayout::Contents);
             AddLayout(overlay, AlignLayout::Center, 900);
         },
         900},
        {"a child stretched between its top and bottom keeps its bottom gap",
         [](Layout& root) {
             // The height must be set before the child is placed, since it fixes the bottom gap:
             // 400 - (20 + 300) = 80. The child itself needs 500 for its content, so the root
             // needs 20 + 500 + 80 = 600.
             root.SetHeight(400);
             Layout* stretched = AddLayout(&root, AlignLayout::None, 300, 20);
             stretched->SetAnchors(AnchorLeft | AnchorTop | AnchorBottom);
             AddLayout(stretched, AlignLayout::Top, 500);
         },
         600},
        {"a child held at the bottom keeps its gap",
         [](Layout& root) {
             // The gap below is 400 - (330 + 50) = 20, so the need is 50 + 20 = 70. The top of 330
             // does not count, as the child is not anchored there.
             root.SetHeight(400);
             AddLayout(&root, AlignLayout::None, 50, 330)->SetAnchors(AnchorLeft | AnchorBottom);
         },
         70},
        {"a scaled part in the parent's units",
         [](Layout& root) {
             // 800 points inside the part are 800 * 0.5 = 400 in the root.
             Layout* half = AddLayout(&root, AlignLayout::Client);
             half->SetScale({0.5f, 0.5f});
             AddLayout(half, AlignLayout::Top, 800);
         },
         400},
        {"a tab control needs its active tab",
         [](Layout& root) {
             auto* tabs = new TabControl(&root);
             tabs->SetAlign(AlignLayout::Client);
             tabs->SetTabPosition(TabPosition::None);
             tabs->SetParent(&root);
             TabItem* first = tabs->Add(QStringLiteral("a"));
             TabItem* second = tabs->Add(QStringLiteral("b"));
             AddLayout(first, AlignLayout::Top, 900);
             AddLayout(second, AlignLayout::Top, 300);
             // With the second tab active only its 300 count; the first tab's 900 would give a
             // different result.
             tabs->SetActiveTab(second);
         },
         300},
        {"a grid panel its rows of a fixed size",
         [](Layout& root) {
             auto* grid = new GridPanelLayout(&root);
             grid->SetAlign(AlignLayout::Client);
             // 120 + 80 = 200. The percent row shares out whatever height remains and so asks for
             // none of its own.
             grid->SetRows({{GridPanelLayout::SizeStyle::Absolute, 120},
                            {GridPanelLayout::SizeStyle::Percent, 100},
                            {GridPanelLayout::SizeStyle::Absolute, 80}});
             grid->SetParent(&root);
         },
         200},
    };
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 is too low for several of the trees and 1200 is higher than any of them needs, so
        // both a squeezed and a roomy layout are measured.
        for (float rootHeight : {300.f, 1200.f}) {
            Layout root;
            root.SetSize(300, rootHeight);
            c.build(root);
            // Some cases set a height of 400 while building. Going back to the tested height
            // afterwards makes the anchored children move or stretch before the measurement.
            root.SetHeight(rootHeight);
            EXPECT_FLOAT_EQ(NeededHeight(root), c.needed) << "at a height of " << rootHeight;
        }
    }
}

// The New File Setup's shape on a form: a 32-high header, a panel placed by hand from
// 40 below it, 793 high, with its button row near its bottom; the page in a box that
// fills the form.
struct Page : ::testing::Test {
    // The clock and its scope are declared before the form, so they are destroyed after it and the
    // controls never outlive the clock.
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
    Form form;
    PageScrollBox* box = new PageScrollBox(&form);
    Layout* page = new Layout(&form);
    Rectangle* panel = new Rectangle(&form);
    Button* last = new Button(&form);
    int clicks = 0;

    Page() {
        box->SetAlign(AlignLayout::Client);
        box->SetParent(&form);
        page->SetAlign(AlignLayout::Client);
        page->SetParent(box);
        AddLayout(page, AlignLayout::Top, 32);
        Layout* area = AddLayout(page, AlignLayout::Client);
        panel->SetBounds(15, 40, 737, 793);
        panel->SetParent(area);
        // On the unscrolled form the button's top is at 32 + 40 + 728 = 800 and its bottom at 841,
        // so a window 800 high shows none of it, while the whole page needs 865.
        last->SetBounds(573, 728, 140, 41);
        last->SetParent(panel);
        last->OnClick = [this](rtl::TObject*) { ++clicks; };
    }
    void Window(float w, float h) { form.SetSize(w, h); }
    // In form coordinates, so the result moves with the scroll offset; read it again after each
    // scroll.
    RectF LastOnForm() const { return last->AbsoluteRect(); }
    void Wheel(int notches, float x = 300, float y = 300) {
        for (int i = 0; i < notches; ++i) form.DispatchMouseWheel(0, -WheelDeltaPerNotch, x, y);
    }
    // Sends five equal moves 16 ms apart, then lets two seconds pass so that a glide or a spring
    // back has ended before the caller reads the position.
    void Drag(float x, float y, float dy) {
        form.DispatchMouseDown(MouseButton::Left, ssLeft | ssTouch, x, y);
        for (int i = 1; i <= 5; ++i) {
            clock.Advance(16);
            form.DispatchMouseMove(ssLeft | ssTouch, x, y + dy * float(i) / 5);
        }
        form.DispatchMouseUp(MouseButton::Left, ssTouch, x, y + dy);
        clock.Advance(2000);
    }
    // Presses and releases at one point through the form, so the button is clicked only if it
    // really lies there after scrolling.
    void TapMiddle(Control* c) {
        const RectF r = c->AbsoluteRect();
        form.DispatchMouseDown(MouseButton::Left, ssLeft, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        form.DispatchMouseUp(MouseButton::Left, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(Page, APageThatFitsIsLaidOutAsWithoutTheBox) {
    // The last window is exactly as high as the page needs, 865, which still counts as fitting.
    for (const SizeF window : {SizeF{768, 1024}, SizeF{800, 1280}, SizeF{1280, 865}}) {
        SCOPED_TRACE(QStringLiteral("%1 by %2").arg(window.width).arg(window.height).toStdString());
        Window(window.width, window.height);
        EXPECT_FALSE(box->Scrolls());
        EXPECT_FLOAT_EQ(page->Height(), window.height);
        EXPECT_FLOAT_EQ(page->Width(), window.width);
        EXPECT_FLOAT_EQ(LastOnForm().top, 32 + 40 + 728);
        // A drag is no scroll: the page stays.
        Drag(300, 500, -200);
        EXPECT_EQ(box->ViewportPosition(), PointF(0, 0));
    }
}

TEST_F(Page, APageHigherThanTheWindowScrollsByTheWheelAndByDrags) {
    for (const SizeF window : {SizeF{1280, 800}, SizeF{1024, 768}}) {
        SCOPED_TRACE(QStringLiteral("%1 by %2").arg(window.width).arg(window.height).toStdString());
        Window(window.width, window.height);
        // The previous window's round ends scrolled to the bottom, so the next one has to start
        // from the top again.
        box->ScrollToTop();
        ASSERT_TRUE(box->Scrolls());
        EXPECT_FLOAT_EQ(page->Height(), 865);
        EXPECT_GT(LastOnForm().bottom, window.height) << "the last button starts below the window";

        // The wheel brings the page's end into the window, and no further.
        Wheel(10);
        // The offset stops at 65 for a window 800 high and at 97 for one 768 high, however many
        // notches follow.
        EXPECT_FLOAT_EQ(box->ViewportPosition().y, 865 - window.height);
        EXPECT_LE(LastOnForm().bottom, window.height);
        clicks = 0;
        TapMiddle(last);
        EXPECT_EQ(clicks, 1);

        // A finger's drag down brings the top back, also when it begins on the button,
        // which then does not click.
        const RectF at = LastOnForm();
        // 300 points are more than either offset, so the drag runs past the top and the page must
        // come to rest at exactly 0.
        Drag((at.left + at.right) / 2, (at.top + at.bottom) / 2, 300);
        EXPECT_FLOAT_EQ(box->ViewportPosition().y, 0);
        EXPECT_EQ(clicks, 1) << "a drag is no tap";
        // And up again.
        Drag(300, 600, -400);
        EXPECT_FLOAT_EQ(box->ViewportPosition().y, 865 - window.height);
    }
    // A window high enough again: the page fills it, scrolled to its top.
    Window(1280, 1024);
    EXPECT_FALSE(box->Scrolls());
    EXPECT_EQ(box->ViewportPosition(), PointF(0, 0));
    EXPECT_FLOAT_EQ(page->Height(), 1024);
}

// A control that follows the pointer itself (a drawing surface) keeps the drag.
struct Tracker : Rectangle {
    // Auto capture is what tells this control apart from the plain panel, on which a drag scrolls
    // the page.
    explicit Tracker(Component* owner) : Rectangle(owner) { SetAutoCapture(true); }
    QStringList moves;
    void MouseMove(ShiftState shift, float x, float y) override {
        Rectangle::MouseMove(shift, x, y);
        if (shift & ssLeft) moves << QString::number(y);
    }
};

TEST_F(Page, AControlFollowingThePointerKeepsItsDrag) {
    auto* surface = new Tracker(&form);
    surface->SetBounds(20, 100, 300, 300);
    surface->SetParent(panel);
    Window(1280, 800);
    ASSERT_TRUE(box->Scrolls());
    // The surface spans 172 to 472 down the form and the finger goes from 300 to 100, so the last
    // two moves, at 140 and 100, fall outside it. All five arrive only because the pointer stays
    // captured.
    Drag(100, 300, -200);
    EXPECT_EQ(box->ViewportPosition(), PointF(0, 0));
    EXPECT_EQ(surface->moves.size(), 5);
}

TEST(FitWindowSize, CutsTheWindowToTheScreensAvailableArea) {
    struct Case {
        const char* name;
        QSize available;
        // What the window's frame takes on each side; it comes off the available area before the
        // wanted size is compared with it.
        QMargins frame;
        QSize fitted;
    };
    const Case cases[] = {
        {"fits", {1920, 1080 + 1024}, {}, {768, 1024}},
        {"2560 by 1600 pixels at scale 2, a 40-point panel", {1280, 760}, {}, {768, 760}},
        {"1600 by 1100 pixels at scale 1.5 with a title bar", {1066, 733}, {0, 30, 0, 0}, {768, 703}},
        {"narrower than the form", {700, 1200}, {2, 2, 2, 2}, {696, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height are cut separately and never enlarged: with 700 by 1200 available and a
        // frame of 2 all round, the width becomes 700 - 4 = 696, while 1024 fits within 1196 and
        // stays.
        EXPECT_EQ(FitWindowSize({768, 1024}, c.available, c.frame), c.fitted);
    }
}

}  // namespace
