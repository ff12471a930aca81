#pragma once
// The header bar of the case screens: a green bar across the top of a screen with a
// title (lblTitle) over a subtitle (lblSubTitle), both centred. The screens set the
// two texts.

#include "platform/ui/Shapes.h"

class TNavigationHeader : public ui::Rectangle {
public:
    static constexpr float kHeight = 64;
    static constexpr ui::TAlphaColor kFillColor = 0xFF009900;
    static constexpr ui::TAlphaColor kTitleColor = 0xFFEEEEEE;
    static constexpr ui::TAlphaColor kSubTitleColor = 0xFFD6EFD5;

    explicit TNavigationHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TNavigationHeader"); }

    ui::Text* lblTitle = nullptr;
    ui::Text* lblSubTitle = nullptr;
};
