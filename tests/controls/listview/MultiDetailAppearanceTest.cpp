// The application's row layouts: their registration, the places and widths their
// layout gives the objects for a usable width of 700 points, three stacked text lines
// in a 90-point row, texts and button data put under the objects' names and read back
// in a click, rows that keep their objects within the multi-detail family, and a
// home list and a multi-detail list in edit mode rendered as screenshots.

#include "controls/listview/MultiDetailAppearance.h"

#include "controls/listview/AppearanceRegistry.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/RecordingCanvas.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using Names = TKOMultiDetailAppearanceNames;

namespace {

// Shares one tablet-sized list between the layout tests. GoogleTest builds a new fixture for each
// test, so an appearance name, row height or edit mode set in one test does not carry into the
// next.
class AppRows : public lvtest::ListViewTest {
protected:
    // The expected positions below rest on this size: of the 721 points, 21 are not usable by
    // rows, which leaves 700. A different list width moves every right-aligned button and changes
    // most text widths.
    AppRows() : lvtest::ListViewTest(true) { list.SetSize(721, 800); }  // usable width 700 on the tablet
    // Gives typed access to the layout objects of the current item appearance. Call it after
    // SetItemAppearanceName, with T matching that appearance, because the cast result is
    // dereferenced unchecked. The reference belongs to that appearance, so fetch it again after
    // switching to another name.
    template <class T>
    T& Layout() {
        return *dynamic_cast<T*>(list.ItemAppearanceObjects().ItemObjects());
    }
    // Adds a row and forces its objects into being, so a test can read places and widths without
    // painting. Layout settings such as button visibility or row height have to be set before this
    // call for the new row's layout to reflect them.
    TKOListViewItem* AddRow(const QString& text) {
        TKOListViewItem* row = list.Items().Add();
        row->SetText(text);
        // Rows make their objects (and the layout its sizes) when first used, as
        // painting does.
        row->Objects().Count();
        return row;
    }
    TKOListView list;
};

TEST_F(AppRows, AreRegisteredForTheirRows) {
    // The number beside each name is the raw bit value of the registered options, compared
    // exactly, so an additional option on a registration fails the test as surely as a lost one.
    const std::pair<const char*, unsigned> expected[] = {
        {"MultiDetailItem", 4},   {"MultiDetailItemDelete", 8}, {"MultiDetailItemShowCheck", 8},
        {"HomeListItem", 4},      {"UpdateItemCountListItem", 4}, {"AssignToAreaItem", 4},
    };
    const auto all = registry::GetRegisteredAppearances();
    for (const auto& [name, options] : expected) {
        // The init-capture copies the name because C++17 does not let a lambda capture a
        // structured binding directly.
        const auto it =
            std::find_if(all.begin(), all.end(), [name = name](const TRegisteredAppearance& a) { return a.Name == name; });
        // ASSERT rather than EXPECT: a missing registration must end the test here, since the next
        // lines dereference the iterator.
        ASSERT_NE(it, all.end()) << name;
        EXPECT_EQ(it->Options.Bits(), options) << name;
        EXPECT_EQ(it->UnitName, "MultiDetailAppearanceU");
    }
    // Selecting by class name must lead to the same registration as selecting by its name, so the
    // name is read back after only the class was given. The height of 60 is what the appearance
    // brings when no test has set one.
    list.SetItemAppearanceClassName("TKOMultiDetailItemAppearance");
    EXPECT_EQ(list.ItemAppearanceName(), "MultiDetailItem");
    EXPECT_EQ(list.ItemAppearance().ItemHeight(), 60);
}

TEST_F(AppRows, MultiDetailLayout) {
    list.SetItemAppearanceName("MultiDetailItem");
    auto& m = Layout<TKOMultiDetailItemAppearance>();
    // Worked case "all four": the text starts at 82, and 700 - 82 - 20 - 195 = 403 points remain,
    // so it ends at 485. That is 10 points before the leftmost right-hand button at 495. The 195
    // is three buttons of 65; without a left button the start is 0 and the width 485, giving the
    // same end.
    struct Case {
        const char* name;
        bool left, right, middleRight, middleLeft;
        float leftX, textX, textWidth;
    } cases[] = {
        {"no buttons", false, false, false, false, 0, 0, 700},
        {"the left button", true, false, false, false, -3, 82, 700 - 82},
        {"three right buttons", false, true, true, true, 0, 0, 700 - 0 - 20 - 195},
        {"all four", true, true, true, true, -3, 82, 700 - 82 - 20 - 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout is worked out when a row first makes its objects, so the old row is removed
        // and a new one added after the visibility changes. Keeping the earlier row would leave
        // the figures of the previous case in place.
        list.ClearItems();
        m.ActionButtonLeft.SetVisible(c.left);
        m.ActionButtonRight.SetVisible(c.right);
        m.ActionButtonMiddleRight.SetVisible(c.middleRight);
        m.ActionButtonMiddleLeft.SetVisible(c.middleLeft);
        AddRow("Title");
        EXPECT_EQ(m.ActionButtonLeft.ActualPlaceOffset().x, c.leftX);
        EXPECT_EQ(m.Text().ActualPlaceOffset().x, c.textX);
        // The title and the first detail share a left edge, and the title and the second detail
        // share a width, so both details have to follow the title when buttons appear or vanish.
        EXPECT_EQ(m.MultiDetail1.ActualPlaceOffset().x, c.textX);
        EXPECT_EQ(m.Text().InternalWidth(), c.textWidth);
        EXPECT_EQ(m.MultiDetail2.InternalWidth(), c.textWidth);
        // Right-hand places are checked only when the buttons are visible. They step left by 70
        // points from 635: 65 for the button and 5 between neighbours, giving 565 and then 495.
        if (c.right) {
            EXPECT_EQ(m.ActionButtonRight.ActualPlaceOffset().x, 635);
            EXPECT_EQ(m.ActionButtonMiddleRight.ActualPlaceOffset().x, 565);
            EXPECT_EQ(m.ActionButtonMiddleLeft.ActualPlaceOffset().x, 495);
        }
    }
    // These checks run once, on the state left by the last case, with all four buttons visible.
    // The background and the tag still have the full 700 points, so buttons narrow the text but
    // not these two.
    EXPECT_EQ(m.Checkbox.ActualPlaceOffset(), ui::PointF(0, 5));
    EXPECT_EQ(m.Background.InternalWidth(), 700);
    EXPECT_EQ(m.Tag.ActualPlaceOffset().x, -3);
    EXPECT_EQ(m.Tag.InternalWidth(), 700);
}

TEST_F(AppRows, ItemCountLayout) {
    list.SetItemAppearanceName("UpdateItemCountListItem");
    AddRow("LED tube");
    auto& c = Layout<TKOUpdateItemCountAppearance>();
    // The chain runs from right to left. The count object is 50 wide, so 587 + 50 = 637, exactly
    // where the middle-right button starts. The text starts at 24 and is 479 wide, ending at 503,
    // where the left button starts; that button stands to the right of the text in this layout.
    EXPECT_EQ(c.ActionButtonRight.ActualPlaceOffset().x, 671);
    EXPECT_EQ(c.ActionButtonMiddleRight.ActualPlaceOffset().x, 637);
    EXPECT_EQ(c.ItemCount.ActualPlaceOffset().x, 587) << "ends where the middle-right button begins";
    EXPECT_EQ(c.ActionButtonMiddleLeft.ActualPlaceOffset().x, 527);
    EXPECT_EQ(c.ActionButtonLeft.ActualPlaceOffset().x, 503) << "overlapping the middle-left button by 5";
    EXPECT_EQ(c.Text().ActualPlaceOffset().x, 24);
    EXPECT_EQ(c.Text().InternalWidth(), 479);
    EXPECT_EQ(c.ItemCount.InternalWidth(), 50);
}

TEST_F(AppRows, HomeAndAssignLayouts) {
    list.SetItemAppearanceName("HomeListItem");
    AddRow("Project");
    auto& h = Layout<TKOHomeListItemAppearance>();
    // The whole point is compared here, not just x: the home row uses the same three x positions
    // as the multi-detail row but lifts the buttons by 12.
    EXPECT_EQ(h.ActionButtonRight.ActualPlaceOffset(), ui::PointF(635, -12)) << "12 points higher";
    EXPECT_EQ(h.ActionButtonMiddleRight.ActualPlaceOffset(), ui::PointF(565, -12));
    EXPECT_EQ(h.ActionButtonMiddleLeft.ActualPlaceOffset(), ui::PointF(495, -12));
    EXPECT_EQ(h.Text().ActualPlaceOffset().x, 20);
    EXPECT_EQ(h.TextBottom.ActualPlaceOffset().x, 20);
    // The width comes to 542, so the title ends at 562, just short of the middle-right button at
    // 565. The bottom line is 680 wide and runs on below the buttons to 700.
    EXPECT_EQ(h.Text().InternalWidth(), 700 - 20 - 8 - 65 - 65) << "the middle-right button is not counted";
    EXPECT_EQ(h.TextBottom.InternalWidth(), 700 - 20) << "to the row's right edge";

    list.SetItemAppearanceName("AssignToAreaItem");
    AddRow("Area");
    auto& a = Layout<TKOAssignToAreaAppearance>();
    EXPECT_EQ(a.ActionButtonMultiplicity.ActualPlaceOffset().x, 5) << "after the invisible check box";
    EXPECT_EQ(a.Text().ActualPlaceOffset().x, 29);
    // The width is 666, so the text ends at 695 and leaves 5 points free at the right edge.
    EXPECT_EQ(a.Text().InternalWidth(), 700 - 5 - 29);
}

TEST_F(AppRows, ThreeTextLinesStackInANinetyPointRow) {
    list.SetItemAppearanceName("MultiDetailItem");
    // Set before the row is added, because the vertical places checked below depend on a height of
    // 90.
    list.ItemAppearance().SetItemHeight(90);
    TKOListViewItem* row = AddRow("Title");
    row->SetData(Names::Detail1, meta::TValue(QStringLiteral("first detail")));
    row->SetData(Names::Detail2, meta::TValue(QStringLiteral("second detail")));
    ui::RecordingCanvas canvas;
    // Painting into a recording canvas serves two checks: the objects' rectangles are read after
    // it, and the drawn texts can be listed without looking at pixels.
    list.PaintTree(canvas, ui::Matrix());
    // The title and the second detail both reach the row's bottom at 90, so their boxes overlap;
    // the lines are kept apart by their tops at 9, 47 and 61, not by separate boxes.
    auto box = [row](const QString& name) { return row->Objects().ObjectByName(name)->LocalRect; };
    EXPECT_EQ(box("T").top, 9);
    EXPECT_EQ(box("T").bottom, 90);
    EXPECT_EQ(box(Names::Detail1).top, 47);
    EXPECT_EQ(box(Names::Detail2).top, 61);
    EXPECT_EQ(box(Names::Detail2).bottom, 90);
    QStringList texts;
    // Calls are kept in drawing order, so this checks the order of the three lines as well as
    // their contents, and any additional text drawn would fail the comparison.
    for (const ui::CanvasCall& c : canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout)) texts << c.text;
    EXPECT_EQ(texts, (QStringList{"Title", "first detail", "second detail"}));
    EXPECT_EQ(row->Objects().FindObject(Names::Tag), nullptr) << "multi-detail rows get no tag object";
}

TEST_F(AppRows, AClickCarriesTheRowAndTheButtonWhoseDataIsReadBack) {
    list.SetItemAppearanceName("MultiDetailItem");
    TKOListViewItem* row = AddRow("Title");
    auto info = std::make_unique<TKOActionButtonInstanceData>();
    info->Visible = true;
    info->BackgroundGlyph = "C";
    info->ForegroundGlyph = "q";
    // The row takes over the data, and info is null from here on; later reads go through GetData
    // or the button's InstanceData.
    row->SetData(Names::ButtonRight, std::move(info));
    QString clicked;
    QString glyph;
    // The handler gets the row and the object, and the object's name is the key to its data. The
    // glyph is copied out before SetData puts new data under that same name, so the old data is
    // not touched afterwards. For a button without data the cast gives null and glyph keeps its
    // former value.
    list.OnButtonClick = [&](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        clicked = item->Text() + "/" + object->Name();
        if (auto* data = dynamic_cast<TKOActionButtonInstanceData*>(item->GetData(object->Name()).AsObject())) glyph = data->ForegroundGlyph;
        // A screen changes a button by putting new data under its name.
        auto ticked = std::make_unique<TKOActionButtonInstanceData>();
        ticked->Visible = true;
        ticked->ForegroundGlyph = "U";
        item->SetData(object->Name(), std::move(ticked));
    };
    auto* button = dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject(Names::ButtonRight));
    ASSERT_NE(button, nullptr);
    button->Click();
    EXPECT_EQ(clicked, "Title/ButtonRight");
    EXPECT_EQ(glyph, "q");
    // The same button object, found before the click, now shows the new data. Replacing data under
    // a name therefore reaches the existing object without the row rebuilding it.
    EXPECT_EQ(button->InstanceData->ForegroundGlyph, "U");

