// The list view pulled beyond its ends: the stretch, pull-to-refresh with its spinner
// or bar, and the stretch glow.

#include "controls/listview/ListView.h"

#include "platform/rtl/MainThread.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Edit.h"

#include <algorithm>
#include <cmath>

namespace listview {

// --- scroll stretch and pull-to-refresh

namespace {
// A full circle of spokes. DrawPullRefreshIndicator() divides the circle by a literal 12, so the
// two must change together.
constexpr int MaxSpinnerSteps = 12;
}  // namespace

void TKOCustomListView::SetPullToRefresh(bool on) {
    if (on == m_pullToRefresh) return;
    m_pullToRefresh = on;
    if (m_aniCalc) m_aniCalc->SetBoundsAnimation(NeedsBoundsAnimation());
}

void TKOCustomListView::SetScrollStretchStrength(float strength) {
    // The comparison is with the last stored value, so small steps that are ignored still add up
    // and get through once they exceed 0.001 together.
    if (std::fabs(strength - m_scrollStretchStrength) <= 0.001f) return;
    m_scrollStretchStrength = strength;
    ScrollStretchChanged();
}

void TKOCustomListView::ScrollStretchChanged() {
    if (m_pullToRefresh) PullRefreshCheck();
    if (m_pullToRefresh || (m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::ScrollGlow)))
        InvalidateList();
}

// A negative stretch is a pull beyond the top: -30 gives 30. A stretch beyond the bottom gives 0
// and so can't trigger a refresh.
float TKOCustomListView::GetPullRefreshStrength() const { return m_scrollStretchStrength < 0 ? -m_scrollStretchStrength : 0; }

int TKOCustomListView::GetPullRefreshIndicatorSteps() const {
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::Playing: return MaxSpinnerSteps;
    case TPullRefreshAnimation::NotPlaying:
        // The first 16 units show nothing, then each 5 add a spoke: a pull of 46 gives 6, and 76
        // gives all 12. Rounding makes the circle complete from 73.5.
        return std::clamp(int(std::round((GetPullRefreshStrength() - 16) / 5)), 0, MaxSpinnerSteps);
    case TPullRefreshAnimation::Finished: break;
    }
    return 0;
}

float TKOCustomListView::GetPullRefreshIndicatorAlpha() const {
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::NotPlaying: return 1;
    case TPullRefreshAnimation::Playing:
        // Equal start and stop times mean that the animation hasn't been stopped yet. Once it has,
        // the alpha is 0.6 after 0.1 seconds and 0 after 0.25.
        if (m_pullRefreshAnimationStartTime == m_pullRefreshAnimationStopTime) return 1;
        // A quarter of a second's fade after the stop.
        return std::max(1 - 4 * float(m_timerService->GetTick() - m_pullRefreshAnimationStopTime), 0.f);
    case TPullRefreshAnimation::Finished: break;
    }
    return 0;
}

// While pulling, the width grows with the square of the pull: 56 gives (40 / 4)² = 100. While
// playing it is the width of the gap and grows with time, reaching 256 after a quarter of a
// second. Both end at the control's width.
float TKOCustomListView::GetPullRefreshStrokeWidth() const {
    float width;
    if (m_pullRefreshAnimation == TPullRefreshAnimation::Playing)
        width = std::pow(float(m_timerService->GetTick() - m_pullRefreshAnimationStartTime) * 4, 0.75f) * 256;
    else
        width = std::pow(std::max(GetPullRefreshStrength() - 16, 0.f) * 0.25f, 2.f);
    return std::min(width, Width());
}

void TKOCustomListView::PullRefreshCheck() {
    const float s = GetPullRefreshStrength();
    // Rearming needs both the list back in place and the animation over, so one pull triggers one
    // refresh however long it is held.
    if (m_pullRefreshTriggered && s < 1 && m_pullRefreshAnimation != TPullRefreshAnimation::Playing) {
        // Back above the top: ready for the next pull.
        m_pullRefreshTriggered = false;
        m_pullRefreshAnimation = TPullRefreshAnimation::NotPlaying;
        m_pullRefreshAnimationStopTime = m_pullRefreshAnimationStartTime;
    } else if (!m_pullRefreshTriggered) {
        const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
        // The bar's limit is the pull at which its stroke fills the control: for a width of 400 it
        // is 16 + 4 * 20 = 96, and (80 / 4)² is 400 again.
        const bool reached = spinner ? GetPullRefreshIndicatorSteps() >= MaxSpinnerSteps : s >= 16 + 4 * std::sqrt(Width());
        if (reached) {
            m_pullRefreshTriggered = true;
            PullRefreshAnimationStart();
            // After the current event: a handler may reload the rows.
            const std::shared_ptr<bool> alive = m_alive;
            // The control may be gone when the queued call runs. The copied flag outlives it and
            // is checked before `this` is touched.
            rtl::MainThread::ForceQueue([this, alive] {
                if (*alive) DoPullRefresh();
            });
        }
    }
    // The stop time is set once, when the scroll calculator no longer reports Down. Until then the
    // spinner turns without fading.
    if (m_pullRefreshTriggered && m_pullRefreshAnimation == TPullRefreshAnimation::Playing &&
        m_pullRefreshAnimationStartTime == m_pullRefreshAnimationStopTime && m_aniCalc && !m_aniCalc->Down())
        m_pullRefreshAnimationStopTime = m_timerService->GetTick();
}

