#pragma once
// The simple tool header of the account screens and the file set-up screens: a green
// bar across the top of a screen that tells who is signed in (lblPrefix, lblUserName)
// and holds a help button (btnHelp, hidden by the frame's design), and its controller,
// which fills the bar from the settings row each time the screen is entered.

#include "platform/ui/Component.h"
#include "platform/ui/Shapes.h"

class TKelvaneButton;
namespace ui {
class Label;
}

class TToolHeaderSimple : public ui::Layout {
public:
    static constexpr float kHeight = 32;
    static constexpr ui::TAlphaColor kLabelColor = 0xFFEEEEEE;

    explicit TToolHeaderSimple(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TToolHeaderSimple"); }

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Label* lblPrefix = nullptr;
    ui::Label* lblUserName = nullptr;
    TKelvaneButton* btnHelp = nullptr;
};

class TControllerPartToolHeaderSimple {
public:
    static constexpr ui::TAlphaColor kHelpBackgroundColor = 0xFFFFF7CC;
    static constexpr ui::TAlphaColor kHelpFontColor = 0xFFFFFFFF;
    static constexpr ui::TAlphaColor kBarColor = 0xFF3E943B;

    explicit TControllerPartToolHeaderSimple(TToolHeaderSimple& view) : view(view) {}
    // Fills the frame from the settings row: "Signed in as" and the user name, or "Not
    // signed in" without one; the help button's colours and its click, which raises
    // OnHelp with the button as sender; the bar's fill.
    void Initialize();

    // Raised by the help button when assigned.
    ui::TNotifyEvent OnHelp;

private:
    TToolHeaderSimple& view;
};
