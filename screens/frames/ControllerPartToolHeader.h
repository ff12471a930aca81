#pragma once
// The controller of the tool header that stands at the top of the case screens
// (TToolHeader): a screen creates it over its header frame in PrepareView and calls
// Initialize on every entry, so the user name is current. Initialize writes the
// signed-in user's name, colours the bar and the buttons, and wires them: "All Files"
// clears the history and presents the project list; "Help" (hidden by the frame's
// design) raises OnHelp with the controller as sender.

#include "platform/rtl/Object.h"
#include "platform/ui/Component.h"
#include "platform/ui/Graphics.h"

class TToolHeader;

class TControllerPartToolHeader : public rtl::TObject {
public:
    static constexpr ui::TAlphaColor kBarColor = 0xFF3E943B;
    static constexpr ui::TAlphaColor kHelpBackgroundColor = 0xFFFFF7CC;
    static constexpr ui::TAlphaColor kFontColor = 0xFFFFFFFF;

    // The frame stays the screen's.
    explicit TControllerPartToolHeader(TToolHeader& view) : view(view) {}

    // The settings row's user name (empty without a settings row), the colours, the
    // buttons' clicks.
    void Initialize();

    // Raised by the help button when assigned.
    ui::TNotifyEvent OnHelp;

private:
    TToolHeader& view;
};