void TKOCustomListView::PullRefreshAnimationStart() {
    m_pullRefreshAnimation = TPullRefreshAnimation::Playing;
    // One reading of the clock serves both times: their being equal is the mark for "not stopped
    // yet".
    m_pullRefreshAnimationStartTime = m_pullRefreshAnimationStopTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessPullRefreshAnimation() {
    const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
    // The spinner ends when it has faded out, the bar when its gap has reached the full width. The
    // check that follows Finished rearms the pull at once if the list is already back, as no
    // further stretch change may come to do it.
    if ((spinner && GetPullRefreshIndicatorAlpha() <= 0) || (!spinner && GetPullRefreshStrokeWidth() >= Width())) {
        m_pullRefreshAnimation = TPullRefreshAnimation::Finished;
        PullRefreshCheck();
    }
    InvalidateList();
}

void TKOCustomListView::DoPullRefresh() {
    if (OnPullRefresh) OnPullRefresh(this);
}

void TKOCustomListView::DrawPullRefreshIndicator(ui::Canvas& canvas, float opacity) {
    const float top = m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway() ? m_searchEdit->Height() : 0;
    const int steps = GetPullRefreshIndicatorSteps();
    const float alpha = GetPullRefreshIndicatorAlpha();
    if (steps < 1 || alpha <= 0) return;
    // The centre lies one outer radius below a gap of 16: at y 29.5 without a fixed search box.
    const PointF centre(Width() / 2, top + 16 + 13.5f);
    float thickness = 2, inner = 6.5f, outer = 13.5f;
    // The spinner shrinks in the later part of the fade. The factor is 1 at alpha 0.7, so there is
    // no jump, and 0.5 at alpha 0.2.
    if (alpha <= 0.7f) {
        thickness *= alpha + 0.3f;
        inner *= alpha + 0.3f;
        outer *= alpha + 0.3f;
    }
    const double now = m_timerService->GetTick();
    const bool playing = m_pullRefreshAnimation == TPullRefreshAnimation::Playing;
    const float spin = playing ? float(now - m_pullRefreshAnimationStartTime) : 0;
    const ui::Stroke stroke = ui::Stroke::Solid(m_styleResources->PullRefreshIndicatorColor, thickness);
    for (int k = 0; k < steps; ++k) {
        // Spokes are 30 degrees apart, the first pointing straight up, and turn by 2 radians a
        // second while playing.
        float angle = float(k) * 2 * float(M_PI) / 12 + 2 * spin - float(M_PI) / 2;
        // After the stop the spin gains 4 radians a second, counted from the stop so that the
        // angle doesn't jump.
        if (playing && m_pullRefreshAnimationStopTime != m_pullRefreshAnimationStartTime)
            angle += 4 * float(now - m_pullRefreshAnimationStopTime);
        const PointF direction(std::cos(angle), std::sin(angle));
        canvas.DrawLine(centre + direction * inner, centre + direction * outer, opacity * alpha, stroke);
    }
}

void TKOCustomListView::DrawPullRefreshStroke(ui::Canvas& canvas, float opacity) {
    const float top = m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway() ? m_searchEdit->Height() : 0;
    const float w = GetPullRefreshStrokeWidth(), width = Width();
    const ui::Brush brush = ui::Brush::Solid(m_styleResources->PullRefreshStrokeColor);
    // With a width of 400 and a stroke of 100, pulling fills 150..250, while playing fills 0..150
    // and 250..400. Playing starts with a stroke of 0, a full bar, which is just where the pull
    // ended.
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::Playing:
        // The bar opens from the centre outwards.
        canvas.FillRect(RectF(0, top, (width - w) / 2, top + 2.5f), 0, 0, 0, opacity, brush);
        canvas.FillRect(RectF((width + w) / 2, top, width, top + 2.5f), 0, 0, 0, opacity, brush);
        break;
    case TPullRefreshAnimation::NotPlaying:
        canvas.FillRect(RectF((width - w) / 2, top, (width + w) / 2, top + 2.5f), 0, 0, 0, opacity, brush);
        break;
    case TPullRefreshAnimation::Finished: break;
    }
}

void TKOCustomListView::DrawScrollStretchGlow(ui::Canvas& canvas, float opacity) {
    const float stretch = m_scrollStretchStrength;
    // Nothing shows up to a stretch of 9; 25 gives a glow 6 high and 100 gives 21.
    const float g = std::max((std::sqrt(std::fabs(stretch)) - 3) * 3, 0.f);
    if (g <= 0.001f) return;
    const TAlphaColor glow = m_styleResources->ScrollingStretchGlowColor & 0x00FFFFFF;
    const ui::Brush brush = ui::Brush::RadialGradient({{glow, 0}, {glow | 0xFF000000, 1}});
    const float w = Width(), h = Height();
    // The ellipse is centred on the edge that was overpulled, so half of it falls outside the
    // view, and it reaches an eighth of the width beyond each side.
    RectF r = stretch >= 0 ? RectF(-w / 8, h - g, w + w / 8, h + g) : RectF(-w / 8, -g, w + w / 8, g);
    if (stretch < 0 && m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway()) r = r.Offset(0, m_searchEdit->Height());
    canvas.FillEllipse(r, opacity, brush);
}

}  // namespace listview
