// The built-in row layouts: their registration order and option values, what a list
// view starts with, the header height, the sizes each layout computes from the list's
// usable width, and rows that keep their objects within a family and get new ones
// from another.

#include "controls/listview/Presets.h"

#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListItemControls.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using O = TRegisterAppearanceOption;

namespace {

// The base fixture defaults to desktop services, so the scroll bar takes its share of the 400
// width set here, and the widths expected below depend on both. The base also registers four test
// layouts, so the registry holds more than the built-in ones during these tests.
class Presets : public lvtest::ListViewTest {
protected:
    Presets() { list.SetSize(400, 600); }
    // Looks the objects up through the list on each call. After SetItemAppearanceName it has to be
    // called again, since a reference taken before the switch belongs to the earlier layout.
    TKOItemAppearanceObjects& Objects() { return *list.ItemAppearanceObjects().ItemObjects(); }
    TKOListView list;
};

TEST_F(Presets, AreRegisteredInTheirOrderWithTheirOptions) {
    const std::pair<const char*, unsigned> expected[] = {
        {"", 4},
        {"Custom", 15},
        {"ListItem", 68},
        {"ListItemDelete", 8},
        {"ListItemShowCheck", 136},
        {"ListItemRightDetail", 4},
        {"ListItemRightDetailDelete", 8},
        {"ListItemRightDetailShowCheck", 8},
        {"ImageListItem", 4},
        {"ImageListItemDelete", 8},
        {"ImageListItemShowCheck", 8},
        {"ImageListItemBottomDetail", 4},
        {"ImageListItemBottomDetailShowCheck", 8},
        {"ImageListItemBottomDetailRightButton", 4},
        {"ImageListItemBottomDetailRightButtonShowCheck", 8},
        {"ImageListItemRightButton", 4},
        {"ImageListItemRightButtonDelete", 8},
        {"ImageListItemRightButtonShowCheck", 8},
        {"ListHeader", 51},
    };
    // The fixture's own layouts are in the registry too, so the size is only a lower bound. The
    // comparison goes by index, which makes the built-in layouts the first entries, in exactly
    // this order.
    const auto all = registry::GetRegisteredAppearances();
    ASSERT_GE(all.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(all[i].Name, expected[i].first) << i;
        EXPECT_EQ(all[i].Options.Bits(), expected[i].second) << expected[i].first;
        EXPECT_EQ(all[i].UnitName, "");
    }
    QStringList editNames;
    // The names expected here are the table entries whose number contains 8: "Custom" is 15 = 8 +
    // 4 + 2 + 1 and "ListItemShowCheck" is 136 = 128 + 8, while "ListItem" with 68 = 64 + 4 and
    // "ListHeader" with 51 = 32 + 16 + 2 + 1 stay out.
    for (const TRegisteredAppearance& a : registry::GetRegisteredAppearances({O::ItemEdit})) editNames << a.Name;
    // Cut to the first 11 because "TestEdit" from the fixture is registered for item editing as
    // well.
    EXPECT_EQ(editNames.mid(0, 11),
              (QStringList{"Custom", "ListItemDelete", "ListItemShowCheck", "ListItemRightDetailDelete",
                           "ListItemRightDetailShowCheck", "ImageListItemDelete", "ImageListItemShowCheck",
                           "ImageListItemBottomDetailShowCheck", "ImageListItemBottomDetailRightButtonShowCheck",
                           "ImageListItemRightButtonDelete", "ImageListItemRightButtonShowCheck"}));
}

TEST_F(Presets, AListViewStartsWithTheDefaultLayoutsAndShortHeaders) {
    EXPECT_EQ(list.ItemAppearanceName(), "ListItem");
    EXPECT_EQ(list.ItemEditAppearanceName(), "ListItemShowCheck");
    EXPECT_EQ(list.HeaderAppearanceName(), "ListHeader");
    EXPECT_EQ(list.FooterAppearanceName(), "ListHeader");
    EXPECT_EQ(list.ItemAppearance().HeaderHeight(), 24);
    EXPECT_EQ(list.ItemAppearance().FooterHeight(), 24);
    EXPECT_EQ(list.ItemAppearance().ItemHeight(), 44);
    TKOListViewItem* header = list.Items().Add();
    // The purpose decides which height applies: as a header, row 0 measures 24 and not the 44 of
    // an item row.
    header->SetPurpose(TKOListItemPurpose::Header);
    EXPECT_EQ(list.GetItemHeight(0), 24);
    EXPECT_TRUE(dynamic_cast<TListItemShowCheckAppearance*>(list.ItemAppearanceObjects().ItemEditObjects())->GetIsItemEdit());
    EXPECT_FALSE(dynamic_cast<TListItemAppearance*>(list.ItemAppearanceObjects().ItemObjects())->GetIsItemEdit());
}

TEST_F(Presets, SizeTheirObjectsFromTheUsableWidth) {
    // W = 400 less the item spaces 10 and 11 and the desktop's scroll bar 7 = 372; the
    // style's accessory and check box images are 30 wide, images 29, text buttons 64.
    struct Case {
        // The X and Y figures are offsets from the place the alignment gives, not positions in the
        // row, so a negative one moves the object left or up.
        const char* name;
        bool accessoryHidden;
        float textX, textW, textY;
        float detailX, detailW, detailY;
        float imageX;
    } cases[] = {
        {"ListHeader", false, 0, 372, 0, 0, 0, 0, 0},
        {"ListItem", false, 0, 372 - 30 - 7, 0, 0, 0, 0, 0},
        {"ListItem", true, 0, 372, 0, 0, 0, 0, 0},
        {"ListItemRightDetail", false, 0, 372 * 0.6f, 0, -37, 372 - 37 - (372 * 0.6f + 4), 0, 0},
        {"ImageListItem", false, 30, 372 - 30 - 37, 0, 0, 0, 0, -3},
        {"ImageListItemRightButton", false, 30, 372 - 30 - 64 - 8, 0, 0, 0, 0, -3},
        {"ImageListItemBottomDetail", false, 36, 372 - 36 - 34, -9, 36, 372 - 36 - 34, 9, -3},
        {"ImageListItemBottomDetailRightButton", false, 36, 372 - 36 - 68, -9, 36, 372 - 36 - 68, 9, -3},
    };
    // The layout and the accessory's visibility are set before the row exists, and the sizes are
    // read only after the row has made its objects. For "ListItemRightDetail" the text gets 372 *
    // 0.6 = 223.2, and the detail what remains after a gap of 4 and the 37 on the right: 372 - 37
    // - 227.2 = 107.8.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.accessoryHidden ? " without accessory" : ""));
        list.ClearItems();
        list.SetItemAppearanceName(c.name);
        // The header case is measured on the header objects, matching the row's purpose below. The
        // name is wrapped in a std::string because comparing two char pointers would compare
        // addresses.
        TKOItemAppearanceObjects& o = c.name == std::string("ListHeader") ? *list.ItemAppearanceObjects().HeaderObjects() : Objects();
        // The second operand keeps an accessory hidden where the layout itself hides it; a case
        // can only switch one off.
        o.Accessory().SetVisible(!c.accessoryHidden && o.Accessory().Visible());
        TKOListViewItem* row = list.Items().Add();
        if (c.name == std::string("ListHeader")) row->SetPurpose(TKOListItemPurpose::Header);
        row->SetText("Text");
        row->Objects().Count();  // the row makes its objects, as its first paint does
        EXPECT_NEAR(o.Text().InternalPlaceOffset().X(), c.textX, 1e-3);
        EXPECT_NEAR(o.Text().InternalWidth(), c.textW, 1e-3);
        EXPECT_NEAR(o.Text().InternalPlaceOffset().Y(), c.textY, 1e-3);
        EXPECT_NEAR(o.Detail().InternalPlaceOffset().X(), c.detailX, 1e-3);
        EXPECT_NEAR(o.Detail().InternalWidth(), c.detailW, 1e-3);
        EXPECT_NEAR(o.Detail().InternalPlaceOffset().Y(), c.detailY, 1e-3);
        EXPECT_NEAR(o.Image().InternalPlaceOffset().X(), c.imageX, 1e-3);
        EXPECT_NEAR(row->Objects().TextObject()->Width(), c.textW, 1e-3) << "the row's text takes the size";
    }
}

