// Animations on the fake clock: values per frame with linear and sinusoidal easing,
// the end value exactly at the end, stop and replace, auto-reverse, style triggers,
// and AnimateFloat on a control's property.

#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ui;

namespace {

// The clock moves only when a test calls Advance, in frames of 16 ms. The scope is declared after
// the clock so that it is destroyed first, while the clock it refers to still exists.
struct AnimationClock : ::testing::Test {
    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
};

TEST(Interpolation, EasesAsAsked) {
    struct Case {
        AnimationType type;
        Interpolation interpolation;
        float t, expected;
    };
    // Linear gives t itself for In and Out alike. At t = 0.5 the sinusoidal In is still slow at
    // about 0.29, Out is already at about 0.71, and InOut is at the middle. The last row shows
    // that a t beyond 1 is held at the end value.
    const Case cases[] = {
        {AnimationType::In, Interpolation::Linear, 0.25f, 0.25f},
        {AnimationType::Out, Interpolation::Linear, 0.25f, 0.25f},
        {AnimationType::In, Interpolation::Sinusoidal, 0.5f, float(1 - std::cos(M_PI / 4))},
        {AnimationType::Out, Interpolation::Sinusoidal, 0.5f, float(std::sin(M_PI / 4))},
        {AnimationType::InOut, Interpolation::Sinusoidal, 0.5f, 0.5f},
        {AnimationType::Out, Interpolation::Sinusoidal, 1.5f, 1.f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Interpolate(c.t, c.type, c.interpolation), c.expected, 1e-6) << c.t;
}

TEST_F(AnimationClock, AnimatorSetsAValuePerFrameAndTheTargetAtTheEnd) {
    FloatAnimator animator;
    std::vector<float> values;
    int finished = 0;
    animator.OnFinish = [&] { ++finished; };
    animator.Start([&](float v) { values.push_back(v); }, 10, 20, 0.1f);
    // Start calls the setter at once with the start value, before any frame has passed.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 10);
    clock.Advance(48);  // three frames
    ASSERT_EQ(values.size(), 4u);
    // One frame is 16 of 100 ms, so the value is 10 + 10 * 0.16 = 11.6; after three frames it is
    // 10 + 10 * 0.48 = 14.8.
    EXPECT_NEAR(values[1], 11.6f, 1e-4);
    EXPECT_NEAR(values[3], 14.8f, 1e-4);
    EXPECT_TRUE(animator.Running());
    clock.Advance(100);
    // The last frame falls after the 100 ms, yet the value is exactly 20, with no overshoot, so
    // the comparison needs no tolerance.
    EXPECT_EQ(values.back(), 20);
    EXPECT_FALSE(animator.Running());
    EXPECT_EQ(finished, 1);
    const size_t count = values.size();
    clock.Advance(100);
    EXPECT_EQ(values.size(), count);
}

TEST_F(AnimationClock, StopLeavesTheValueAndStartReplaces) {
    FloatAnimator animator;
    float value = 0;
    int finished = 0;
    animator.OnFinish = [&] { ++finished; };
    animator.Start([&](float v) { value = v; }, 0, 100, 1.0f, AnimationType::Out, Interpolation::Sinusoidal);
    clock.Advance(500);
    animator.Stop();
    const float stopped = value;
    // The sine of a quarter of pi puts the value near 70, where linear easing would give about 50.
    EXPECT_GT(stopped, 50);  // eased out: past the middle at half time
    clock.Advance(1000);
    EXPECT_EQ(value, stopped);
    // Stop does not count as finishing, so OnFinish is not called.
    EXPECT_EQ(finished, 0);
    // The whole run happens inside Start: the target is set and OnFinish called without the clock
    // advancing. The handler set before the first Start still applies.
    animator.Start([&](float v) { value = v; }, 5, 6, 0);  // no duration: at once
    EXPECT_EQ(value, 6);
    EXPECT_EQ(finished, 1);
}

TEST_F(AnimationClock, AutoReverseRunsThereAndBack) {
    Control parent;
    auto* a = new FloatAnimation(&parent);
    // The animation works on a property of its parent, found by name, so the parent must be set
    // before Start.
    a->SetParent(&parent);
    a->SetPropertyName("Opacity");
    a->SetStartValue(1);
    a->SetStopValue(0.2f);
    a->SetDuration(0.1f);
    a->SetAutoReverse(true);
    int finished = 0;
    a->OnFinish = [&](rtl::TObject*) { ++finished; };
    a->Start();
    // Frames come every 16 ms, so the seventh, at 112 ms, is the first one past the duration of
    // 100 ms. It sets the stop value exactly, and the way back takes another 112 ms.
    clock.Advance(112);
    EXPECT_FLOAT_EQ(parent.Opacity(), 0.2f);
    EXPECT_TRUE(a->Running());
    clock.Advance(112);
    EXPECT_FLOAT_EQ(parent.Opacity(), 1);
    EXPECT_FALSE(a->Running());
    // The turn at the stop value does not call OnFinish; only the end of the way back does.
    EXPECT_EQ(finished, 1);
}

TEST_F(AnimationClock, TriggersStartForwardsOrBackwards) {
    Control parent;
    auto* a = new FloatAnimation(&parent);
    a->SetParent(&parent);
    a->SetPropertyName("Height");
    a->SetStartValue(10);
    a->SetStopValue(40);
    // With no duration the height is final as soon as ApplyTrigger returns, so the test never
    // advances the clock.
    a->SetDuration(0);
    a->SetTrigger("IsExpanded=true");
    a->SetTriggerInverse("IsExpanded=false");
    a->ApplyTrigger("IsExpanded", true);
    EXPECT_EQ(parent.Height(), 40);
    // The inverse trigger runs the same animation from the stop value to the start value, here
    // from 40 to 10.
    a->ApplyTrigger("IsExpanded", false);
    EXPECT_EQ(parent.Height(), 10);
    a->ApplyTrigger("IsPressed", true);  // another trigger: nothing
    EXPECT_EQ(parent.Height(), 10);
}

TEST_F(AnimationClock, AnimateFloatMovesAControlFromWhereItIs) {
    Control root;
    auto* c = new Control(&root);
    c->SetParent(&root);
    c->SetPosition({0, 300});
    // No start value is passed: the run begins at the current 300, and after 48 of 100 ms it is at
    // 300 - 100 * 0.48 = 252.
    AnimateFloat(*c, "Position.Y", 200, 0.1f);
    clock.Advance(48);
    EXPECT_NEAR(c->Position().y, 252, 0.01);
    AnimateFloat(*c, "Position.Y", 0, 0.1f);  // replaces the running one, from 252
    clock.Advance(16);
    EXPECT_NEAR(c->Position().y, 252 - 252 * 0.16f, 0.01);
    StopPropertyAnimation(*c, "Position.Y");
    const float stopped = c->Position().y;
    clock.Advance(200);
    EXPECT_EQ(c->Position().y, stopped);
    // The second call must not leave a second animation among the control's children, and the one
    // that was stopped still counts. The cast picks the animations out of the child controls.
    int animators = 0;
    for (Control* child : c->Controls()) animators += dynamic_cast<FloatAnimation*>(child) != nullptr;
    EXPECT_EQ(animators, 1);
}

}  // namespace
