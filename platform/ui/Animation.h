#pragma once
// Animation on the timer service: a float animator that moves a value from one
// number to another over a duration (linear or sinusoidal easing, in, out or both),
// a float animation control that animates a property of its parent (and reacts to
// style triggers), and AnimateFloat for the common one-off animations.

#include "platform/rtl/TimerService.h"
#include "platform/ui/Control.h"

#include <functional>

namespace ui {

enum class AnimationType { In, Out, InOut };
enum class Interpolation { Linear, Sinusoidal };

// The eased progress (0..1) at the linear progress `t` (0..1).
float Interpolate(float t, AnimationType type, Interpolation interpolation);

class FloatAnimator {
public:
    // Frame period of every animation, in milliseconds.
    static constexpr int FrameMs = 16;

    FloatAnimator() = default;
    ~FloatAnimator();
    FloatAnimator(const FloatAnimator&) = delete;
    FloatAnimator& operator=(const FloatAnimator&) = delete;

    // Sets `from` at once, then a value per frame, and `to` after `seconds` (at once
    // for a duration of 0). A running animation is replaced.
    void Start(std::function<void(float)> setter, float from, float to, float seconds,
               AnimationType type = AnimationType::In, Interpolation interpolation = Interpolation::Linear);
    // Stops where the value is; OnFinish does not fire.
    void Stop();
    bool Running() const { return m_timer != 0; }

    // After the last value was set.
    std::function<void()> OnFinish;

private:
    void Tick();
    std::function<void(float)> m_setter;
    float m_from = 0, m_to = 0;
    int64_t m_startMs = 0;
    int64_t m_durationMs = 0;
    AnimationType m_type = AnimationType::In;
    Interpolation m_interpolation = Interpolation::Linear;
    rtl::TimerId m_timer = 0;
};

// An animation object in the tree: animates a property of its parent ("Opacity",
// "Position.X", "Position.Y", "Width", "Height") or any target set with SetTarget.
// It draws nothing and takes no hits. A trigger ("IsExpanded=true") starts it when a
// styled control applies that trigger with the named state matching; the inverse
// trigger starts it backwards.
class FloatAnimation : public Control {
public:
    explicit FloatAnimation(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFloatAnimation"); }

    const QString& PropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString& name) { m_propertyName = name; }
    void SetTarget(std::function<void(float)> setter) { m_target = std::move(setter); }
    float StartValue() const { return m_startValue; }
    void SetStartValue(float v) { m_startValue = v; }
    float StopValue() const { return m_stopValue; }
    void SetStopValue(float v) { m_stopValue = v; }
    // Start from the property's current value instead of StartValue.
    bool StartFromCurrent() const { return m_startFromCurrent; }
    void SetStartFromCurrent(bool on) { m_startFromCurrent = on; }
    float Duration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }
    AnimationType Type() const { return m_type; }
    void SetType(AnimationType t) { m_type = t; }
    ui::Interpolation Interpolation() const { return m_interpolation; }
    void SetInterpolation(ui::Interpolation i) { m_interpolation = i; }
    bool AutoReverse() const { return m_autoReverse; }
    void SetAutoReverse(bool on) { m_autoReverse = on; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool on) { m_loop = on; }
    const QString& Trigger() const { return m_trigger; }
    void SetTrigger(const QString& t) { m_trigger = t; }
    const QString& TriggerInverse() const { return m_triggerInverse; }
    void SetTriggerInverse(const QString& t) { m_triggerInverse = t; }
    // Runs until its end (for ever when looping) or Stop.
    void Start();
    // Starts from the stop value back to the start value.
    void StartInverse();
    void Stop();
    bool Running() const { return m_running; }
    // The current value of the bound property (0 without one).
    float CurrentValue() const;
    // A styled control fires the trigger `name` with the instance's state.
    void ApplyTrigger(const QString& name, bool state);

    TNotifyEvent OnFinish;

private:
    void Run(float from, float to, bool inverse);
    void Set(float v);
    QString m_propertyName;
    std::function<void(float)> m_target;
    float m_startValue = 0, m_stopValue = 0;
    bool m_startFromCurrent = false;
    float m_duration = 0.2f;
    AnimationType m_type = AnimationType::In;
    ui::Interpolation m_interpolation = ui::Interpolation::Linear;
    bool m_autoReverse = false;
    bool m_loop = false;
    QString m_trigger, m_triggerInverse;
    bool m_running = false;
    FloatAnimator m_animator;
};

// Animates a property of `control` ("Opacity", "Position.X", "Position.Y", "Width",
// "Height") from its current value to `value`. One animation per control and
// property: a new call replaces the running one.
void AnimateFloat(Control& control, const QString& propertyName, float value, float seconds,
                  AnimationType type = AnimationType::In, Interpolation interpolation = Interpolation::Linear);
// Stops the AnimateFloat animation of that property, leaving the value where it is.
void StopPropertyAnimation(Control& control, const QString& propertyName);

}  // namespace ui
