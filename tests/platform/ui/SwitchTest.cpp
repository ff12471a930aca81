// The switch: taps and Space flip it with OnSwitch before OnClick; code fires
// OnSwitch only on a change.

#include "platform/ui/Switch.h"

#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Switch, TapsSpaceAndCodeInTheirOrder) {
    Form form;
    auto* s = new Switch(&form);
    s->SetPosition({20, 20});
    s->SetParent(&form);
    uitest::EventLog log;
    log.Watch(*s, "s");
    uitest::Tap(*s);
    uitest::Press(form, vk::Space);
    s->SetIsChecked(false);
    s->SetIsChecked(true);
    EXPECT_EQ(log.Take(), uitest::Events({"s enter", "s switch on", "s click", "s switch off", "s click", "s switch on"}));
}

TEST(Switch, OnIsGreenWithTheKnobRight) {
    Form form;
    auto* s = new Switch(&form);
    s->SetPosition({20, 20});
    s->SetParent(&form);
    const QImage off = uitest::RenderAndSave(form, "SwitchOff");
    s->SetIsChecked(true);
    const QImage on = uitest::RenderAndSave(form, "SwitchOn");
    // The knob is white where it sits; the track shows where it does not.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(off, 33, 35), Colors::White, 8));
    EXPECT_FALSE(uitest::Near(uitest::PixelAt(off, 61, 35), Colors::White, 8));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(on, 61, 35), Colors::White, 8));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(on, 33, 35), 0xFF4CD964, 8));
}

}  // namespace
