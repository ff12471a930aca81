// The drop-down list: the current item and its events, items with objects, the list
// dropped down by a tap and picked from by a tap or the keys, the wheel, and the look
// of the opened list (kept in the screenshot folder).

#include "platform/ui/ComboBox.h"

#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Press;

namespace {

struct ComboForm : ::testing::Test {
    Form form;
    ComboBox* combo = new ComboBox(&form);
    rtl::TObject first, second, third;
    uitest::EventLog log;

    ComboForm() {
        combo->SetBounds(20, 100, 200, 30);
        combo->SetParent(&form);
        combo->Items().AddObject("Manual Entry", &first);
        combo->Items().AddObject("Office hours", &second);
        combo->Items().AddObject("Around the clock", &third);
        log.Watch(*combo, "c");
    }
    // Taps the row of the dropped-down list.
    void TapRow(int index) {
        ListBox* list = combo->ListBox();
        ASSERT_TRUE(list);
        uitest::Tap(*list->ItemByIndex(index));
    }
};

TEST_F(ComboForm, ItemIndexFiresChangeOnlyWhenItMoves) {
    combo->SetItemIndex(1);
    combo->SetItemIndex(1);
    combo->SetItemIndex(7);  // out of range: none
    combo->SetItemIndex(2);
    EXPECT_EQ(log.Take(), uitest::Events({"c change 1", "c change -1", "c change 2"}));
    EXPECT_EQ(combo->SelectedText(), "Around the clock");
    EXPECT_EQ(combo->SelectedObject(), &third);
    // Items shrinking below the current one leave none.
    combo->Items().Delete(2);
    EXPECT_EQ(log.Take(), uitest::Events({"c change -1"}));
    combo->SetItemIndex(0);
    combo->Items().BeginUpdate();
    combo->Items().Clear();
    combo->Items().Add("Only");
    combo->Items().EndUpdate();
    EXPECT_EQ(log.Take(), uitest::Events({"c change 0"}));
    EXPECT_EQ(combo->SelectedText(), "Only");
}

TEST_F(ComboForm, ATapDropsTheListDownAndATapOnARowPicksIt) {
    combo->SetItemIndex(0);
    log.Take();
    uitest::Tap(*combo);
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->ListBox()->Texts(), QStringList({"Manual Entry", "Office hours", "Around the clock"}));
    EXPECT_EQ(combo->ListBox()->ItemIndex(), 0);
    // The list lies below the field, on top of everything.
    EXPECT_GE(combo->ListBox()->AbsoluteRect().top, combo->AbsoluteRect().bottom);
    uitest::RenderAndSave(form, "ComboBoxDropDown");
    TapRow(2);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(log.Take(), uitest::Events({"c enter", "c click", "c popup", "c closepopup", "c change 2"}));
    // A tap beside the list closes it without a change.
    uitest::Tap(*combo);
    uitest::Tap(form, 700, 900);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(log.Take(), uitest::Events({"c click", "c popup", "c closepopup"}));
}

TEST_F(ComboForm, KeysMoveThePickAndTheWheelMovesItUnlessSwitchedOff) {
    combo->SetFocus();
    log.Take();
    Press(form, vk::Down);
    Press(form, vk::Down);
    Press(form, vk::Up);
    EXPECT_EQ(log.Take(), uitest::Events({"c change 0", "c change 1", "c change 0"}));
    // Dropped down, the keys move the list's mark; Return picks, Escape closes.
    Press(form, vk::Return);
    Press(form, vk::Down);
    Press(form, vk::Down);
    EXPECT_EQ(combo->ItemIndex(), 0);
    Press(form, vk::Return);
    EXPECT_EQ(log.Take(), uitest::Events({"c popup", "c closepopup", "c change 2"}));
    Press(form, vk::Space);
    Press(form, vk::Escape);
    EXPECT_EQ(log.Take(), uitest::Events({"c popup", "c closepopup"}));

    form.DispatchMouseWheel(0, WheelDeltaPerNotch, 30, 110);  // away from the user: the item before
    EXPECT_EQ(log.Take(), uitest::Events({"c change 1"}));
    combo->SetWheelEnabled(false);
    bool reachedForm = false;
    form.OnMouseWheel = [&](rtl::TObject*, ShiftState, int, bool&) { reachedForm = true; };
    form.DispatchMouseWheel(0, -WheelDeltaPerNotch, 30, 110);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(reachedForm);
}

TEST_F(ComboForm, TheListOpensAboveWhenThereIsNoRoomBelow) {
    combo->SetPosition({20, 980});
    combo->DropDown();
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_LE(combo->ListBox()->AbsoluteRect().bottom, combo->AbsoluteRect().top);
    // Leaving the combo box closes its list.
    combo->SetFocus();
    combo->DropDown();
    combo->ResetFocus();
    EXPECT_FALSE(combo->DroppedDown());
}

}  // namespace
