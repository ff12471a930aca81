#pragma once
// The header bar of the case screens: a green bar across the top of a screen with a
// back button on the left (btnLeft), a button on the right (btnRight) and, between
// them (Layout1), a title (lblTitle) over a subtitle (lblSubTitle) and a third line
// (lblSubSubTitle), all centred. The screens set the texts, wire the buttons' clicks
// and may recolour btnLeft's back glyph or hide either button.

#include "platform/ui/Shapes.h"

class TKelvaneImageButton;

class TNavigationHeader : public ui::Layout {
public:
    static constexpr float kHeight = 64;
    static constexpr float kButtonWidth = 64;
    static constexpr ui::TAlphaColor kFillColor = 0xFF009900;
    static constexpr ui::TAlphaColor kTitleColor = 0xFFEEEEEE;
    static constexpr ui::TAlphaColor kSubTitleColor = 0xFFD6EFD5;
    static constexpr ui::TAlphaColor kButtonGlyphColor = 0xFFFFFFFF;

    explicit TNavigationHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TNavigationHeader"); }

    ui::Rectangle* Rectangle1 = nullptr;
    TKelvaneImageButton* btnLeft = nullptr;
    TKelvaneImageButton* btnRight = nullptr;
    ui::Layout* Layout1 = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Text* lblSubTitle = nullptr;
    ui::Text* lblSubSubTitle = nullptr;
};
