// Glow effects on an icon glyph, probed by pixels: the glow tints what lies around the
// glyph and nothing far off, the inner glow tints the glyph's rim and not its middle,
// a disabled effect draws nothing, and an opacity animation on the fake clock pulses
// the glow.

#include "platform/ui/Effects.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Near;
using uitest::PixelAt;

namespace {

// A 60-point disc glyph at (100, 100) in grey on white.
struct Glyph : ::testing::Test {
    Form form;
    Text* disc = new Text(&form);

    Glyph() {
        disc->SetBounds(100, 100, 60, 60);
        disc->SetFont({IconFontFamily(), 60, 0});
        disc->SetColor(0xFFA9A9A9);
        disc->SetText("C");
        disc->SetParent(&form);
    }
};

TEST_F(Glyph, TheGlowTintsAroundTheGlyphOnly) {
    const QImage plain = uitest::RenderAndSave(form, "GlowNone");
    auto* glow = new GlowEffect(&form);
    glow->SetGlowColor(0xFF009900);
    glow->SetSoftness(9);
    glow->SetOpacity(1);
    glow->SetParent(disc);
    EXPECT_EQ(glow->BoundsRect(), RectF(-glow->Reach(), -glow->Reach(), 60 + glow->Reach(), 60 + glow->Reach()));
    const QImage lit = uitest::RenderAndSave(form, "Glow");
    const QImage lit2 = uitest::RenderAndSave(form, "Glow@2x", 2);
    for (const QImage* image : {&lit, &lit2}) {
        // Just outside the disc's rim: green mixed in; the disc itself unchanged; far off white.
        const TAlphaColor rim = PixelAt(*image, 130, 97);
        EXPECT_GT(GreenOf(rim), RedOf(rim) + 20);
        EXPECT_TRUE(Near(PixelAt(*image, 130, 130), PixelAt(plain, 130, 130), 3));
        EXPECT_TRUE(Near(PixelAt(*image, 130, 60), Colors::White));
    }
    glow->SetEnabled(false);
    const QImage off = RenderForm(form);
    EXPECT_TRUE(Near(PixelAt(off, 130, 97), PixelAt(plain, 130, 97)));
}

TEST_F(Glyph, TheInnerGlowTintsTheRimInside) {
    auto* inner = new InnerGlowEffect(&form);
    inner->SetSoftness(9);
    inner->SetOpacity(1);
    inner->SetParent(disc);
    const QImage shot = uitest::RenderAndSave(form, "InnerGlow");
    const TAlphaColor rim = PixelAt(shot, 130, 105);       // inside, near the top edge
    EXPECT_GT(RedOf(rim), BlueOf(rim) + 30);                // gold over grey
    EXPECT_TRUE(Near(PixelAt(shot, 130, 130), 0xFFA9A9A9, 12));  // the middle stays grey
    EXPECT_TRUE(Near(PixelAt(shot, 130, 96), Colors::White));    // nothing outside
}

TEST_F(Glyph, AnOpacityAnimationPulsesTheGlow) {
    rtl::FakeClock clock;
    rtl::ClockScope scope(clock);
    auto* glow = new GlowEffect(&form);
    glow->SetGlowColor(0xFF009900);
    glow->SetSoftness(9);
    glow->SetParent(disc);
    auto* pulse = new FloatAnimation(&form);
    pulse->SetPropertyName("Opacity");
    pulse->SetStartValue(0.5f);
    pulse->SetStopValue(1);
    pulse->SetDuration(1);
    pulse->SetAutoReverse(true);
    pulse->SetLoop(true);
    pulse->SetParent(glow);
    RectF repainted;
    form.InvalidateHandler = [&](const RectF& r) { repainted = repainted.Union(r); };
    pulse->Start();
    clock.Advance(500);
    EXPECT_NEAR(glow->Opacity(), 0.75f, 0.02f);
    // The repaint covers the glow's reach around the glyph.
    EXPECT_LE(repainted.left, 100 - glow->Reach() + 0.01f);
    const TAlphaColor half = PixelAt(RenderForm(form), 130, 97);
    clock.Advance(500);
    const TAlphaColor full = PixelAt(RenderForm(form), 130, 97);
    EXPECT_GT(RedOf(half) - RedOf(full), 5);  // stronger green: less red left
    pulse->Stop();
    form.InvalidateHandler = nullptr;
}

}  // namespace
