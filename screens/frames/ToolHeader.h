#pragma once
// The tool header of the case screens: a green bar across the top of a screen with
// "Signed in as" and the user name on the left, the "All Files" button and a help
// button (hidden by the frame's design) on the right. Its controller fills the name,
// wires both buttons and colours the bar.

#include "platform/ui/Shapes.h"

class TKelvaneButton;
namespace ui {
class Label;
}

class TToolHeader : public ui::Layout {
public:
    static constexpr float kWidth = 768;
    static constexpr float kHeight = 32;
    static constexpr ui::TAlphaColor kBarColor = 0xFF3E943B;
    static constexpr ui::TAlphaColor kLabelColor = 0xFFEEEEEE;
    static constexpr ui::TAlphaColor kButtonColor = 0xFFFFFFFF;

    explicit TToolHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TToolHeader"); }

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Label* lblPrefix = nullptr;
    ui::Label* lblUserName = nullptr;
    TKelvaneButton* btnSwitchCase = nullptr;
    TKelvaneButton* btnHelp = nullptr;
};
