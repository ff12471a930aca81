/*
 * Keeps a group exclusive without storing a list of its members: each check walks the parent's
 * controls. Taps and Space both go through Click, which changes the state by the same SetIsChecked
 * that code calls, and that requests the repaint.
 */
#include "screens/case/RadioButton.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Input.h"

#include <algorithm>

namespace {

constexpr float kBox = 20;
constexpr float kGap = 8;

}  // namespace

TRadioButton::TRadioButton(ui::Component* owner) : ui::TextControl(owner) {
    SetCanFocus(true);
    SetSize(120, 30);
}

void TRadioButton::SetIsChecked(bool on) {
    if (on == m_checked) return;
    // The group's other button loses its check first.
    if (on && Parent()) {
        // The nested call passes false and so skips this search, which ends the recursion after
        // one level. m_checked is still false here, so the other button's OnChange sees this one
        // unchecked. Buttons left with an empty group name under one parent count as one group.
        for (ui::Control* sibling : Parent()->Controls()) {
            auto* other = dynamic_cast<TRadioButton*>(sibling);
            if (other && other != this && other->m_checked && other->m_groupName == m_groupName)
                other->SetIsChecked(false);
        }
    }
    m_checked = on;
    Repaint();
    if (OnChange) OnChange(this);
}

ui::RectF TRadioButton::BoxRect() const {
    // Height 30 gives a box of 20 with its top at 5; height 16 shrinks it to 12, and 4 or less to
    // 0.
    const float s = std::min(kBox, std::max(0.f, Height() - 4));
    return ui::RectF::FromSize(2, (Height() - s) / 2, s, s);
}

ui::RectF TRadioButton::TextRect() const {
    const ui::RectF box = BoxRect();
    return {box.right + kGap, 0, Width(), Height()};
}

void TRadioButton::Click() {
    SetIsChecked(true);
    ui::TextControl::Click();
}

void TRadioButton::KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) {
    ui::TextControl::KeyDown(key, keyChar, shift);
    if (key == ui::vk::Space || keyChar == QLatin1Char(' ')) {
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void TRadioButton::DoEnter() {
    ui::TextControl::DoEnter();
    Repaint();
}

void TRadioButton::DoExit() {
    ui::TextControl::DoExit();
    Repaint();
}

void TRadioButton::DrawContent(ui::Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    // Inset by half the 1.5 stroke, so the outline stays within BoxRect.
    const ui::RectF box = BoxRect().Inflate(-0.75f, -0.75f);
    canvas.FillEllipse(box, opacity, ui::Brush::Solid(0xFFFFFFFF));
    canvas.DrawEllipse(box, opacity, ui::Stroke::Solid(m_checked ? kCheckedColor : kUncheckedColor, 1.5f));
    // A quarter off each side leaves a dot half as wide: 9.25 in a box of 18.5.
    if (m_checked) canvas.FillEllipse(box.Inflate(-box.Width() * 0.25f, -box.Height() * 0.25f), opacity,
                                      ui::Brush::Solid(kCheckedColor));
    ui::TextControl::DrawContent(canvas);
    if (FocusRingShown())
        canvas.DrawEllipse(box.Inflate(3, 3), opacity, ui::Stroke::Solid(kCheckedColor, 1));
}
