#pragma once
// The form the painting tests draw: a green header with a title, a padded client
// area with a red rounded card, a half-transparent blue square over white, a green
// disc painted by an OnPaint handler, a wrapped paragraph, a row of icon glyphs, a
// disabled grey square, and a bottom bar whose top side only is stroked.

#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"

namespace uitest {

struct TestForm {
    ui::Form form;
    ui::Rectangle* header;
    ui::Text* title;
    ui::Layout* client;
    ui::Rectangle* card;
    ui::Rectangle* glass;
    ui::Control* disc;
    ui::Text* paragraph;
    ui::Text* glyphs;
    ui::Rectangle* disabled;
    ui::Rectangle* footer;

    TestForm();
};

// Colours of the test form.
constexpr ui::TAlphaColor kHeaderGreen = 0xFF3E943B;
constexpr ui::TAlphaColor kCardRed = 0xFFCC0000;
constexpr ui::TAlphaColor kGlassBlue = 0xFF0000FF;
constexpr ui::TAlphaColor kDiscGreen = 0xFF00A000;
constexpr ui::TAlphaColor kFooterGrey = 0xFFEEEEEE;
constexpr ui::TAlphaColor kFooterLine = 0xFF777777;

}  // namespace uitest
