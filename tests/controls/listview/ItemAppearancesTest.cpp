// The appearance slots of a list view: switching by name (ASCII case ignored, "Null"
// exactly), by class name and by objects, the cache of appearances switched away
// from, the default height, which slot is active in edit mode, rows that keep their
// objects within a family and get new ones from another, and changes made inside
// nested updates reaching the rows as one reset per purpose.

#include "controls/listview/ItemAppearances.h"

#include "controls/listview/ListItemControls.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using lvtest::TOtherItemObjects;
using lvtest::TTestEditItemObjects;
using lvtest::TTestItemObjects;

namespace {

// Each test gets its own fixture, so slot state never leaks from one test to the next. The list is
// a member of the derived class: it is built after the ListViewTest base and destroyed before it,
// and so can rely on whatever the base sets up.
class Slots : public lvtest::ListViewTest {
protected:
    TKOItemAppearanceProperties& Item() { return list.AppearanceProperties(TAppearanceType::Item); }
    TKOItemAppearanceProperties& Edit() { return list.AppearanceProperties(TAppearanceType::ItemEdit); }
    TKOListView list;
};

// The cases run in order on one slot, so each also checks the switch away from the case before it.
// "Null" and "null" differ on purpose: only the exact spelling gives the null appearance, while
// any other unknown name falls back to the empty one.
TEST_F(Slots, SelectByNameClassNameOrObjects) {
    struct Case {
        const char* name;
        TItemAppearanceObjectsClass expected;
        const char* nameAfter;
    } byName[] = {
        {"testitem", TTestItemObjects::StaticClass(), "TestItem"},
        {"TESTEDIT", TTestEditItemObjects::StaticClass(), "TestEdit"},
        {"Null", TKONullItemObjects::StaticClass(), ""},
        {"null", TKOEmptyItemObjects::StaticClass(), ""},
        {"", TKOEmptyItemObjects::StaticClass(), ""},
        {"TKOListHeaderObjects", TKOEmptyItemObjects::StaticClass(), ""},
        {"Other", TOtherItemObjects::StaticClass(), "Other"},
    };
    for (const Case& c : byName) {
        Item().SetName(c.name);
        EXPECT_EQ(Item().AppearanceClass(), c.expected) << c.name;
        // Name() answers with the registered spelling, not the one passed in: "testitem" reads
        // back as "TestItem". The null and the empty appearance both read back as an empty name,
        // so only AppearanceClass() tells them apart.
        EXPECT_EQ(Item().Name(), c.nameAfter) << c.name;
    }
    // Class names that are not registered (the list set-ups' header name among them)
    // fall back to the empty appearance.
    list.SetHeaderAppearanceClassName("TKOListHeaderObjects");
    EXPECT_EQ(list.HeaderAppearanceClassName(), "TKOEmptyItemObjects");
    // Class names are also matched without regard to case, and they set the same slot as the names
    // do, which is why ItemAppearanceName() follows.
    list.SetItemAppearanceClassName("ttestitemobjects");
    EXPECT_EQ(list.ItemAppearanceClassName(), "TTestItemObjects");
    EXPECT_EQ(list.ItemAppearanceName(), "TestItem");

    TOtherItemObjects styled;
    styled.Text().SetTextColor(0xFF336699);
    list.ItemAppearanceObjects().SetItemObjects(&styled);
    EXPECT_EQ(Item().AppearanceClass(), TOtherItemObjects::StaticClass());
    EXPECT_EQ(Item().Objects()->Text().TextColor(), 0xFF336699u) << "the objects' look is copied";
    // Passing null is a valid call that selects the empty appearance; it does not leave the
    // previous one in place.
    list.ItemAppearanceObjects().SetItemObjects(nullptr);
    EXPECT_EQ(Item().AppearanceClass(), TKOEmptyItemObjects::StaticClass());
}

TEST_F(Slots, KeepOneAppearancePerClassInTheirCache) {
    Item().SetName("TestItem");
    TKOItemAppearanceObjects* first = Item().Objects();
    // This colour marks the first instance, so that the check after the round trip can tell it
    // from a new one.
    first->Text().SetTextColor(0xFF010203);
    Item().SetName("Other");
    EXPECT_NE(Item().Objects(), first);
    // Going back to a name does not bring back the changes made under it: the class matches again,
    // but the text colour is 0 and not 0xFF010203.
    Item().SetName("TestItem");
    EXPECT_NE(Item().Objects(), nullptr);
    EXPECT_EQ(Item().Objects()->ClassType(), TTestItemObjects::StaticClass());
    EXPECT_EQ(Item().Objects()->Text().TextColor(), 0u) << "a fresh instance; the cached one is kept aside";
}

TEST_F(Slots, HeightIs44WithoutAppearanceAndAtLeast1) {
    // A slot built by hand, outside the list's own slots, starts without an appearance; 44 is then
    // the slot's own default and not a value taken from objects.
    TKOItemAppearanceProperties bare(&list, TAppearanceType::Item);
    EXPECT_EQ(bare.Height(), 44);
    EXPECT_FALSE(bare.Active());
    Item().SetName("TestItem");
    EXPECT_EQ(Item().Height(), 44);
    // A height that merely comes from the default does not count as stored; the explicit 60
    // further down does.
    EXPECT_FALSE(Item().IsHeightStored());
    // Heights are written through the list's wrapper and read through the slot, so this also
    // checks that both reach the same value. Anything below 1 is raised: 0 and -5 both give 1.
    list.ItemAppearance().SetItemHeight(0);
    EXPECT_EQ(Item().Height(), 1);
    list.ItemAppearance().SetItemHeight(-5);
    EXPECT_EQ(Item().Height(), 1);
    list.ItemAppearance().SetItemHeight(60);
    EXPECT_EQ(list.ItemAppearance().ItemHeight(), 60);
    EXPECT_TRUE(Item().IsHeightStored());
}

TEST_F(Slots, TheEditSlotReplacesTheItemSlotInEditModeWhenItHoldsAnAppearance) {
    Item().SetName("TestItem");
    EXPECT_EQ(list.ItemEditAppearanceName(), "ListItemShowCheck") << "the registered default";
    // The edit slot starts with a registered default, so it must be emptied first; otherwise the
    // case of edit mode without an edit appearance could not be reached.
    Edit().SetAppearanceClass(nullptr);
    EXPECT_TRUE(Item().Active());
    EXPECT_FALSE(Edit().Active()) << "no appearance in the edit slot";
    list.SetEditMode(true);
    EXPECT_TRUE(Item().Active()) << "in edit mode without an edit appearance";
    // Edit mode is already on here, so filling the slot must move the active role at once, without
    // another mode switch.
    list.SetItemEditAppearanceName("TestEdit");
    EXPECT_TRUE(Edit().Active());
    EXPECT_FALSE(Item().Active());
    list.SetEditMode(false);
    EXPECT_TRUE(Item().Active());
    EXPECT_FALSE(Edit().Active());
}

TEST_F(Slots, RowsKeepTheirObjectsWithinAFamilyAndGetNewOnesFromAnother) {
    Item().SetName("TestItem");
    list.SetItemEditAppearanceName("TestEdit");
    lvtest::AddRows(list, 2);
    TKOListViewItem* row = list.Items()[0];
    // Both pointers are taken before the mode switch, since the later comparisons prove by
    // identity that the objects were kept and not rebuilt alike.
    TKOListItemText* text = row->Objects().TextObject();
    TKOListItemGlyphButton* glyph = row->Objects().GlyphButton();
    ASSERT_NE(glyph, nullptr);
    // The item layout already holds the glyph button, only hidden. That lets the edit variant show
    // it without making new objects.
    EXPECT_FALSE(glyph->Visible());

    list.SetEditMode(true);  // the edit variant of the same family
    EXPECT_EQ(row->Objects().TextObject(), text) << "objects kept";
    EXPECT_EQ(row->Objects().GlyphButton(), glyph);
    EXPECT_TRUE(glyph->Visible()) << "only their look changed";
    EXPECT_EQ(glyph->ButtonType(), TKOGlyphButtonType::Checkbox);

    list.SetEditMode(false);
    // Edit mode is left first so that the item slot is the active one when its name changes. The
    // text and glyph pointers are not used beyond this point, because the new family replaces the
    // objects.
    Item().SetName("Other");  // another family
    EXPECT_EQ(row->Objects().Count(), 1);
    EXPECT_EQ(row->Objects().TextObject()->Text(), "Row 0") << "new objects from the row's content";
}

TEST_F(Slots, ARowWhoseObjectsWereClearedGetsThemAgain) {
    Item().SetName("TestItem");
    TKOListViewItem* row = list.Items().Add();
    row->SetText("Back");
    row->Objects().Clear();
    // HasObjects() and Appearance() only look, while Count() makes the objects. The order of these
    // checks matters: counting first would hide the cleared state.
    EXPECT_FALSE(row->HasObjects());
    EXPECT_EQ(row->Objects().Appearance(), nullptr);
    EXPECT_EQ(row->Objects().Count(), 6) << "made again by the same family's layout";
    EXPECT_EQ(row->Objects().TextObject()->Text(), "Back");
}

TEST_F(Slots, ChangesInsideNestedUpdatesResetEachPurposeOnce) {
    Item().SetName("TestItem");
    list.SetHeaderAppearanceName("Other");
    lvtest::AddRows(list, 3);
    // Row 0 becomes a header, which leaves rows 1 and 2 as the regular ones; the expected counts
    // of 2 and 1 below come from this split.
    list.Items()[0]->SetPurpose(TKOListItemPurpose::Header);
    // Objects are made on demand, and making them fires OnUpdateObjects too. They must exist
    // before the counter is installed, or their first creation would be counted as a reset.
    for (TKOListViewItem* row : list.Items()) row->Objects().Count();  // made, as painting makes them
    std::map<TKOListItemPurpose, int> resets;
    list.OnUpdateObjects = [&resets](rtl::TObject*, TKOListViewItem* row) { ++resets[row->Purpose()]; };

    TKOItemAppearanceObjects* items = list.ItemAppearanceObjects().ItemObjects();
    TKOItemAppearanceObjects* headers = list.ItemAppearanceObjects().HeaderObjects();
    items->BeginUpdate();
    items->Text().SetTextColor(0xFF00FF00);
    // The header update opens and closes inside the item update, so its EndUpdate is not the
    // outermost and must hold back the header row's reset as well.
    headers->BeginUpdate();
    headers->Text().SetTextColor(0xFFFF0000);
    items->Detail().SetWidth(90);
    headers->EndUpdate();
    EXPECT_TRUE(resets.empty()) << "nothing before the outermost EndUpdate";
    items->Text().Font().SetSize(18);
    items->EndUpdate();
    EXPECT_EQ(resets[TKOListItemPurpose::None], 2) << "each regular row once";
    EXPECT_EQ(resets[TKOListItemPurpose::Header], 1) << "the header row once";
    EXPECT_EQ(list.Items()[1]->Objects().TextObject()->TextColor(), 0xFF00FF00u);
    EXPECT_EQ(list.Items()[1]->Objects().TextObject()->Font().Size(), 18);
    EXPECT_EQ(list.Items()[0]->Objects().TextObject()->TextColor(), 0xFFFF0000u);

    // The look-ups above leave their keys in the map, so without this clear the empty() check
    // would fail even when no reset happened.
    resets.clear();
    items->SetHeight(50);  // a height change: no object reset
    EXPECT_TRUE(resets.empty());
    EXPECT_EQ(list.GetItemHeight(1), 50);
}

TEST_F(Slots, UpdatingObjectsMayTakeOverTheReset) {
    Item().SetName("TestItem");
    // Setting handled stops the standard layout from being applied: the row ends with the single
    // object made here instead of the six of TestItem. The object joins the row through its
    // constructor argument, so nothing else has to add it.
    list.OnUpdatingObjects = [](rtl::TObject*, TKOListViewItem* row, bool& handled) {
        handled = true;
        auto* own = new TKOListItemText(row);
        own->SetName("Own");
    };
    int updated = 0;
    list.OnUpdateObjects = [&updated](rtl::TObject*, TKOListViewItem*) { ++updated; };
    TKOListViewItem* row = list.Items().Add();
    EXPECT_EQ(row->Objects().Count(), 1);
    EXPECT_NE(row->Objects().FindObject("Own"), nullptr);
    EXPECT_EQ(updated, 1) << "OnUpdateObjects still fires";
}

// Both appearances leave the row without objects; the events separate them. Under "Null" the
// counter stays at 0 even after Count() asks for objects, while the empty appearance brings it to
// 1 for the same row.
TEST_F(Slots, TheNullAppearanceNeverResetsARow) {
    Item().SetName("Null");
    int updating = 0;
    list.OnUpdatingObjects = [&updating](rtl::TObject*, TKOListViewItem*, bool&) { ++updating; };
    TKOListViewItem* row = list.Items().Add();
    EXPECT_EQ(row->Objects().Count(), 0);
    EXPECT_EQ(updating, 0);
    Item().SetName("");  // the empty appearance: the events fire, no objects
    EXPECT_EQ(row->Objects().Count(), 0);
    EXPECT_EQ(updating, 1);
}

}  // namespace
