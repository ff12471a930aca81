/*
 * Flips a boolean on a tap or Space and paints the matching track and knob. Both inputs go through
 * Click, which calls SetIsChecked before the base click, so OnSwitch handlers run ahead of
 * OnClick. Focus changes only repaint, as the ring is decided while drawing.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/Presenter.h"

#include <algorithm>

namespace ui {

Switch::Switch(Component* owner)
    : StyledControl(owner), m_presenter(new internal::Presenter(this, [this](Canvas& c) { DrawContent(c); })) {
    SetCanFocus(true);
    SetSize(54, 30);
}

void Switch::SetIsChecked(bool on) {
    if (on == m_checked) return;
    m_checked = on;
    Repaint();
    if (OnSwitch) OnSwitch(this);
}

void Switch::Click() {
    SetIsChecked(!m_checked);
    StyledControl::Click();
}

void Switch::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    StyledControl::KeyDown(key, keyChar, shift);
    if (key == vk::Space || keyChar == QLatin1Char(' ')) {
        // Zeroed through the references once the base class has seen the key, so the caller finds
        // the Space used up.
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void Switch::DoEnter() {
    StyledControl::DoEnter();
    Repaint();
}

void Switch::DoExit() {
    StyledControl::DoExit();
    Repaint();
}

void Switch::DrawContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    // The track: as high as the control allows, twice as wide as high at most.
    const float h = std::min(Height(), Width() / 1.6f);
    // At the default 54 x 30 the height is min(30, 33.75) = 30 and the width min(54, 51) = 51, so
    // the track starts at 1.5.
    const float w = std::min(Width(), h * 1.7f);
    const RectF track = RectF::FromSize((Width() - w) / 2, (Height() - h) / 2, w, h);
    const float r = h / 2;
    canvas.FillRect(track, r, r, AllCorners, opacity, Brush::Solid(m_checked ? look::SwitchOn : look::SwitchOff));
    if (!m_checked) canvas.DrawRect(track.Inflate(-0.5f, -0.5f), r, r, AllCorners, opacity, Stroke::Solid(0xFFD1D1D6));
    const float k = h - 4;
    const float x = m_checked ? track.right - 2 - k : track.left + 2;
    const RectF knob = RectF::FromSize(x, track.top + 2, k, k);
    canvas.FillEllipse(knob.Offset(0, 1), opacity * 0.25f, Brush::Solid(Colors::Black));
    canvas.FillEllipse(knob, opacity, Brush::Solid(Colors::White));
    if (FocusRingShown()) look::DrawFocusRing(canvas, track.Inflate(3, 3), r + 3, opacity);
}

}  // namespace ui
