/*
 * Keeps a ticked state and draws it as a box with text beside it. Taps and Space both go through
 * Click, which toggles by way of SetIsChecked, so the repaint and OnChange live in one place.
 * BoxRect sets the geometry that the text and the focus ring follow.
 */
#include "platform/ui/CheckBox.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"

#include <algorithm>

namespace ui {
namespace {

constexpr float kBox = 20;
constexpr float kGap = 8;

}  // namespace

CheckBox::CheckBox(Component* owner) : TextControl(owner) {
    SetCanFocus(true);
    SetSize(120, 30);
}

void CheckBox::SetIsChecked(bool on) {
    if (on == m_checked) return;
    // Stored before OnChange fires, so a handler reads the new state.
    m_checked = on;
    Repaint();
    if (OnChange) OnChange(this);
}

RectF CheckBox::BoxRect() const {
    // The box shrinks in a low control: height 30 gives 20 at y = 5, height 16 gives 12 at y = 2.
    const float s = std::min(kBox, std::max(0.f, Height() - 4));
    return RectF::FromSize(2, (Height() - s) / 2, s, s);
}

RectF CheckBox::TextRect() const {
    const RectF box = BoxRect();
    return {box.right + kGap, 0, Width(), Height()};
}

void CheckBox::Click() {
    // Toggling before the inherited Click is what puts OnChange ahead of OnClick.
    SetIsChecked(!m_checked);
    TextControl::Click();
}

void CheckBox::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    TextControl::KeyDown(key, keyChar, shift);
    if (key == vk::Space || keyChar == QLatin1Char(' ')) {
        // Clearing both marks the key as used.
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void CheckBox::DoEnter() {
    TextControl::DoEnter();
    Repaint();
}

void CheckBox::DoExit() {
    TextControl::DoExit();
    Repaint();
}

void CheckBox::DrawContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const RectF box = BoxRect();
    look::DrawCheckBox(canvas, box, m_checked, opacity);
    TextControl::DrawContent(canvas);
    if (FocusRingShown()) look::DrawFocusRing(canvas, box.Inflate(3, 3), 5, opacity);
}

}  // namespace ui
