/*
 * Moves numbers over time on a repeating timer and hands each value to a setter. FloatAnimator
 * does the clock arithmetic; FloatAnimation wraps one, writes to its target or to a property of
 * its parent, and builds auto-reverse and looping by replacing the animator's OnFinish for each
 * run. AnimateFloat keeps such an animation as a named child of the control, so that a later call
 * for the same property finds and restarts it. Progress comes from elapsed time rather than
 * counted ticks, so a late tick skips values instead of lengthening the run.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

// Linear ignores the type. At t = 0.5 the sinusoidal forms give about 0.29 for In, 0.71 for Out
// and 0.5 for InOut.
float Interpolate(float t, AnimationType type, Interpolation interpolation) {
    t = std::clamp(t, 0.f, 1.f);
    if (interpolation == Interpolation::Linear) return t;
    const double half = std::numbers::pi / 2;
    switch (type) {
    case AnimationType::In: return float(1 - std::cos(t * half));
    case AnimationType::Out: return float(std::sin(t * half));
    case AnimationType::InOut: return float((1 - std::cos(t * std::numbers::pi)) / 2);
    }
    return t;
}

// --- FloatAnimator

FloatAnimator::~FloatAnimator() { Stop(); }

void FloatAnimator::Start(std::function<void(float)> setter, float from, float to, float seconds, AnimationType type,
                          Interpolation interpolation) {
    // Must come first: m_timer is overwritten below, and without its id the old timer could no
    // longer be stopped.
    Stop();
    m_setter = std::move(setter);
    m_from = from;
    m_to = to;
    m_type = type;
    m_interpolation = interpolation;
    // 0.2 s becomes 200 ms; negative durations and those rounding to 0 take the immediate path
    // below, which also keeps Tick from dividing by zero.
    m_durationMs = std::max<int64_t>(0, std::llround(double(seconds) * 1000));
    m_startMs = rtl::Clock().MonotonicMs();
    if (m_durationMs == 0) {
        if (m_setter) m_setter(to);
        // A copy: the handler may start the next animation and replace itself.
        if (auto finish = OnFinish) finish();
        return;
    }
    if (m_setter) m_setter(from);
    m_timer = rtl::TimerService::Instance().Start(FrameMs, true, [this] { Tick(); });
}

void FloatAnimator::Stop() {
    if (m_timer) rtl::TimerService::Instance().Stop(m_timer);
    m_timer = 0;
}

void FloatAnimator::Tick() {
    const int64_t elapsed = rtl::Clock().MonotonicMs() - m_startMs;
    const float t = std::min(1.f, float(elapsed) / float(m_durationMs));
    const float value = m_from + (m_to - m_from) * Interpolate(t, m_type, m_interpolation);
    // The timer ends before the setter and OnFinish run, so a new animation started by either is
    // not stopped here.
    if (t >= 1) Stop();
    // The last frame passes m_to itself, since the interpolated sum may miss it by a rounding
    // error.
    if (m_setter) m_setter(t >= 1 ? m_to : value);
    if (t < 1) return;
    if (auto finish = OnFinish) finish();
}

// --- FloatAnimation

FloatAnimation::FloatAnimation(Component* owner) : Control(owner) {
    SetHitTest(false);
    m_animator.OnFinish = [this] {
        m_running = false;
        if (OnFinish) OnFinish(this);
    };
}

// Reads the parent's property even when SetTarget has supplied another destination.
float FloatAnimation::CurrentValue() const {
    const Control* p = Parent();
    if (!p) return 0;
    if (m_propertyName == QLatin1String("Opacity")) return p->Opacity();
    if (m_propertyName == QLatin1String("Position.X")) return p->Position().x;
    if (m_propertyName == QLatin1String("Position.Y")) return p->Position().y;
    if (m_propertyName == QLatin1String("Width")) return p->Width();
    if (m_propertyName == QLatin1String("Height")) return p->Height();
    return 0;
}

// A target set with SetTarget takes precedence over the parent's property. The position cases read
// the other coordinate afresh on each frame, so X and Y can be animated at the same time.
void FloatAnimation::Set(float v) {
    if (m_target) {
        m_target(v);
        return;
    }
    Control* p = Parent();
    if (!p) return;
    if (m_propertyName == QLatin1String("Opacity")) p->SetOpacity(v);
    else if (m_propertyName == QLatin1String("Position.X")) p->SetPosition({v, p->Position().y});
    else if (m_propertyName == QLatin1String("Position.Y")) p->SetPosition({p->Position().x, v});
    else if (m_propertyName == QLatin1String("Width")) p->SetWidth(v);
    else if (m_propertyName == QLatin1String("Height")) p->SetHeight(v);
}

// Plays one pass and decides in OnFinish what follows. With auto-reverse and loop, a run from 0 to
// 1 goes 0 to 1, 1 to 0, then starts over; `inverse` marks a pass that is not reversed again.
// OnFinish is set before the animator starts because a zero duration calls it from within Start.
void FloatAnimation::Run(float from, float to, bool inverse) {
    m_running = true;
    m_animator.OnFinish = [this, from, to, inverse] {
        // This handler overwrites the OnFinish it was called from; the animator invokes a copy, so
        // the captured from and to remain valid for the Start below.
        if (m_autoReverse && !inverse) {
            // There and back again: the second half runs backwards.
            m_animator.OnFinish = [this, from, to] {
                if (m_loop) Run(from, to, false);
                else {
                    m_running = false;
                    if (OnFinish) OnFinish(this);
                }
            };
            m_animator.Start([this](float v) { Set(v); }, to, from, m_duration, m_type, m_interpolation);
            return;
        }
        if (m_loop) {
            Run(from, to, inverse);
            return;
        }
        m_running = false;
        if (OnFinish) OnFinish(this);
    };
    m_animator.Start([this](float v) { Set(v); }, from, to, m_duration, m_type, m_interpolation);
}

// The current value is read once, here; a looping animation repeats from that same number.
void FloatAnimation::Start() { Run(m_startFromCurrent ? CurrentValue() : m_startValue, m_stopValue, false); }

// Uses the stored start value even with StartFromCurrent, and ignores auto-reverse.
void FloatAnimation::StartInverse() { Run(m_stopValue, m_startValue, true); }

void FloatAnimation::Stop() {
    m_animator.Stop();
    m_running = false;
}

// The trigger "IsExpanded=true" matches the name "isexpanded" with state true. Any word other than
// "true" after the sign means false, and a trigger without "=" matches nothing. When both triggers
// match, the forward one wins.
void FloatAnimation::ApplyTrigger(const QString& name, bool state) {
    auto matches = [&](const QString& trigger) {
        const int eq = trigger.indexOf(QLatin1Char('='));
        if (eq < 0 || trigger.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0) return false;
        const bool wanted = trigger.mid(eq + 1).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return wanted == state;
    };
    if (!m_trigger.isEmpty() && matches(m_trigger)) Start();
    else if (!m_triggerInverse.isEmpty() && matches(m_triggerInverse)) StartInverse();
}

// --- AnimateFloat

namespace {

QString AnimatorName(const QString& propertyName) { return QStringLiteral("animator:") + propertyName; }

FloatAnimation* FindAnimator(Control& control, const QString& propertyName) {
    for (Control* child : control.Controls())
        if (child->Name() == AnimatorName(propertyName))
            if (auto* a = dynamic_cast<FloatAnimation*>(child)) return a;
    return nullptr;
}

}  // namespace

void AnimateFloat(Control& control, const QString& propertyName, float value, float seconds, AnimationType type,
                  Interpolation interpolation) {
    FloatAnimation* a = FindAnimator(control, propertyName);
    if (!a) {
        a = new FloatAnimation(&control);
        a->SetName(AnimatorName(propertyName));
        a->SetPropertyName(propertyName);
        // The animation acts on its Parent(), and FindAnimator searches the control's children, so
        // it has to be attached before it starts.
        a->SetParent(&control);
    }
    a->Stop();
    // A fade interrupted at 0.4 continues from 0.4 instead of jumping.
    a->SetStartFromCurrent(true);
    a->SetStopValue(value);
    a->SetDuration(seconds);
    a->SetType(type);
    a->SetInterpolation(interpolation);
    a->Start();
}

void StopPropertyAnimation(Control& control, const QString& propertyName) {
    if (FloatAnimation* a = FindAnimator(control, propertyName)) a->Stop();
}

}  // namespace ui