    // Emptied so that a second click which reported nothing would show up as an empty string, not
    // as the first click's text.
    clicked.clear();
    dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject(Names::ButtonLeft))->Click();
    EXPECT_EQ(clicked, "Title/ButtonLeft") << "a button without data still reports its click";
}

TEST_F(AppRows, TheMultiDetailFamilyKeepsItsObjectsAndTheHomeRowsMakeNewOnes) {
    list.SetItemAppearanceName("MultiDetailItem");
    list.SetItemEditAppearanceName("MultiDetailItemShowCheck");
    TKOListViewItem* row = AddRow("Title");
    auto data = std::make_unique<TKOBackgroundInstanceData>();
    // The address is noted before ownership moves to the row, so later checks can tell the very
    // same data from an equal copy.
    TKOBackgroundInstanceData* background = data.get();
    row->SetData(Names::Background, std::move(data));
    TKOListItemObject* first = row->Objects().FindObject(Names::Background);
    list.SetEditMode(true);
    Advance(200);
    // Compares addresses: entering edit mode switches to another appearance of the same family,
    // yet the row must keep the object it already had, still tied to its data.
    EXPECT_EQ(row->Objects().FindObject(Names::Background), first);
    EXPECT_EQ(dynamic_cast<TKOListItemBackground*>(first)->InstanceData, background);
    list.SetEditMode(false);
    Advance(200);
    // Leaving the family is the opposite case. The data lives with the row under its name rather
    // than in the object, so the home row's background picks up the same instance. A bottom text
    // object then shows that the home layout's own objects were made.
    list.SetItemAppearanceName("HomeListItem");
    TKOListItemObject* home = row->Objects().FindObject(Names::Background);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(dynamic_cast<TKOListItemBackground*>(home)->InstanceData, background) << "new objects, the same data";
    EXPECT_NE(row->Objects().FindObject(Names::TextBottom), nullptr);
}

