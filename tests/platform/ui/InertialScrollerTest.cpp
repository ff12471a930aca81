// Scrolling physics on the fake clock: the viewport follows a drag, glides after a
// flick and comes to rest, springs back from past a target, and stays inside when
// bounds animation is off; start, change and stop are reported once per movement.

#include "platform/ui/InertialScroller.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ui;

namespace {

struct Scroller : ::testing::Test {
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
    InertialScroller s;
    QStringList events;
    int changes = 0;
    Scroller() {
        s.SetTargets({0, 0}, {0, 1000});
        s.OnStart = [&](rtl::TObject*) { events << "start"; };
        s.OnChange = [&](rtl::TObject*) { ++changes; };
        s.OnStop = [&](rtl::TObject*) { events << "stop"; };
    }
    // A drag by `dy` in `steps` moves of 16 ms each.
    void Drag(float fromY, float dy, int steps) {
        s.MouseDown(100, fromY);
        for (int i = 1; i <= steps; ++i) {
            clock.Advance(16);
            s.MouseMove(100, fromY + dy * float(i) / float(steps));
        }
    }
};

TEST_F(Scroller, SlowDragAndReleaseStopsAtOnce) {
    s.SetViewportPosition({0, 100});
    Drag(500, -50, 5);
    EXPECT_EQ(s.ViewportPosition().y, 150);  // finger up: content offset down
    clock.Advance(300);                      // the finger rests before the release
    s.MouseUp(100, 450);
    EXPECT_EQ(events, QStringList({"start", "stop"}));
    EXPECT_EQ(s.ViewportPosition().y, 150);
}

TEST_F(Scroller, FlickGlidesAndComesToRest) {
    s.SetViewportPosition({0, 100});
    Drag(500, -100, 4);
    s.MouseUp(100, 400);
    EXPECT_TRUE(s.Moving());
    EXPECT_GT(s.Velocity().y, 1000);
    const float released = s.ViewportPosition().y;
    clock.Advance(5000);
    EXPECT_FALSE(s.Moving());
    EXPECT_GT(s.ViewportPosition().y, released + 200);
    EXPECT_LE(s.ViewportPosition().y, 1000);
    EXPECT_EQ(events, QStringList({"start", "stop"}));
    EXPECT_GT(changes, 10);
}

TEST_F(Scroller, PastTheTargetWithResistanceThenBack) {
    Drag(100, 200, 4);  // pulls down at the top: 200 points of finger, 100 of overscroll
    EXPECT_FLOAT_EQ(s.ViewportPosition().y, -100);
    clock.Advance(200);
    s.MouseUp(100, 300);
    clock.Advance(2000);
    EXPECT_EQ(s.ViewportPosition().y, 0);
    EXPECT_EQ(events, QStringList({"start", "stop"}));
}

TEST_F(Scroller, WithoutBoundsAnimationTheViewportIsClamped) {
    s.SetBoundsAnimation(false);
    s.SetViewportPosition({0, 950});
    Drag(500, -300, 3);
    EXPECT_EQ(s.ViewportPosition().y, 1000);
    s.MouseUp(100, 200);
    clock.Advance(3000);
    EXPECT_EQ(s.ViewportPosition().y, 1000);
    EXPECT_FALSE(s.Moving());
}

TEST_F(Scroller, TouchWhileGlidingStopsIt) {
    Drag(500, -100, 4);
    s.MouseUp(100, 400);
    clock.Advance(100);
    ASSERT_TRUE(s.Moving());
    const float at = s.ViewportPosition().y;
    s.MouseDown(100, 300);  // the list stops under the finger
    clock.Advance(500);
    EXPECT_EQ(s.ViewportPosition().y, at);
    s.MouseUp(100, 300);
    EXPECT_FALSE(s.Moving());
}

}  // namespace
