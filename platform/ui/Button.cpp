/*
 * Adds repainting and keyboard clicks to a text control. Each handler calls the base first, so
 * that the repaint and the key test work on the state the base leaves behind.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"

namespace ui {

Button::Button(Component* owner) : TextControl(owner) {
    // The type needs its namespace here because the member function of the same name hides it.
    ui::TextSettings s = TextSettings();
    s.horzAlign = TextAlign::Center;
    SetTextSettings(s);
    SetCanFocus(true);
    SetSize(80, 22);
}

void Button::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    TextControl::MouseDown(button, shift, x, y);
    Repaint();
}

void Button::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    TextControl::MouseUp(button, shift, x, y);
    Repaint();
}

void Button::MouseCancel() {
    TextControl::MouseCancel();
    Repaint();
}

void Button::DoMouseEnter() {
    TextControl::DoMouseEnter();
    // Hovering alters the look only while the button is pressed, as IsPressed needs both.
    if (Pressed()) Repaint();
}

void Button::DoMouseLeave() {
    TextControl::DoMouseLeave();
    if (Pressed()) Repaint();
}

void Button::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    TextControl::KeyDown(key, keyChar, shift);
    if (key == vk::Return || key == vk::Space || keyChar == QLatin1Char(' ')) {
        // The key is consumed before Click runs, so the caller sees it as handled.
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void Button::DoEnter() {
    TextControl::DoEnter();
    Repaint();
}

void Button::DoExit() {
    TextControl::DoExit();
    Repaint();
}

// The shade is painted over the text, and the focus ring last, so it is not darkened.
void Button::DrawContent(Canvas& canvas) {
    TextControl::DrawContent(canvas);
    const float opacity = AbsoluteOpacity();
    if (IsPressed()) canvas.FillRect(LocalRect(), 4, 4, AllCorners, opacity, Brush::Solid(look::PressedShade));
    if (FocusRingShown()) look::DrawFocusRing(canvas, LocalRect(), 4, opacity);
}

SpeedButton::SpeedButton(Component* owner) : Button(owner) { SetCanFocus(false); }

}  // namespace ui
