/*
 * Turns pointer movement into a viewport position and carries that position on after the release.
 * MouseDown fixes an anchor, MouseMove places the viewport relative to it and collects timed
 * samples, and MouseUp derives a velocity from them and either starts the glide timer or settles
 * at once. Tick then advances each axis until both are at rest inside the targets. Begin and
 * Finish share m_moving, which pairs OnStart with OnStop across a drag and the glide that follows
 * it.
 */
#include "platform/ui/InertialScroller.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

float Length(PointF p) { return std::sqrt(p.x * p.x + p.y * p.y); }

}  // namespace

// The timer's callback captures this, so it must not outlive the object.
InertialScroller::~InertialScroller() { StopGlide(); }

void InertialScroller::SetTargets(PointF min, PointF max) {
    m_min = min;
    // A maximum below the minimum is raised to it, because std::clamp needs ordered bounds; the
    // viewport then has a single resting place on that axis.
    m_max = {std::max(min.x, max.x), std::max(min.y, max.y)};
    // A viewport left outside (the content shrank) springs back when animating.
    if (!m_down && !Inside(m_position)) {
        if (m_animation && m_boundsAnimation) {
            Begin();
            StartGlide();
        }
        else {
            MoveTo(Clamp(m_position));
        }
    }
}

// Does not fire OnChange, unlike MoveTo.
void InertialScroller::SetViewportPosition(PointF p) {
    if (p == m_position) return;
    m_position = p;
    if (m_down) {
        // The drag continues from the new place.
        m_downPointer = m_lastPointer;
        // Without a new anchor the next MouseMove would compute from the old one and jump back.
        m_downPosition = p;
    }
}

void InertialScroller::SetAnimation(bool on) {
    m_animation = on;
    if (!on && m_timer) {
        StopGlide();
        m_velocity = {};
        if (!m_down) {
            MoveTo(Clamp(m_position));
            Finish();
        }
    }
}

bool InertialScroller::Inside(PointF p) const {
    return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
}

PointF InertialScroller::Clamp(PointF p) const {
    return {std::clamp(p.x, m_min.x, m_max.x), std::clamp(p.y, m_min.y, m_max.y)};
}

void InertialScroller::Begin() {
    if (m_moving) return;
    m_moving = true;
    if (OnStart) OnStart(this);
}

void InertialScroller::Finish() {
    if (!m_moving) return;
    m_moving = false;
    if (OnStop) OnStop(this);
}

void InertialScroller::MoveTo(PointF p) {
    if (p == m_position) return;
    m_position = p;
    if (OnChange) OnChange(this);
}

void InertialScroller::MouseDown(float x, float y) {
    // A press catches a running glide but leaves m_moving set, so OnStop waits for the release and
    // the continued drag fires no second OnStart.
    StopGlide();
    m_velocity = {};
    m_down = true;
    m_downPointer = m_lastPointer = {x, y};
    m_downPosition = m_position;
    m_samples.clear();
    m_samples.push_back({rtl::Clock().MonotonicMs(), {x, y}});
}

void InertialScroller::MouseMove(float x, float y) {
    if (!m_down) return;
    m_lastPointer = {x, y};
    const int64_t now = rtl::Clock().MonotonicMs();
    m_samples.push_back({now, {x, y}});
    while (m_samples.size() > 2 && now - m_samples.front().ms > 100) m_samples.pop_front();

    // Computed from the anchor, not from the last position, so resistance does not accumulate.
    // Pressed at y 300 with the viewport at 50, a pointer at 200 asks for 50 - (200 - 300) = 150;
    // with a maximum of 100, resistance makes that 100 + 50 * 0.5 = 125.
    PointF target = m_downPosition - (PointF(x, y) - m_downPointer);
    if (m_boundsAnimation) {
        // Past a target the viewport moves only by a share of the pointer's way.
        const PointF inside = Clamp(target);
        target = inside + (target - inside) * Resistance;
    } else {
        target = Clamp(target);
    }
    if (target == m_position) return;
    Begin();
    MoveTo(target);
}

