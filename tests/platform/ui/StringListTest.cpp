// Item texts: objects kept with their texts, sorted insertion ignoring letter case,
// look-ups, and one change report per update.

#include "platform/ui/StringList.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(StringList, ObjectsSortingLookUpsAndChanges) {
    StringList list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    rtl::TObject a, b;
    list.AddObject("Office", &a);
    list.Add("attic");
    EXPECT_EQ(changes, 2);
    list.SetSorted(true);
    EXPECT_EQ(list.ToStringList(), QStringList({"attic", "Office"}));
    EXPECT_EQ(list.AddObject("Basement", &b), 1);
    EXPECT_EQ(list.Objects(2), &a);
    EXPECT_EQ(list.IndexOf("OFFICE"), 2);
    EXPECT_EQ(list.IndexOfObject(&b), 1);
    EXPECT_EQ(list.IndexOf("Roof"), -1);
    changes = 0;
    list.BeginUpdate();
    list.Clear();
    list.Assign({"x", "y"});
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(changes, 1);  // nothing changed: no report
}

}  // namespace
