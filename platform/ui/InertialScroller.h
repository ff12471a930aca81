#pragma once
// Scrolling physics for a viewport dragged by a finger or a mouse: the viewport
// follows the pointer while it is down (past the targets only with resistance, and
// only when bounds animation is on), glides on with the release velocity and slows
// down, and springs back inside the targets. Runs on the timer service, so a fake
// clock steps it.
//
// The viewport position is the content offset: dragging the pointer up moves it down.

#include "platform/rtl/TimerService.h"
#include "platform/ui/Component.h"
#include "platform/ui/Geometry.h"

#include <deque>

namespace ui {

class InertialScroller : public rtl::TObject {
public:
    // Frame period of the glide, in milliseconds.
    static constexpr int FrameMs = 16;
    // Velocities below this (points per second) end a glide.
    static constexpr float MinVelocity = 10;
    // How fast a glide slows: the velocity falls by e^(-Deceleration · seconds).
    static constexpr float Deceleration = 2.5f;
    // The time constant of the spring back into the targets, in seconds.
    static constexpr float SpringTime = 0.1f;
    // Past a target a drag moves the viewport by this share of the pointer's movement.
    static constexpr float Resistance = 0.5f;

    InertialScroller() = default;
    ~InertialScroller() override;
    InertialScroller(const InertialScroller&) = delete;
    InertialScroller& operator=(const InertialScroller&) = delete;

    // The range the viewport rests in.
    void SetTargets(PointF min, PointF max);
    PointF MinTarget() const { return m_min; }
    PointF MaxTarget() const { return m_max; }
    PointF ViewportPosition() const { return m_position; }
    // Moves the viewport at once; a glide continues from there.
    void SetViewportPosition(PointF p);

    // Glide after a release (on by default); off, a running glide stops at once.
    bool Animation() const { return m_animation; }
    void SetAnimation(bool on);
    // Elastic movement past the targets (on by default); off, the viewport is clamped.
    bool BoundsAnimation() const { return m_boundsAnimation; }
    void SetBoundsAnimation(bool on) { m_boundsAnimation = on; }
    // The release velocity averages the last 100 ms of movement instead of the last step.
    bool Averaging() const { return m_averaging; }
    void SetAveraging(bool on) { m_averaging = on; }

    void MouseDown(float x, float y);
    void MouseMove(float x, float y);
    void MouseUp(float x, float y);
    void MouseLeave();
    // The pointer is down.
    bool Down() const { return m_down; }
    // Moving (dragged or gliding) since OnStart and until OnStop.
    bool Moving() const { return m_moving; }
    // The current glide velocity in points per second.
    PointF Velocity() const { return m_velocity; }

    // Movement begins; the viewport changed; movement ended (at rest inside the targets).
    TNotifyEvent OnStart;
    TNotifyEvent OnChange;
    TNotifyEvent OnStop;

private:
    struct Sample {
        int64_t ms;
        PointF pointer;
    };
    void Begin();
    void Finish();
    void StartGlide();
    void StopGlide();
    void Tick();
    void MoveTo(PointF p);
    PointF Clamp(PointF p) const;
    bool Inside(PointF p) const;

    PointF m_min, m_max;
    PointF m_position;
    PointF m_velocity;
    bool m_animation = true;
    bool m_boundsAnimation = true;
    bool m_averaging = false;
    bool m_down = false;
    bool m_moving = false;
    PointF m_downPointer;
    PointF m_downPosition;
    PointF m_lastPointer;
    std::deque<Sample> m_samples;
    int64_t m_lastTickMs = 0;
    rtl::TimerId m_timer = 0;
};

}  // namespace ui
