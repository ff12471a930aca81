// Scroll boxes: the content and its bounds, the viewport kept inside it, the wheel
// (and on to the parents at the ends), drags through the form that a box takes over
// from the child pressed (which then does not click), taps that still reach the
// child, a glide on the fake clock, and the axes of the vertical and horizontal boxes.

#include "platform/ui/ScrollBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A vertical box of 200 by 200 at (100, 100) holding ten 50-high rows, a button in
// the third row.
struct Rows : ::testing::Test {
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
    Form form;
    VertScrollBox* box = new VertScrollBox(&form);
    Button* button = new Button(&form);
    uitest::EventLog log;
    QStringList moves;

    Rows() {
        box->SetBounds(100, 100, 200, 200);
        box->SetParent(&form);
        for (int i = 0; i < 10; ++i) {
            auto* row = new Rectangle(&form);
            row->SetAlign(AlignLayout::Top);
            row->SetHeight(50);
            row->SetPosition({0, float(i) * 50});
            row->SetParent(box);
            if (i == 2) {
                button->SetBounds(10, 10, 100, 30);
                button->SetParent(row);
            }
        }
        log.Watch(*button, "b");
        box->OnViewportPositionChange = [this](rtl::TObject*, PointF, PointF to, bool) { moves << QString::number(to.y); };
    }
    // A drag through the form from (x, y) by dy in steps of 16 ms.
    void Drag(float x, float y, float dy, int steps = 5) {
        form.DispatchMouseDown(MouseButton::Left, ssLeft, x, y);
        for (int i = 1; i <= steps; ++i) {
            clock.Advance(16);
            form.DispatchMouseMove(ssLeft, x, y + dy * float(i) / float(steps));
        }
        form.DispatchMouseUp(MouseButton::Left, 0, x, y + dy);
    }
};

TEST_F(Rows, ContentBoundsAndTheViewportKeptInside) {
    EXPECT_EQ(box->ContentBounds(), RectF(0, 0, 200, 500));
    EXPECT_EQ(box->Content()->ClassName(), "TScrollContent");
    EXPECT_EQ(box->Content()->ChildrenCount(), 10);  // the rows went into the content
    EXPECT_EQ(box->Content()->Children(0)->Width(), 200);
    box->SetViewportPosition({50, 400});
    EXPECT_EQ(box->ViewportPosition(), PointF(0, 300));  // no sideways room; the end
    box->ScrollBy(0, 100);
    EXPECT_EQ(box->ViewportPosition(), PointF(0, 200));
    EXPECT_EQ(moves, QStringList({"300", "200"}));
    // The rows shown move with the viewport: row 4 is now at the box's top.
    EXPECT_EQ(form.ObjectAtPoint({150, 105}), box->Content()->Children(4));
    // The content shrinking pulls the viewport back inside.
    for (int i = 9; i >= 5; --i) box->Content()->Children(i)->SetVisible(false);
    box->UpdateContentSize();
    EXPECT_EQ(box->ViewportPosition(), PointF(0, 50));
}

TEST_F(Rows, TheWheelScrollsAndGoesOnAtTheEnds) {
    int formWheels = 0;
    form.OnMouseWheel = [&](rtl::TObject*, ShiftState, int, bool&) { ++formWheels; };
    form.DispatchMouseWheel(0, -WheelDeltaPerNotch, 150, 150);
    EXPECT_EQ(box->ViewportPosition().y, CustomScrollBox::WheelStep);
    form.DispatchMouseWheel(0, 2 * WheelDeltaPerNotch, 150, 150);  // to the top, not beyond
    EXPECT_EQ(box->ViewportPosition().y, 0);
    EXPECT_EQ(formWheels, 0);
    form.DispatchMouseWheel(0, WheelDeltaPerNotch, 150, 150);  // at the top: on to the parents
    EXPECT_EQ(formWheels, 1);
}

TEST_F(Rows, ADragFromAButtonScrollsAndDoesNotClick) {
    const PointF b = button->LocalToAbsolute({50, 15});
    Drag(b.x, b.y, -60);
    EXPECT_EQ(log.Take(), uitest::Events({"b enter"}));  // focused by the press, then no click
    EXPECT_FALSE(button->Pressed());
    EXPECT_NEAR(box->ViewportPosition().y, 60, 0.5);
    // Once the content rests, a tap (a few points of jitter) still clicks.
    clock.Advance(3000);
    box->SetViewportPosition({0, 60});
    const float rest = box->ViewportPosition().y;
    const PointF c = button->LocalToAbsolute({50, 15});
    form.DispatchMouseDown(MouseButton::Left, ssLeft, c.x, c.y);
    form.DispatchMouseMove(ssLeft, c.x + 2, c.y + 3);
    form.DispatchMouseUp(MouseButton::Left, 0, c.x + 2, c.y + 3);
    EXPECT_EQ(log.Take(), uitest::Events({"b click"}));
    EXPECT_EQ(box->ViewportPosition().y, rest);
}

TEST_F(Rows, AFlickGlidesOnTheFakeClockAndAPressStopsIt) {
    Drag(150, 280, -120, 3);
    const float released = box->ViewportPosition().y;
    EXPECT_NEAR(released, 120, 0.5);
    clock.Advance(160);
    const float gliding = box->ViewportPosition().y;
    EXPECT_GT(gliding, released);
    // A press on a row stops the glide; the box takes it, the row gets no tap.
    int rowClicks = 0;
    form.ObjectAtPoint({150, 150})->OnClick = [&](rtl::TObject*) { ++rowClicks; };
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 150);
    form.DispatchMouseUp(MouseButton::Left, 0, 150, 150);
    EXPECT_EQ(rowClicks, 0);
    const float stopped = box->ViewportPosition().y;
    clock.Advance(500);
    EXPECT_EQ(box->ViewportPosition().y, stopped);
    EXPECT_LE(stopped, 300);
}

TEST_F(Rows, TheAxesOfTheBoxes) {
    // A sideways drag on a vertical box does not scroll it; the press stays the child's.
    const PointF b = button->LocalToAbsolute({50, 15});
    form.DispatchMouseDown(MouseButton::Left, ssLeft, b.x, b.y);
    form.DispatchMouseMove(ssLeft, b.x + 40, b.y + 2);
    EXPECT_EQ(form.PressedControl(), button);
    form.DispatchMouseUp(MouseButton::Left, 0, b.x + 40, b.y + 2);
    EXPECT_EQ(box->ViewportPosition().y, 0);

    auto* strip = new HorzScrollBox(&form);
    strip->SetBounds(100, 400, 200, 100);
    strip->SetParent(&form);
    for (int i = 0; i < 4; ++i) {
        auto* cell = new Rectangle(&form);
        cell->SetBounds(float(i) * 100, 0, 100, 100);
        cell->SetParent(strip);
    }
    EXPECT_EQ(strip->ContentBounds(), RectF(0, 0, 400, 100));
    form.DispatchMouseWheel(0, -WheelDeltaPerNotch, 150, 450);  // a plain turn scrolls sideways
    EXPECT_EQ(strip->ViewportPosition(), PointF(CustomScrollBox::WheelStep, 0));
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 250, 450);
    for (int i = 1; i <= 4; ++i) form.DispatchMouseMove(ssLeft, 250 - 20 * float(i), 450 + 5 * float(i));
    form.DispatchMouseUp(MouseButton::Left, 0, 170, 470);
    EXPECT_NEAR(strip->ViewportPosition().x, CustomScrollBox::WheelStep + 80, 0.5);
    EXPECT_EQ(strip->ViewportPosition().y, 0);
}

}  // namespace
