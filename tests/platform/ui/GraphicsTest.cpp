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

// Contrast as the eye reads it: the ratio of the lighter colour's luminance to the
// darker one's, from 1 (the same) to 21 (black on white).
TEST(Graphics, ContrastRatioOfKnownPairs) {
    struct Case {
        TAlphaColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 21.0},  {0xFFFFFFFF, 0xFF000000, 21.0}, {0xFF777777, 0xFF777777, 1.0},
        {0xFF5F5F5F, 0xFF009900, 1.69},  // a grey caption on the green of a selected row
        {0xFF000000, 0xFF009900, 5.56},  {0xFFFFFFFF, 0xFF009900, 3.78},
        {0xFFFFFFFF, 0xFFD3D3D3, 1.50},  // white on the light grey of a plain image button
        {0xFF5F5F5F, 0xFFFFFFFF, 6.39},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << ColorText(c.a).toStdString() << " on " << ColorText(c.b).toStdString();
}

TEST(Graphics, ReadableOnKeepsAReadableColourAndElseTakesBlackOrWhite) {
    struct Case {
        TAlphaColor text, background;
        double minRatio;
        TAlphaColor expected;
    };
    const Case cases[] = {
        {0xFF5F5F5F, 0xFFFFFFFF, kReadableContrast, 0xFF5F5F5F},       // readable: kept
        {0xFF5F5F5F, 0xFF009900, kReadableContrast, 0xFF000000},       // black reads better on that green
        {0xFF333333, 0xFF009900, kReadableLargeContrast, 0xFF333333},  // 3.3 is enough for large text only
        {0xFF333333, 0xFF009900, kReadableContrast, 0xFF000000},
        {0xFF777777, 0xFF222222, kReadableContrast, 0xFFFFFFFF},       // white on a dark ground
        {0x80777777, 0xFF222222, kReadableContrast, 0x80FFFFFF},       // the alpha stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText(ReadableOn(c.text, c.background, c.minRatio)), ColorText(c.expected))
            << ColorText(c.text).toStdString() << " on " << ColorText(c.background).toStdString();
}

TEST(Graphics, CompositeOverLaysATranslucentFillOnTheGround) {
    EXPECT_EQ(ColorText(CompositeOver(0xFF123456, 0xFFFFFFFF)), ColorText(0xFF123456));
    EXPECT_EQ(ColorText(CompositeOver(0x00123456, 0xFFFFFFFF)), ColorText(0xFFFFFFFF));
    EXPECT_EQ(ColorText(CompositeOver(0x80CCCCCC, 0xFFFFFFFF)), ColorText(0xFFE5E5E5));
}
