// The list box: taps on items with their events in order, check boxes, keys, sorted
// items with the current item kept, a drag that scrolls and selects nothing, and
// clearing.

#include "platform/ui/ListBox.h"

#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Areas : ::testing::Test {
    Form form;
    ListBox* list = new ListBox(&form);
    uitest::EventLog log;

    Areas() {
        list->SetBounds(16, 40, 361, 200);
        list->SetItemHeight(40);
        list->SetParent(&form);
        for (const char* name : {"Kitchen", "Attic", "Basement", "Office 1", "Office 2", "Roof", "Garage"}) list->Add(name);
        log.Watch(*list, "l");
    }
};

TEST_F(Areas, TapsReportTheItemAfterTheChange) {
    uitest::Tap(*list->ItemByIndex(1));
    uitest::Tap(*list->ItemByIndex(1));
    list->SetItemIndex(3);
    list->SetItemIndex(30);
    EXPECT_EQ(log.Take(), uitest::Events({"l enter", "l change 1", "l itemclick Attic", "l itemclick Attic", "l change 3",
                                       "l change -1"}));
    EXPECT_TRUE(list->IsFocused());  // a tap on an item focuses the list
}

TEST_F(Areas, CheckBoxesToggleOnTheirOwn) {
    list->SetShowCheckboxes(true);
    ListBoxItem* item = list->ItemByIndex(2);
    uitest::Tap(*item, item->CheckRect().Center().x, 20);
    EXPECT_TRUE(item->IsChecked());
    uitest::Tap(*item, 200, 20);  // beside the box: a selection
    list->SetFocus();
    uitest::Press(form, vk::Space);
    EXPECT_EQ(log.Take(), uitest::Events({"l enter", "l check Basement on", "l change 2", "l itemclick Basement",
                                       "l check Basement off"}));
}

TEST_F(Areas, KeysMoveTheCurrentItem) {
    list->SetFocus();
    log.Take();
    for (int key : {vk::Down, vk::Down, vk::End, vk::Up, vk::Home, vk::Next}) uitest::Press(form, key);
    // A page is five rows of 40 in 200 points.
    EXPECT_EQ(log.Take(), uitest::Events({"l change 0", "l change 1", "l change 6", "l change 5", "l change 0", "l change 5"}));
    // The current item is scrolled into view.
    const RectF r = list->Selected()->AbsoluteRect();
    EXPECT_LE(r.bottom, list->AbsoluteRect().bottom + 0.01f);
}

TEST_F(Areas, SortedItemsKeepTheCurrentOne) {
    list->SetItemIndex(0);  // Kitchen
    list->SetSorted(true);
    EXPECT_EQ(list->Texts(), QStringList({"Attic", "Basement", "Garage", "Kitchen", "Office 1", "Office 2", "Roof"}));
    EXPECT_EQ(list->Selected()->GetText(), "Kitchen");
    EXPECT_EQ(list->Add("boiler room"), 2);  // letter case ignored
    EXPECT_EQ(list->Selected()->GetText(), "Kitchen");
    EXPECT_EQ(list->IndexOfText("BOILER ROOM"), 2);
    log.Take();
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(log.Take(), uitest::Events({"l change -1"}));
}

TEST_F(Areas, ADragScrollsAndSelectsNothing) {
    const PointF p = list->ItemByIndex(3)->LocalToAbsolute({100, 20});
    form.DispatchMouseDown(MouseButton::Left, ssLeft, p.x, p.y);
    for (int i = 1; i <= 5; ++i) form.DispatchMouseMove(ssLeft, p.x, p.y - 12 * float(i));
    form.DispatchMouseUp(MouseButton::Left, 0, p.x, p.y - 60);
    EXPECT_NEAR(list->ViewportPosition().y, 60, 0.5);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(log.Take(), uitest::Events({"l enter"}));
}

}  // namespace