// --- screenshots

class Screens : public lvtest::ListViewTest {
protected:
    Screens() : lvtest::ListViewTest(true) {
        // The list is created in the constructor body, after the form and host members exist. The
        // fixture holds only a plain pointer to it and does not delete it.
        list = new TKOListView(&form);
        list->SetParent(&form);
        list->SetAlign(ui::AlignLayout::Client);
        host.Show();
    }
    // Builds the data of one button in one row: glyphs, their colours and the caption. How large
    // these are drawn, and where the caption goes, is set per appearance in StyleButtons and so is
    // shared by the rows.
    static std::unique_ptr<TKOActionButtonInstanceData> Button(const char* back, const char* fore, const char* text) {
        auto b = std::make_unique<TKOActionButtonInstanceData>();
        b->Visible = true;
        b->BackgroundGlyph = back;
        b->BackgroundGlyphColor = 0xFFDDDDDD;
        b->ForegroundGlyph = fore;
        b->ForegroundGlyphColor = 0xFF4D4D4D;
        b->Text = text;
        return b;
    }
    // Makes new data on each call because each row takes ownership of its own. The selected colour
    // is the one the home list test later looks for in the image.
    static std::unique_ptr<TKOBackgroundInstanceData> Background() {
        auto b = std::make_unique<TKOBackgroundInstanceData>();
        b->Color = 0xFFFFFFFF;
        b->SelectedColor = 0xFFDCEBFA;
        b->borderColor = 0xFFC8C8C8;
        b->borderSelectedColor = 0xFF7FA7D0;
        b->borderSides = ui::SideBottom;
        return b;
    }
    // The look the list set-ups give action buttons: captions under them, glyph sizes.
    static void StyleButtons(std::initializer_list<TKOActionButtonObjectAppearance*> buttons) {
        for (TKOActionButtonObjectAppearance* a : buttons) {
            TKOActionButtonAppearanceData& d = a->AppearanceData();
            d.ShowText = true;
            d.TextPosition = TKOActionButtonTextPosition::bottom;
            d.TextColor = 0xFF5F5F5F;
            d.Font.SetSize(10);
            d.BackGroundGlyphSize = 44;
            d.ForeGroundGlyphSize = 26;
            d.ShowBackground = false;
        }
    }
    // Member order matters: host is built from form, so form must be declared first, and it is
    // then destroyed after host.
    ui::Form form;
    TKOListView* list = nullptr;
    ui::WindowHost host{form};
};

