// The editor adapter: finding items, folding the change flags, announcing changes,
// sizing and stacking the groups, and moving the focus to the next field.

#include "screens/items/DetailViewEditorAdapter.h"

#include "platform/ui/CheckBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"
#include "tests/screens/items/support/DetailViewFixture.h"

#include <gtest/gtest.h>

namespace detailtest {
namespace {

// Builds groups and lines by hand instead of through the generator, so that each test decides
// heights, visibility and order itself. The adapter lists its items in the order of the AddLine
// calls, and the indexes passed to ItemAt rely on that.
class EditorAdapterTest : public DetailViewTest {
protected:
    void SetUp() override {
        DetailViewTest::SetUp();
        // Two logical names on two string properties of the object. The lookups and change reports
        // below go by the logical name, the getters by the mapped property.
        MapFixture({{QStringLiteral("Name"), QStringLiteral("S100_1"), QStringLiteral("string")},
                    {QStringLiteral("Other"), QStringLiteral("S100_2"), QStringLiteral("string")}});
    }
    // A line of `height` in the group holding `editor`.
    template <class T>
    T* AddLine(TKelvaneExpander* group, float height, const QString& property, bool visible = true) {
        // The line is parented to the group itself, yet the sizing test finds it among the
        // children of group->Content().
        auto* line = new ui::Layout(group);
        line->SetParent(group);
        line->SetHeight(height);
        line->SetVisible(visible);
        auto* editor = new T(line);
        editor->SetParent(line);
        // Set for the check box too, so the focus test shows that it is passed over for its type
        // and not because it cannot take focus.
        editor->SetCanFocus(true);
        auto item = std::make_unique<TBOEditorAdpaterItem>();
        item->editor = editor;
        // The local `item` hides the fixture's member of that name; `item_` is the way to reach
        // the business object here.
        item->boInstance = item_;
        item->boProperty = property.isEmpty() ? nullptr : Accessor(property);
        item->groupControl = group;
        // The adapter takes over the item. ItemAt hands out plain pointers into its list.
        adapter.AddItem(std::move(item));
        return editor;
    }
    TKelvaneExpander* AddGroup() {
        auto* group = new TKelvaneExpander(&form);
        group->SetParent(&form);
        return group;
    }
    TBOEditorAdpaterItem* ItemAt(int i) const { return adapter.GetItems().at(size_t(i)).get(); }

