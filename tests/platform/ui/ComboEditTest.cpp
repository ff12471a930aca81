// The combo edit: an edit whose drop-down list puts a picked item into the text, with
// ItemIndex following the text.

#include "platform/ui/ComboEdit.h"

#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Press;
using uitest::Type;

namespace {

struct ComboEditForm : ::testing::Test {
    Form form;
    ComboEdit* combo = new ComboEdit(&form);
    uitest::EventLog log;

    ComboEditForm() {
        combo->SetBounds(20, 100, 200, 30);
        combo->SetParent(&form);
        combo->Items().Assign({"10", "20", "100"});
        combo->SetFocus();
        log.Watch(*combo, "c");
    }
};

TEST_F(ComboEditForm, APickBecomesTheTextAndTypingWorksAsInAnEdit) {
    // The arrow at the right end drops the list down.
    uitest::Tap(*combo, combo->Width() - 8, 15);
    ASSERT_TRUE(combo->DroppedDown());
    uitest::Tap(*combo->ListBox()->ItemByIndex(1));
    EXPECT_EQ(combo->GetText(), "20");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(log.Take(), uitest::Events({"c popup", "c closepopup", "c tracking 20", "c change 20"}));
    combo->SetFilterChar("0123456789");
    Type(form, "x0");
    EXPECT_EQ(combo->GetText(), "200");
    EXPECT_EQ(combo->ItemIndex(), -1);
    Press(form, vk::Return);
    EXPECT_EQ(log.Take(), uitest::Events({"c tracking 200", "c typing 200", "c change 200"}));
    combo->SetItemIndex(2);
    combo->SetItemIndex(5);  // none such: the text stays
    EXPECT_EQ(combo->GetText(), "100");
    EXPECT_EQ(log.Take(), uitest::Events({"c tracking 100", "c change 100"}));
}

TEST_F(ComboEditForm, UpAndDownStepThroughTheItems) {
    Press(form, vk::Down);
    Press(form, vk::Down);
    Press(form, vk::Up);
    EXPECT_EQ(log.Take(), uitest::Events({"c tracking 10", "c change 10", "c tracking 20", "c change 20", "c tracking 10",
                                       "c change 10"}));
}

}  // namespace