TEST_F(Screens, AHomeList) {
    list->SetItemAppearanceName("HomeListItem");
    list->ItemAppearance().SetItemHeight(120);
    auto& home = *dynamic_cast<TKOHomeListItemAppearance*>(list->ItemAppearanceObjects().ItemObjects());
    home.Text().SetTextColor(0xFF000000);
    home.Text().Font().SetStyle(ui::FontBold);
    home.Text().SetFontSize(16);
    for (auto* t : {&home.MultiDetail1, &home.MultiDetail2, &home.TextBottom}) t->SetTextColor(0xFF5F5F5F);
    home.Tag.AppearanceData().TextAlign = ui::TextAlign::Leading;
    home.Tag.AppearanceData().Gap = 8;
    home.Tag.SetWidth(720);
    StyleButtons({&home.ActionButtonRight, &home.ActionButtonMiddleRight, &home.ActionButtonMiddleLeft});
    // Each entry holds the title, the first detail, the second detail and the bottom text, in the
    // order the loop below hands them to the row.
    const char* const projects[][4] = {
        {"Riverside Elementary School", "Site assessment - 14 areas", "1200 Riverside Dr, Springfield", "Modified 12/3/2026"},
        {"Oak Street Bakery", "Proposal - 3 areas", "45 Oak St, Springfield", "Marked as done"},
        {"County Library", "Installation - 22 areas", "9 Library Lane, Shelbyville", "Modified 11/28/2026"},
    };
    list->Items().BeginUpdate();
    for (const auto& p : projects) {
        TKOListViewItem* row = list->Items().Add();
        row->SetText(p[0]);
        row->SetData(Names::Detail1, meta::TValue(QString::fromUtf8(p[1])));
        row->SetData(Names::Detail2, meta::TValue(QString::fromUtf8(p[2])));
        row->SetData(Names::TextBottom, meta::TValue(QString::fromUtf8(p[3])));
        auto tags = std::make_unique<TKOTagInstanceDataList>();
        // Both pairs must have the same type, here a character pointer and an unsigned number, or
        // the braced list could not be deduced.
        for (auto [text, colour] : {std::pair{"Commercial", 0xFFD6EAF8u}, std::pair{"Lighting", 0xFFFDEBD0u}}) {
            // Add creates the tag inside the list and returns a pointer for filling it in, so
            // nothing here has to free it. The list must be complete before it is moved into the
            // row below.
            auto* tag = tags->Add<TKOTagInstanceDataTag>();
            tag->Text = text;
            tag->TextColor = 0xFF333333;
            tag->BackgroundColor = colour;
            tag->align = ui::TextAlign::Leading;
        }
        row->SetData(Names::Tag, std::move(tags));
        row->SetData(Names::ButtonRight, Button("C", "z", "Photos"));
        row->SetData(Names::ButtonMiddleRight, Button("C", "#", "More"));
        row->SetData(Names::ButtonMiddleLeft, Button("C", "q", "Info"));
        row->SetData(Names::Background, Background());
    }
    list->Items().EndUpdate();
    // The index counts from zero, so this selects the second row. It is done before the grab so
    // that the image shows both selected and unselected rows.
    list->SetItemIndex(1);
    const QImage image = host.Grab();
    ASSERT_TRUE(host.SaveScreenshot(uitest::ScreenshotDir() + "/listview-home.png"));
    // Converts layout points to image pixels. On a screen with a device pixel ratio of 2, the
    // point (400, 180) reads pixel (800, 360).
    auto at = [&](float x, float y) { return ui::TAlphaColor(image.pixel(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()))); };
    // Rows are 120 high, so the second spans 120 to 240 and y = 180 is its middle. The expected
    // colour is the SelectedColor from Background().
    EXPECT_TRUE(uitest::Near(at(400, 180), 0xFFDCEBFA)) << "the selected second row";
    // Looks for anything not white within the first row's top 40 points. It shows that something
    // was drawn where the title belongs, not that the text is right.
    EXPECT_FALSE(uitest::InkBox(image, QRectF(30, 0, 300, 40), 0xFFFFFFFF).isEmpty()) << "the first title";
}

