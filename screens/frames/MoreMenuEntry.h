#pragma once
// One entry of a row's "More..." menu: an icon glyph and a caption on a yellow strip
// with a grey line below it, the whole strip taking the tap. A tap on an entry that
// shows its icon turns the strip grey (0xFFC0C0C0) for a second, after which a timer
// gives it 0xFFEEEEEE; an entry without icon keeps its colour. Either way the tap
// raises OnClick with the entry as sender.

#include "platform/ui/Shapes.h"

namespace ui {
class Timer;
}

class TfrmMoreMenuEntry : public ui::Layout {
public:
    static constexpr float kWidth = 320;
    static constexpr float kHeight = 50;
    static constexpr ui::TAlphaColor kColor = 0xFFFFD777;
    static constexpr ui::TAlphaColor kPressedColor = 0xFFC0C0C0;
    static constexpr ui::TAlphaColor kRestoredColor = 0xFFEEEEEE;

    explicit TfrmMoreMenuEntry(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TfrmMoreMenuEntry"); }

    // The strip's click.
    void rectBackgroundClick(rtl::TObject* sender);
    // One second after a tap: disables the timer; the strip takes the restored colour
    // when the icon shows.
    void TimerRestoreTimer(rtl::TObject* sender);

    ui::TNotifyEvent OnClick;

    ui::Rectangle* rectBackground = nullptr;
    ui::Text* lblIcon = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Timer* TimerRestore = nullptr;
};