// With the image shown, the text starts at 30 and is 372 - 30 - 37 = 305 wide. Hidden, the image
// gives its 30 back, so the text starts at 0 and is 335 wide.
TEST_F(Presets, AHiddenImageLeavesTheTextWhereItIs) {
    list.SetItemAppearanceName("ImageListItem");
    Objects().Image().SetVisible(false);
    TKOListViewItem* row = list.Items().Add();
    row->SetText("Text");
    row->Objects().Count();  // the row makes its objects, as its first paint does
    EXPECT_EQ(Objects().Image().InternalPlaceOffset().X(), 0);
    EXPECT_EQ(Objects().Text().InternalPlaceOffset().X(), 0);
    EXPECT_EQ(Objects().Text().InternalWidth(), 372 - 37);
}

TEST_F(Presets, ASwitchWithinAFamilyKeepsTheObjectsAndAnotherFamilyMakesNewOnes) {
    lvtest::AddRows(list, 2);
    TKOListViewItem* row = list.Items()[0];
    TKOListItemObject* text = row->Objects().TextObject();
    // The normal layout already has the glyph button, only invisible. That is what lets edit mode
    // show the same object instead of making one.
    TKOListItemGlyphButton* glyph = row->Objects().GlyphButton();
    ASSERT_TRUE(text && glyph);
    EXPECT_FALSE(glyph->Visible());
    list.SetEditMode(true);  // "ListItem" to "ListItemShowCheck"
    EXPECT_EQ(row->Objects().TextObject(), text);
    EXPECT_EQ(row->Objects().GlyphButton(), glyph);
    EXPECT_TRUE(glyph->Visible());
    EXPECT_EQ(glyph->ButtonType(), TKOGlyphButtonType::Checkbox);
    list.SetEditMode(false);

    list.SetItemAppearanceName("ImageListItem");
    // The edit layout is deliberately taken from the "ListItem" family while the normal one has
    // images, so entering edit mode now crosses families.
    list.SetItemEditAppearanceName("ListItemDelete");
    TKOListItemObject* image = row->Objects().ImageObject();
    ASSERT_NE(image, nullptr);
    list.SetEditMode(true);
    EXPECT_EQ(row->Objects().ImageObject(), nullptr) << "another family: new objects, no image";
    ASSERT_NE(row->Objects().GlyphButton(), nullptr);
    EXPECT_EQ(row->Objects().GlyphButton()->ButtonType(), TKOGlyphButtonType::Delete);
    // The text belongs to the row, so the newly made text object shows it again.
    EXPECT_EQ(row->Objects().TextObject()->Text(), "Row 0");
}

TEST_F(Presets, TheCustomLayoutPublishesTextDetailAndImage) {
    list.SetItemAppearanceName("Custom");
    QStringList published;
    for (TKOCommonObjectAppearance* a : Objects().PublishedObjects()) published << a->Name();
    EXPECT_EQ(published, (QStringList{"T", "D", "I"}));
    // Publishing covers a part of the objects: three names above, six objects here.
    EXPECT_EQ(Objects().Objects().size(), 6u);
    // An edit layout is put in the item slot so that Objects() reaches it.
    list.SetItemAppearanceName("ListItemShowCheck");
    published.clear();
    for (TKOCommonObjectAppearance* a : Objects().PublishedObjects()) published << a->Name();
    EXPECT_EQ(published, (QStringList{"T", "A", "G"})) << "edit variants publish their glyph";
}

}  // namespace
