// The check box: taps and Space tick and untick it with OnChange before OnClick; code
// fires OnChange only on a change; a disabled box takes nothing.

#include "platform/ui/CheckBox.h"

#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(CheckBox, TapsSpaceAndCodeInTheirOrder) {
    Form form;
    auto* box = new CheckBox(&form);
    box->SetBounds(20, 20, 150, 30);
    box->SetText("Installed");
    box->SetParent(&form);
    uitest::EventLog log;
    log.Watch(*box, "b");
    uitest::Tap(*box);
    uitest::Press(form, vk::Space);
    box->SetIsChecked(true);
    box->SetIsChecked(true);
    box->SetEnabled(false);
    uitest::Tap(*box);
    EXPECT_EQ(log.Take(), uitest::Events({"b enter", "b change on", "b click", "b change off", "b click", "b change on"}));
    EXPECT_TRUE(box->IsChecked());
}

}  // namespace
