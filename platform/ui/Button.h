#pragma once
// Push buttons. A button shows its text through the style's "text" part ("buttonstyle":
// a "normalbackground" rectangle and the text), darkens while it is pressed under the
// pointer, shows a focus ring while focused from the keyboard or by code (a tap focuses
// it without a ring, a key pressed on it brings the ring), and clicks on a tap or,
// focused, on Space or Return. A speed button never takes the focus (a tap leaves an
// edit in editing).

#include "platform/ui/TextControl.h"

namespace ui {

class Button : public TextControl {
public:
    explicit Button(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TButton"); }

    // Pressed and the pointer still over it: drawn darker.
    bool IsPressed() const { return Pressed() && IsMouseOver(); }

    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseCancel() override;
    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;

protected:
    void DrawContent(Canvas& canvas) override;
    void DoEnter() override;
    void DoExit() override;
};

class SpeedButton : public Button {
public:
    explicit SpeedButton(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TSpeedButton"); }
};

}  // namespace ui
