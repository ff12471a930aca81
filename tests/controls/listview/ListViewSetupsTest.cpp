// The list set-ups: the generic multi-detail look with only some buttons shown, the
// edit rows' offsets, the home look, the header class name that falls back to the
// empty appearance, and whether a row's check box shows its ticked glyph.

#include "controls/listview/ListViewSetups.h"

#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using B = TGenericListViewSetupButton;

namespace {

// Fixture for the set-up functions, on a list of 768 by 800 points with tablet services. Items()
// and Edits() return the appearance objects of normal and edit mode as multi-detail ones. The
// casts give null for another appearance, so call them after the generic set-up has chosen that
// class.
class Setups : public lvtest::ListViewTest {
protected:
    Setups() : lvtest::ListViewTest(true) { list.SetSize(768, 800); }
    TKOMultiDetailItemAppearance& Items() { return *dynamic_cast<TKOMultiDetailItemAppearance*>(list.ItemAppearanceObjects().ItemObjects()); }
    TKOMultiDetailItemAppearance& Edits() {
        return *dynamic_cast<TKOMultiDetailItemAppearance*>(list.ItemAppearanceObjects().ItemEditObjects());
    }
    TKOListView list;
};

TEST_F(Setups, GenericRowsShowOnlyTheChosenButtons) {
    // Edit mode is switched on first so that the set-up is seen to switch it off.
    list.SetEditMode(true);
    // The two colours come back below as the tag's line colour, normal and selected. A button
    // missing from the set is hidden.
    TGenericListViewSetup(&list, 0xFF111111, 0xFF222222, {B::ActionButtonRight}, true, false);
    EXPECT_FALSE(list.EditMode());
    EXPECT_FALSE(list.CanSwipeDelete());
    EXPECT_EQ(list.ItemAppearanceClassName(), "TKOMultiDetailItemAppearance");
    EXPECT_EQ(list.ItemEditAppearanceClassName(), "TKOMultiDetailItemAppearance");
    EXPECT_EQ(list.HeaderAppearanceClassName(), "TKOEmptyItemObjects") << "\"TKOListHeaderObjects\" is not registered";
    EXPECT_EQ(list.ItemAppearance().ItemHeight(), 90);
    EXPECT_EQ(list.ItemAppearance().ItemEditHeight(), 90);
    // Normal and edit rows have separate appearance objects, so the same settings must have
    // reached both.
    for (TKOMultiDetailItemAppearance* rows : {&Items(), &Edits()}) {
        EXPECT_FALSE(rows->Checkbox.Visible());
        EXPECT_FALSE(rows->ActionButtonLeft.Visible());
        EXPECT_FALSE(rows->ActionButtonMiddleLeft.Visible());
        EXPECT_FALSE(rows->ActionButtonMiddleRight.Visible());
        // The assertion ends the test if the chosen button is hidden, as its details below would
        // then mean little.
        ASSERT_TRUE(rows->ActionButtonRight.Visible());
        EXPECT_EQ(rows->ActionButtonRight.Width(), 60);
        EXPECT_EQ(rows->ActionButtonRight.VertAlign(), TKOListItemAlign::Center);
        EXPECT_EQ(rows->ActionButtonRight.TextVertAlign(), ui::TextAlign::Leading);
        // The caption is placed below a glyph of 28 on a background of 48.
        const TKOActionButtonAppearanceData& d = rows->ActionButtonRight.AppearanceData();
        EXPECT_EQ(d.BackGroundGlyphSize, 48);
        EXPECT_EQ(d.ForeGroundGlyphSize, 28);
        EXPECT_EQ(d.GlyphMargins, ui::Bounds(0, -8, 0, 0));
        EXPECT_EQ(d.TextPosition, TKOActionButtonTextPosition::bottom);
        EXPECT_EQ(d.borderStrokeDash, ui::StrokeDash::Dot);
        EXPECT_EQ(d.Font.Size(), 10);
        EXPECT_EQ(rows->Text().FontSize(), 15);
        EXPECT_EQ(rows->Text().Font().Style(), ui::FontBold);
        EXPECT_EQ(rows->MultiDetail1.TextColor(), 0xFF5F5F5Fu);
        EXPECT_EQ(rows->Tag.AppearanceData().Gap, 8);
        EXPECT_EQ(rows->Tag.AppearanceData().BackgroundLineColor, 0xFF111111u);
        EXPECT_EQ(rows->Tag.AppearanceData().BackgroundLineColorSelected, 0xFF222222u);
        EXPECT_FALSE(rows->Image().Visible());
    }
    // The texts of edit rows start 95 points in and their images 30, while normal rows keep an
    // offset of 0.
    EXPECT_EQ(Edits().Text().PlaceOffset().X(), 95) << "edit rows make room for their glyph";
    EXPECT_EQ(Edits().Image().PlaceOffset().X(), 30);
    EXPECT_TRUE(Edits().GlyphButton().Visible());
    EXPECT_EQ(Items().Text().PlaceOffset().X(), 0);
}

TEST_F(Setups, CheckBoxAndLeftButtonLooks) {
    // Here the check box and two left buttons are chosen. Their looks differ by button: the check
    // box has glyph sizes of 24 and 22, and the left button centres its text, without border or
    // margins.
    TGenericListViewSetup(&list, 0, 0, {B::Checkbox, B::ActionButtonLeft, B::ActionButtonMiddleLeft}, false, false);
    EXPECT_TRUE(Items().Checkbox.Visible());
    EXPECT_EQ(Items().Checkbox.AppearanceData().BackGroundGlyphSize, 24);
    EXPECT_EQ(Items().Checkbox.AppearanceData().ForeGroundGlyphSize, 22);
    EXPECT_EQ(Items().ActionButtonLeft.AppearanceData().TextPosition, TKOActionButtonTextPosition::center);
    EXPECT_FALSE(Items().ActionButtonLeft.AppearanceData().showBorder);
    EXPECT_EQ(Items().ActionButtonLeft.AppearanceData().GlyphMargins, ui::Bounds(0));
    // The foreground is drawn with the standard font, at size 18.
    EXPECT_TRUE(Items().ActionButtonMiddleLeft.AppearanceData().useStandardFontForForegroundGlyph) << "a text, not a glyph";
    EXPECT_EQ(Items().ActionButtonMiddleLeft.AppearanceData().ForeGroundGlyphSize, 18);
}

TEST_F(Setups, HomeRows) {
    // This set-up installs another appearance, reached by its own cast because Items() expects the
    // multi-detail class.
    THomeListViewSetup(&list, 0xFF111111, 0xFF222222);
    EXPECT_EQ(list.ItemAppearanceName(), "HomeListItem");
    EXPECT_EQ(list.ItemAppearance().ItemHeight(), 120);
    auto& home = *dynamic_cast<TKOHomeListItemAppearance*>(list.ItemAppearanceObjects().ItemObjects());
    EXPECT_EQ(home.TextBottom.TextColor(), 0xFF5F5F5Fu);
    EXPECT_EQ(home.TextBottom.FontSize(), 12);
    EXPECT_TRUE(home.TextBottom.WordWrap()) << "a long summary takes a second line";
    EXPECT_TRUE(home.ActionButtonMiddleLeft.Visible());
    EXPECT_EQ(home.ActionButtonMiddleLeft.AppearanceData().ForeGroundGlyphSize, 28);
}

TEST_F(Setups, ATickedCheckBoxShowsTheDoneGlyph) {
    TGenericListViewSetup(&list, 0, 0, {B::Checkbox}, true, false);
    // The answer stays false with no rows, and with a row that has no check box data, so both
    // cases must be handled before a glyph is compared.
    EXPECT_FALSE(HasCheckedListItem(list)) << "no rows";
    TKOListViewItem* row = list.Items().Add();
    row->SetText("one");
    EXPECT_FALSE(HasCheckedListItem(list)) << "a check box without data";
    // The glyph in the data decides the result: the row's own checked state is not set in this
    // test. The data must be stored under the check box's name, and the row takes ownership of it.
    auto box = std::make_unique<TKOActionButtonInstanceData>();
    box->ForegroundGlyph = "U";
    row->SetData(TKOMultiDetailAppearanceNames::Checkbox, std::move(box));
    EXPECT_TRUE(HasCheckedListItem(list));
}

}  // namespace
