// Colour blending: each channel moves by the rounded difference times the amount,
// halves to even.

#include "platform/ui/Graphics.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(Graphics, BlendColorRoundsEachChannelHalfToEven) {
    struct Case {
        TAlphaColor from, to;
        float amount;
        TAlphaColor expected;
    };
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF808080},  // 127.5 -> 128
        {0xFF000000, 0xFF010101, 0.5f, 0xFF000000},  // 0.5 -> 0
        {0xFF000000, 0xFF030303, 0.5f, 0xFF020202},  // 1.5 -> 2
        {0xFFFFFFFF, 0xFF000000, 0.5f, 0xFF7F7F7F},  // -127.5 -> -128
        {0x00FF0000, 0xFF0000FF, 0.25f, 0x40BF0040},
        {0xFF123456, 0xFF654321, 0.0f, 0xFF123456},
        {0xFF123456, 0xFF654321, 1.0f, 0xFF654321},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText(BlendColor(c.from, c.to, c.amount)), ColorText(c.expected)) << c.amount;
}
