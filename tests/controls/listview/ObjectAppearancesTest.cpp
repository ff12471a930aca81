// Object appearances: their defaults and RestoreDefaults, change reports, copying
// between appearances (place offsets copied when X or Y differs), applying to row
// objects (colours of 0 and font parts not set are not applied; a text button named
// "B" keeps the row's button text) and the objects they create from a row.

#include "controls/listview/ObjectAppearances.h"

#include "controls/listview/ItemAppearances.h"
#include "controls/listview/ListItemControls.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;

namespace {

TEST(ObjectAppearance, StartsFromItsDefaultValuesAndRestoresThem) {
    TKOTextObjectAppearance text;
    int changes = 0;
    text.OnChange = [&changes](rtl::TObject*) { ++changes; };
    ASSERT_NE(text.DefaultValues(), nullptr);
    // Ending the chain here keeps the construction of an appearance from creating defaults of
    // defaults without end.
    EXPECT_EQ(text.DefaultValues()->DefaultValuesInstance(), nullptr) << "a default-values instance has none itself";
    EXPECT_EQ(text.Name(), "T");
    EXPECT_FALSE(text.Visible());
    EXPECT_EQ(text.Opacity(), 1);
    EXPECT_EQ(text.TextAlign(), ui::TextAlign::Center);

    // Edits of the defaults don't touch the appearance itself until RestoreDefaults copies them
    // over.
    text.DefaultValues()->SetWidth(80);
    text.DefaultValues()->SetTextColor(0xFF112233);
    EXPECT_EQ(changes, 0) << "the default-values instance reports nothing";
    // Moves the value away from its default, so that the check after the restore proves it was
    // reset and not just never changed.
    text.SetVisible(true);
    EXPECT_EQ(changes, 1);
    text.RestoreDefaults();
    EXPECT_EQ(text.Width(), 80);
    EXPECT_EQ(text.TextColor(), 0xFF112233u);
    EXPECT_FALSE(text.Visible()) << "everything comes from the defaults";
    // A restore may report more than once, so the test asks for at least one further report and
    // not for an exact number.
    EXPECT_GT(changes, 1);
}

TEST(ObjectAppearance, SettersReportOnlyRealChangesAndClampSizes) {
    TKOTextButtonObjectAppearance button;
    int changes = 0;
    button.OnChange = [&changes](rtl::TObject*) { ++changes; };
    button.SetTextAlign(ui::TextAlign::Center);
    EXPECT_EQ(changes, 0) << "the same value";
    // The vertical alignment compares with its own current value, not the horizontal one.
    button.SetTextVertAlign(ui::TextAlign::Leading);
    // The horizontal alignment is Center throughout. A comparison with it would drop this call as
    // no change and leave the count at 1.
    button.SetTextVertAlign(ui::TextAlign::Center);
    EXPECT_EQ(changes, 2);
    // The value is clamped before it is compared with the current one, so a negative width on a
    // zero width reports nothing.
    button.SetWidth(-3);
    EXPECT_EQ(button.Width(), 0);
    EXPECT_EQ(changes, 2) << "-3 stores 0, which it was";
    button.Font().SetSize(20);
    button.PlaceOffset().SetY(4);
    // The font and the place offset each add one report to the earlier 2, through the handler of
    // the appearance that owns them.
    EXPECT_EQ(changes, 4) << "fonts and place offsets report too";
}

TEST(ObjectAppearance, CopiesAllButNamesAndHandlers) {
    TKOTextButtonObjectAppearance source, dest;
    source.SetName("Other");
    source.SetWidth(50);
    source.SetAlign(TKOListItemAlign::Trailing);
    source.SetVisible(true);
    // X stays 0, as in the destination, so a copy that looked at X alone would lose the 7.
    source.PlaceOffset().SetY(7);
    source.InternalPlaceOffset().SetX(-6);
    source.SetText("Go");
    source.SetTintColor(0xFF00FF00);
    source.Font().SetFamily("Arial");
    source.SetEnabled(false);
    bool sourceClicked = false;
    source.OnControlClick = [&sourceClicked](rtl::TObject*) { sourceClicked = true; };
    dest.Assign(source);
    // The name decides which row object an appearance belongs to, so the destination must keep its
    // own.
    EXPECT_EQ(dest.Name(), "B");
    EXPECT_EQ(dest.Width(), 50);
    EXPECT_EQ(dest.Align(), TKOListItemAlign::Trailing);
    EXPECT_TRUE(dest.Visible());
    EXPECT_EQ(dest.PlaceOffset().Point(), ui::PointF(0, 7)) << "an offset that differs only in Y is copied";
    EXPECT_EQ(dest.InternalPlaceOffset().Point(), ui::PointF(-6, 0));
    EXPECT_EQ(dest.Text(), "Go");
    EXPECT_EQ(dest.TintColor(), 0xFF00FF00u);
    EXPECT_EQ(dest.Font().Family(), "Arial");
    EXPECT_FALSE(dest.Enabled());
    EXPECT_FALSE(dest.OnControlClick);

    // An appearance of another kind takes the common values only.
    TKOImageObjectAppearance image;
    // The source has a text, a font and a tint that an image appearance doesn't share; sizes,
    // visibility and the like still come across.
    image.Assign(source);
    EXPECT_EQ(image.Width(), 50);
    EXPECT_TRUE(image.Visible());
}

TEST(ObjectAppearance, ActualSizesAndOffsetsPreferExplicitValues) {
    TKOAccessoryObjectAppearance a;
    a.SetInternalWidth(30);
    a.SetInternalHeight(30);
    a.InternalPlaceOffset().SetPoint({-6, 2});
    // Gives the width the object would take if shown, whereas ActualWidth below is 0 until the
    // appearance is visible.
    EXPECT_EQ(a.WidthWhenVisible(), 30);
    EXPECT_EQ(a.ActualWidth(), 0) << "hidden";
    a.SetVisible(true);
    EXPECT_EQ(a.ActualWidth(), 30);
    // An explicit width wins over the internal 30, which serves as the fallback while the width is
    // 0.
    a.SetWidth(12);
    EXPECT_EQ(a.ActualWidth(), 12);
    a.PlaceOffset().SetY(5);
    // X is 0 in the place offset, so the internal -6 is used; Y is set to 5 and beats the internal
    // 2.
    EXPECT_EQ(a.ActualPlaceOffset(), ui::PointF(-6, 5)) << "per coordinate";
}

TEST(ObjectAppearance, AppliedToATextObjectLeavesUnsetColoursAndFontPartsAlone) {
    TKOListItem row;
    auto* text = new TKOListItemText(&row);
    // The colour, family and size set on the row object stand for what a style has given it, and
    // have to survive an appearance that leaves them unset.
    text->SetTextColor(0xFF0000FF);
    text->Font().SetFamily("Helvetica");
    text->Font().SetSize(14);
    TKOTextObjectAppearance a;
    a.SetVisible(true);
    a.SetWidth(100);
    a.SetInternalHeight(20);
    a.Font().SetStyle(ui::FontBold);
    // FontSize is kept apart from the size inside Font: after the assignment the object has 17 in
    // the one and still 14 in the other.
    a.SetFontSize(17);
    a.AssignTo(text);
    EXPECT_EQ(text->TextColor(), 0xFF0000FFu) << "colour 0 keeps the style's";
    EXPECT_EQ(text->Font().Family(), "Helvetica");
    EXPECT_EQ(text->Font().Size(), 14);
    EXPECT_EQ(text->Font().Style(), ui::FontBold);
    EXPECT_EQ(text->FontSize(), 17);
    EXPECT_EQ(text->Width(), 100);
    EXPECT_EQ(text->Height(), 20) << "the internal height when no height is set";
    a.SetTextColor(0xFF123456);
    a.AssignTo(text);
    EXPECT_EQ(text->TextColor(), 0xFF123456u);

    // A row object of another class gets the common placement only.
    auto* dummy = new TKOListItemDummy(&row);
    // The dummy has no text or font to receive, so the assignment must cope with the class
    // mismatch and still pass on the width.
    a.AssignTo(dummy);
    EXPECT_EQ(dummy->Width(), 100);
}

// Gives the tests a list whose rows create their objects from the \"TestItem\" appearance.
class Created : public lvtest::ListViewTest {
protected:
    Created() { list.ItemAppearance().SetItemAppearance("TestItem"); }
    TKOListView list;
};

TEST_F(Created, ObjectsTakeTheRowsContentAndKeepItsButtonTextOnReset) {
    TKOListViewItem* row = list.Items().Add();
    row->SetText("Title");
    row->SetDetail("More");
    row->SetButtonText("Row's");
    auto* appearance = list.ItemAppearanceObjects().ItemObjects();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(row->Objects().TextObject()->Text(), "Title");
    EXPECT_EQ(row->Objects().DetailObject()->Text(), "More");
    EXPECT_EQ(row->Objects().TextButton()->Text(), "Row's");

    // The change report of the appearance leads the list to update rows that exist already. The
    // button text is the risky part, since both the row and the appearance have one.
    appearance->TextButton().SetText("Appearance's");  // resets the row's objects in place
    EXPECT_EQ(row->Objects().TextButton()->Text(), "Row's") << "\"B\" keeps the row's own button text";
    EXPECT_EQ(row->Objects().TextObject()->Text(), "Title");
}

TEST_F(Created, TheAppearanceColourOfADetailTextWinsOverTheStyles) {
    // Set before the row is added, so the colour is in place when the detail object is created.
    // The title's appearance colour stays unset, which is why the title shows the style's black.
    list.ItemAppearanceObjects().ItemObjects()->Detail().SetTextColor(0xFF5F5F5F);
    TKOListViewItem* row = list.Items().Add();
    row->SetDetail("grey");
    EXPECT_TRUE(row->Objects().DetailObject()->IsDetailText());
    EXPECT_EQ(row->Objects().DetailObject()->TextColor(), 0xFF5F5F5Fu);
    EXPECT_EQ(row->Objects().TextObject()->TextColor(), 0xFF000000u) << "the style's foreground";
}

TEST_F(Created, ATextButtonOfAnotherNameShowsTheAppearanceText) {
    TKOListViewItem* row = list.Items().Add();
    row->SetButtonText("Row's");
    // A standalone appearance that isn't part of the list's own set, so its object gets into the
    // row through the explicit CreateObject call.
    TKOTextButtonObjectAppearance extra;
    extra.SetName("Extra");
    extra.SetText("First");
    extra.CreateObject(row);
    auto* button = dynamic_cast<TKOListItemTextButton*>(row->Objects().FindObject("Extra"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Text(), "First");
    extra.SetText("Second");
    // The new text reaches the row with this call. The button found earlier is updated in place,
    // so its pointer can still be used.
    extra.ResetObject(row);
    EXPECT_EQ(button->Text(), "Second");
}

TEST_F(Created, KeyedDataStoredBeforeTheObjectsExistIsAppliedWhenTheyAreCreated) {
    TKOListViewItem* row = list.Items().Add();
    // No object has this name yet, so the row has to keep the value under its key. CreateObject
    // then finds it because the appearance is given the same name.
    row->SetData("Extra", meta::TValue(QStringLiteral("from data")));
    TKOTextObjectAppearance extra;
    extra.SetName("Extra");
    extra.CreateObject(row);
    auto* text = dynamic_cast<TKOListItemText*>(row->Objects().FindObject("Extra"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "from data");
}

}  // namespace