    // A reference and not a copy of the pointer, so AddLine sees the object that `item` points to
    // at the time of the call.
    TIBF_AreaItem*& item_ = item;
    ui::Form form;
    // Declared after the form and therefore destroyed before it: the items hold plain pointers to
    // controls on that form.
    TDetailViewBOEditorAdapter adapter;
};

TEST_F(EditorAdapterTest, ChangeFlagsFoldIntoTheObjectsFlag) {
    int events = 0;
    rtl::TObject* sender = nullptr;
    adapter.OnBOChanged = [&](rtl::TObject* s) {
        ++events;
        sender = s;
    };
    adapter.UpdateChangedEditors();
    EXPECT_EQ(events, 0);  // no items, no event

    TKelvaneExpander* group = AddGroup();
    AddLine<TKelvaneEdit>(group, 40, QStringLiteral("Name"));
    adapter.UpdateChangedEditors();
    EXPECT_EQ(events, 1);  // announced also without a flag
    EXPECT_EQ(sender, item);
    EXPECT_FALSE(adapter.isBOChanged);

    // Writing through the adapter does two things: it stores the value in the object and flags the
    // item. The adapter's own flag follows only in UpdateChangedEditors, which clears the item's
    // flag as it folds it in.
    adapter.SetBOProperty(ItemAt(0), meta::TValue(QStringLiteral("Wall pack")));
    EXPECT_TRUE(ItemAt(0)->isChanged);
    EXPECT_EQ(item->S100_1().Value(), QStringLiteral("Wall pack"));
    adapter.UpdateChangedEditors();
    EXPECT_FALSE(ItemAt(0)->isChanged);
    EXPECT_TRUE(adapter.isBOChanged);

    // The object's change report reaches the item of that logical name only.
    item->SetAdapter(&adapter);
    // Reset by hand so that the next fold has to raise it again from the item's flag.
    adapter.isBOChanged = false;
    item->PropertyChanged(QStringLiteral("Name"), false);
    EXPECT_FALSE(ItemAt(0)->isChanged);
    // The logical name is matched with its case, so "name" does not reach the item mapped as
    // "Name".
    item->PropertyChanged(QStringLiteral("name"), true);
    EXPECT_FALSE(ItemAt(0)->isChanged);
    item->PropertyChanged(QStringLiteral("Name"), true);
    item->PropertyChanged(QStringLiteral("Name"), false);  // a set flag stays set
    EXPECT_TRUE(ItemAt(0)->isChanged);
    // A flagged item alone does not make the object report a change; the fold on the next line
    // does.
    EXPECT_TRUE(item->IsChanged() == false);
    adapter.UpdateChangedEditors();
    EXPECT_TRUE(item->IsChanged());
    item->SetAdapter(nullptr);
}

// Both lines edit the same property, so a search by name or by property stops at the item added
// first. Only the search by editor can reach the second.
TEST_F(EditorAdapterTest, FindsTheFirstMatchAndNothingForNull) {
    TKelvaneExpander* group = AddGroup();
    auto* first = AddLine<TKelvaneEdit>(group, 40, QStringLiteral("Name"));
    auto* second = AddLine<TKelvaneEdit>(group, 40, QStringLiteral("Name"));
    EXPECT_EQ(adapter.FindByPropertyName(QStringLiteral("Name"))->editor, first);
    EXPECT_EQ(adapter.FindByProperty(Accessor(QStringLiteral("Name"))->RTTIProperty())->editor, first);
    EXPECT_EQ(adapter.FindByEditor(second), ItemAt(1));
    EXPECT_EQ(adapter.FindByPropertyName(QStringLiteral("name")), nullptr);
    meta::TValue value(QStringLiteral("x"));
    // Without an item the read returns false and also empties the value passed in, which held "x"
    // before.
    EXPECT_FALSE(adapter.GetBOProperty(nullptr, value));
    EXPECT_TRUE(value.IsEmpty());
    adapter.SetBOProperty(nullptr, value);  // nothing happens
}

TEST_F(EditorAdapterTest, GroupsAreSizedToTheirVisibleLinesAndTheLinesStacked) {
    TKelvaneExpander* group = AddGroup();
    group->Content()->SetMargins(ui::Bounds(0, 5, 0, 0));
    AddLine<TKelvaneEdit>(group, 40, QStringLiteral("Name"));
    AddLine<TKelvaneEdit>(group, 40, QStringLiteral("Other"), false);
    AddLine<TKelvaneEdit>(group, 60, QStringLiteral("Other"));
    adapter.ApplyConditionalAppearance();
    // 40 + 60 for the two visible lines plus the content's margin of 5; the hidden line of 40 adds
    // nothing.
    EXPECT_FLOAT_EQ(group->Height(), 105);
    EXPECT_FLOAT_EQ(group->Content()->Children(0)->Position().y, 0);
    // The third line moves up directly below the first, as the hidden one between them takes no
    // room. Positions count from the content's top, so the margin is not in them.
    EXPECT_FLOAT_EQ(group->Content()->Children(2)->Position().y, 40);

    // A collapsed group keeps the new height for when it opens.
    group->SetIsExpanded(false);
    group->Content()->Children(1)->SetVisible(true);
    adapter.ApplyConditionalAppearance();
    EXPECT_FLOAT_EQ(group->Height(), TKelvaneExpander::HeaderHeight);
    group->SetIsExpanded(true);
    // The line shown while the group was collapsed now counts: 105 + 40 = 145.
    EXPECT_FLOAT_EQ(group->Height(), 145);
}

// Items by index: 0 edit, 1 check box, 2 hidden edit, 3 number box, 4 edit in a collapsed second
// group.
TEST_F(EditorAdapterTest, FocusGoesToTheNextShownTextOrNumberField) {
    TKelvaneExpander* general = AddGroup();
    auto* first = AddLine<TKelvaneEdit>(general, 40, QStringLiteral("Name"));
    AddLine<ui::CheckBox>(general, 40, QStringLiteral("Other"));
    AddLine<TKelvaneEdit>(general, 40, QStringLiteral("Other"), false);
    auto* number = AddLine<TKelvaneNumberBox>(general, 40, QStringLiteral("Other"));
    TKelvaneExpander* details = AddGroup();
    auto* inCollapsed = AddLine<TKelvaneEdit>(details, 40, QStringLiteral("Other"));
    details->SetIsExpanded(false);

    // From 0 the search passes the check box and the hidden edit and lands on the number box.
    EXPECT_TRUE(adapter.FocusOnNextItem(ItemAt(0)));
    EXPECT_TRUE(number->IsFocused());
    // The search goes on into the next group and opens it, since its field would otherwise be
    // focused out of sight.
    EXPECT_TRUE(adapter.FocusOnNextItem(ItemAt(3)));
    EXPECT_TRUE(details->IsExpanded());
    EXPECT_TRUE(inCollapsed->IsFocused());
    // There is no wrap to the first field: the call returns false and the focus stays where it
    // was.
    EXPECT_FALSE(adapter.FocusOnNextItem(ItemAt(4)));  // the last field
    EXPECT_TRUE(inCollapsed->IsFocused());
    EXPECT_FALSE(adapter.FocusOnNextItem(nullptr));
    // An item that was never added to the adapter has no position to search from, so it gives
    // false just as null does.
    TBOEditorAdpaterItem stranger;
    EXPECT_FALSE(adapter.FocusOnNextItem(&stranger));
    (void)first;
}

}  // namespace
}  // namespace detailtest