void InertialScroller::MouseUp(float x, float y) {
    if (!m_down) return;
    // Adds the release point as the last sample, often in the same millisecond as the move before
    // it; the search below steps back over such samples.
    MouseMove(x, y);
    m_down = false;
    const int64_t now = rtl::Clock().MonotonicMs();
    m_velocity = {};
    if (m_samples.size() >= 2) {
        const Sample& last = m_samples.back();
        // The step before the last one with time between them, or the oldest kept.
        size_t from = m_samples.size() - 2;
        if (!m_averaging)
            while (from > 0 && m_samples[from].ms == last.ms) --from;
        else
            from = 0;
        const Sample& first = m_samples[from];
        // Moving from y 300 to 292 in 16 ms gives (300 - 292) * 1000 / 16 = 500 points per second.
        // A zero interval is not divided by and leaves the velocity at zero.
        const int64_t dt = last.ms - first.ms;
        // A pointer that rested before the release leaves no velocity.
        if (dt > 0 && now - last.ms <= 100) m_velocity = (first.pointer - last.pointer) * (1000.f / float(dt));
    }
    m_samples.clear();
    // A release outside the targets needs the timer even without speed, for the spring back.
    if (m_animation && (Length(m_velocity) >= MinVelocity || !Inside(m_position))) {
        Begin();
        StartGlide();
        return;
    }
    m_velocity = {};
    MoveTo(Clamp(m_position));
    Finish();
}

void InertialScroller::MouseLeave() {
    if (m_down) MouseUp(m_lastPointer.x, m_lastPointer.y);
}

void InertialScroller::StartGlide() {
    if (m_timer) return;
    m_lastTickMs = rtl::Clock().MonotonicMs();
    m_timer = rtl::TimerService::Instance().Start(FrameMs, true, [this] { Tick(); });
}

void InertialScroller::StopGlide() {
    if (m_timer) rtl::TimerService::Instance().Stop(m_timer);
    m_timer = 0;
}

// Steps by the time really elapsed, so a late tick covers more ground instead of slowing the
// glide.
void InertialScroller::Tick() {
    const int64_t now = rtl::Clock().MonotonicMs();
    const float dt = float(now - m_lastTickMs) / 1000.f;
    m_lastTickMs = now;
    if (dt <= 0) return;
    PointF p = m_position;
    const float decay = std::exp(-Deceleration * dt);
    // The share of the remaining distance covered in this step: about 0.15 for 16 ms, so 20 points
    // outside shrink by about 3.
    const float spring = 1 - std::exp(-dt / SpringTime);
    auto axis = [&](float& pos, float& v, float lo, float hi) {
        if (pos < lo || pos > hi) {
            // Outside: the velocity dies quickly and a spring pulls back to the edge.
            const float edge = pos < lo ? lo : hi;
            v *= std::exp(-Deceleration * 8 * dt);
            pos += v * dt;
            pos += (edge - pos) * spring;
            // The exponential approach never quite reaches the edge, so a near and slow viewport
            // is set onto it; otherwise the glide would not end.
            if (std::fabs(edge - pos) < 0.5f && std::fabs(v) < MinVelocity) {
                pos = edge;
                v = 0;
            }
            return;
        }
        pos += v * dt;
        v *= decay;
        // With bounds animation on, the position may cross the edge here, and the next tick takes
        // the spring branch.
        if (!m_boundsAnimation && (pos < lo || pos > hi)) {
            pos = std::clamp(pos, lo, hi);
            v = 0;
        }
        if (std::fabs(v) < MinVelocity) v = 0;
    };
    axis(p.x, m_velocity.x, m_min.x, m_max.x);
    axis(p.y, m_velocity.y, m_min.y, m_max.y);
    // Moved before the rest check, so the last OnChange comes ahead of OnStop.
    MoveTo(p);
    if (m_velocity == PointF() && Inside(m_position)) {
        StopGlide();
        Finish();
    }
}

}  // namespace ui
