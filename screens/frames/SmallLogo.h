#pragma once
// The small logo at the foot of the sidebars: the build text ("Build: N") over the
// application's small logo. The logo is the first picture of the main form's image
// list; a one-shot 10 ms timer binds it after creation, once the frame sits on the
// form (a frame that is not on the main form by then shows no logo).

#include "platform/ui/Shapes.h"

namespace ui {
class Image;
class Timer;
}  // namespace ui

class TKelvaneLogoSmall : public ui::Layout {
public:
    static constexpr float kWidth = 108;
    static constexpr float kHeight = 60;
    static constexpr ui::TAlphaColor kBuildTextColor = 0xFFCCCCCC;

    explicit TKelvaneLogoSmall(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TKelvaneLogoSmall"); }

    // The timer's tick: disables the timer and shows picture 0 of the main form's
    // image list.
    void timerTimer(rtl::TObject* sender);

    ui::Text* lblBuildNumber = nullptr;
    ui::Image* glyphLogoSmall = nullptr;
    ui::Timer* timer = nullptr;
};
