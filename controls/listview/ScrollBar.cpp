/*
 * Keeps a scroll value within its range, draws it as a thumb and turns mouse positions back into
 * values. ThumbRect maps value to position and MouseMove does the reverse, so the two formulas
 * must change together. Values set in code and by the user share the same clamping, but only
 * SetValueByUser notifies.
 */
#include "controls/listview/ScrollBar.h"

#include "platform/ui/Canvas.h"

#include <algorithm>

namespace listview {

namespace {
constexpr ui::TAlphaColor ThumbColor = 0x80000000;
constexpr float MinThumbLength = 10;
}  // namespace

TScrollBar::TScrollBar(ui::Component* owner) : ui::Control(owner) {}

// The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
// Range 0..100 with viewport 30 allows 0..70; viewport 150 pins the value to 0.
float TScrollBar::Clamped(float v) const { return std::clamp(v, m_min, std::max(m_min, m_max - m_viewportSize)); }

void TScrollBar::SetMin(float v) {
    if (v == m_min) return;
    m_min = v;
    m_value = Clamped(m_value);
    Repaint();
}

void TScrollBar::SetMax(float v) {
    if (v == m_max) return;
    m_max = v;
    m_value = Clamped(m_value);
    Repaint();
}

void TScrollBar::SetViewportSize(float v) {
    if (v == m_viewportSize) return;
    m_viewportSize = v;
    m_value = Clamped(m_value);
    Repaint();
}

void TScrollBar::SetValue(float v) {
    v = Clamped(v);
    if (v == m_value) return;
    m_value = v;
    Repaint();
}

// Compares after clamping, so dragging on past an end fires no further events.
void TScrollBar::SetValueByUser(float v) {
    v = Clamped(v);
    if (v == m_value) return;
    m_value = v;
    Repaint();
    if (OnChange) OnChange(this);
}

ui::RectF TScrollBar::ThumbRect() const {
    const float range = m_max - m_min;
    if (range <= 0 || m_viewportSize >= range) return {};
    // Height 200, range 1000 and viewport 200 give length 40; value 400 of travel 800 puts the top
    // at 80.
    const float length = std::max(MinThumbLength, Height() * m_viewportSize / range);
    const float travel = range - m_viewportSize;
    const float top = travel > 0 ? (m_value - m_min) / travel * (Height() - length) : 0;
    return {1, top, Width() - 1, top + length};
}

void TScrollBar::Paint(ui::Canvas& canvas) {
    const ui::RectF thumb = ThumbRect();
    if (thumb.IsEmpty()) return;
    const float radius = thumb.Width() / 2;
    canvas.FillRect(thumb, radius, radius, ui::AllCorners, AbsoluteOpacity(), ui::Brush::Solid(ThumbColor));
}

void TScrollBar::MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::Control::MouseDown(button, shift, x, y);
    if (button != ui::MouseButton::Left) return;
    const ui::RectF thumb = ThumbRect();
    if (thumb.IsEmpty()) return;
    // Must be set before the MouseMove call below, which otherwise returns at once.
    m_dragging = true;
    if (y >= thumb.top && y < thumb.bottom) {
        m_dragOffset = y - thumb.top;
        return;
    }
    // A press on the track puts the thumb's middle under the pointer.
    m_dragOffset = thumb.Height() / 2;
    MouseMove(shift, x, y);
}

void TScrollBar::MouseMove(ui::ShiftState shift, float x, float y) {
    ui::Control::MouseMove(shift, x, y);
    if (!m_dragging) return;
    const ui::RectF thumb = ThumbRect();
    const float travel = Height() - thumb.Height();
    if (travel <= 0) return;
    const float share = std::clamp((y - m_dragOffset) / travel, 0.f, 1.f);
    SetValueByUser(m_min + share * (m_max - m_min - m_viewportSize));
}

void TScrollBar::MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::Control::MouseUp(button, shift, x, y);
    m_dragging = false;
}

}  // namespace listview
