// The list picker's extra actions.

#include "screens/items/CustomListPicker.h"

#include <gtest/gtest.h>

namespace {

// Checks which callbacks the picker fires for value changes and new items, with and without a
// handler assigned.
TEST(KelvaneCustomListPicker, AValueChangeGoesToTheCloneHandlerAlone) {
    TKelvaneCustomListPicker picker;
    std::vector<QString> calls;
    picker.OnValueChanged = [&](rtl::TObject*, int i) { calls.push_back(QStringLiteral("changed %1").arg(i)); };
    picker.DoValueChanged(2);
    // OnValueChanged stays assigned, so the next call proves precedence: index 2 was logged as
    // "changed 2", while index 3 yields "clone 3" and no second "changed" entry.
    picker.OnClone = [&](rtl::TObject* sender, int i) {
        EXPECT_EQ(sender, &picker);
        calls.push_back(QStringLiteral("clone %1").arg(i));
    };
    picker.DoValueChanged(3);
    EXPECT_EQ(calls, (std::vector<QString>{"changed 2", "clone 3"}));

    int newItems = 0;
    picker.DoNewItem();  // no handler: nothing
    picker.OnNewItem = [&](rtl::TObject*) { ++newItems; };
    picker.DoNewItem();
    EXPECT_EQ(newItems, 1);
    picker.SetBtnDoneText(QStringLiteral("Done"));
    picker.Show();
    EXPECT_FALSE(picker.IsShown());
}

}  // namespace