TEST_F(Screens, AMultiDetailListInEditMode) {
    list->SetItemAppearanceName("MultiDetailItem");
    list->SetItemEditAppearanceName("MultiDetailItemShowCheck");
    list->ItemAppearance().SetItemHeight(90);
    list->ItemAppearance().SetItemEditHeight(90);
    // Normal and edit mode have separate layout objects. Both get the same styling, and both
    // heights are 90, so that switching modes does not change the look or height of the rows.
    for (TKOItemAppearanceObjects* objects : {list->ItemAppearanceObjects().ItemObjects(), list->ItemAppearanceObjects().ItemEditObjects()}) {
        auto& m = *dynamic_cast<TKOMultiDetailItemAppearance*>(objects);
        m.Text().SetTextColor(0xFF000000);
        m.Text().Font().SetStyle(ui::FontBold);
        m.Text().SetFontSize(15);
        m.MultiDetail1.SetTextColor(0xFF5F5F5F);
        m.MultiDetail2.SetTextColor(0xFF5F5F5F);
        // As the set-ups do: 60 by 60, centred; the check box a plain button of glyphs.
        StyleButtons({&m.ActionButtonRight, &m.ActionButtonMiddleRight});
        for (TKOActionButtonObjectAppearance* b : {&m.ActionButtonRight, &m.ActionButtonMiddleRight}) {
            b->SetWidth(60);
            b->SetHeight(60);
            b->SetVertAlign(TKOListItemAlign::Center);
        }
        m.Checkbox.SetVisible(true);
        m.Checkbox.SetVertAlign(TKOListItemAlign::Center);
        m.Checkbox.AppearanceData().BackGroundGlyphSize = 30;
        m.Checkbox.AppearanceData().ForeGroundGlyphSize = 22;
        m.ActionButtonLeft.SetVisible(false);
        m.ActionButtonMiddleLeft.SetVisible(false);
    }
    const char* const items[][3] = {
        {"LED troffer 2x4", "Existing item - 12 in area", "Lighting - 40 W"},
        {"T8 fluorescent, 4 ft", "Recommended replacement", "Lighting - 32 W"},
        {"Refrigerator", "Existing item - 1 in area", "Appliance"},
        {"Exhaust fan", "Existing item - 2 in area", "Ventilation"},
    };
    list->Items().BeginUpdate();
    // Starts false and flips once per row, so the second and fourth rows are ticked: the
    // fluorescent lamp and the exhaust fan.
    bool ticked = false;
    for (const auto& it : items) {
        TKOListViewItem* row = list->Items().Add();
        row->SetText(it[0]);
        row->SetData(Names::Detail1, meta::TValue(QString::fromUtf8(it[1])));
        row->SetData(Names::Detail2, meta::TValue(QString::fromUtf8(it[2])));
        row->SetData(Names::ButtonRight, Button("C", "q", "Info"));
        row->SetData(Names::ButtonMiddleRight, Button("C", "z", "Photos"));
        auto check = std::make_unique<TKOActionButtonInstanceData>();
        check->Visible = true;
        check->BackgroundGlyph = "h";
        // A ticked row gets a green box and a white mark on it; an unticked one gets a grey box
        // and no foreground glyph.
        check->BackgroundGlyphColor = ticked ? 0xFF3E943B : 0xFFB0B0B0;
        // Every other row ticked, as a screen shows a picked row.
        if (ticked) check->ForegroundGlyph = "U";
        check->ForegroundGlyphColor = 0xFFFFFFFF;
        ticked = !ticked;
        row->SetData(Names::Checkbox, std::move(check));
        row->SetData(Names::Background, Background());
    }
    list->Items().EndUpdate();
    list->SetEditMode(true);
    Advance(200);  // the edit-mode transition
    const QImage image = host.Grab();
    ASSERT_TRUE(host.SaveScreenshot(uitest::ScreenshotDir() + "/listview-multidetail-edit.png"));
    // The region lies within the top of the first row, which is 90 high, and starts 40 points in
    // from the left.
    EXPECT_FALSE(uitest::InkBox(image, QRectF(40, 0, 300, 40), 0xFFFFFFFF).isEmpty()) << "the first title";
}

}  // namespace
