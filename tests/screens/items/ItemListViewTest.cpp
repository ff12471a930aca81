// The layout of the item list's frame as the window draws it: the area bar keeps the
// round area-info button beside the area field inside the bar, the filter bar runs
// unbroken behind the "Checklist" button, and the add-items tab asks for an area to be
// created only while the file has none. Read back from the controls' places and from
// the window's pixels, with a screenshot of each.

#include "app/StyledButtons.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/SearchHeader.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

#include <QImage>

namespace il = itemlisttest;

namespace {

class ItemListLayout : public il::AddItemsFixture {
protected:
    TListViewDisplay& S() const { return Screen(); }

    // A file of the program with these areas, each with `items` items.
    testsupport::StoredFile AreasFile(const QStringList& areas, int items = 0) {
        TIBF_Program* program = files->AddProgram(QStringLiteral("Program"));
        testsupport::FileBuilder builder = files->File(QStringLiteral("Acme Bakery")).Kind(0).Program(program).Stage(1);
        for (const QString& area : areas) builder.Area(area, items);
        return builder.Save();
    }

    // The pixel of the window at a point of the form.
    static QRgb PixelAt(const QImage& window, float x, float y) {
        const qreal ratio = window.devicePixelRatio();
        return window.pixel(int(x * ratio), int(y * ratio));
    }
};

TEST_F(ItemListLayout, TheAreaInfoButtonSitsBesideTheAreaFieldInsideTheBar) {
    testsupport::StoredFile file = AreasFile({QStringLiteral("Kitchen")});
    OpenAddTab(file.file);
    const QImage window = Screenshot(QStringLiteral("AddItemsTab_AreaBar"));

    const ui::RectF bar = S().Rectangle2->AbsoluteRect();
    const ui::RectF field = S().edtAddAdrea->AbsoluteRect();
    ASSERT_TRUE(S().btnAddAreaMore->BackgroundTextPart());
    // The round glyph as drawn: its text part, centred in it.
    const ui::RectF glyph = S().btnAddAreaMore->BackgroundTextPart()->AbsoluteRect();
    EXPECT_GE(glyph.top, bar.top);
    EXPECT_LE(glyph.bottom, bar.bottom);
    EXPECT_NEAR((glyph.top + glyph.bottom) / 2, (field.top + field.bottom) / 2, 0.5f);
    EXPECT_GE(glyph.left, field.right);
    // Drawn there: the grey circle in the field's middle height beside it, the bar's
    // white above it where the green header ends.
    const float middleX = (glyph.left + glyph.right) / 2;
    EXPECT_EQ(PixelAt(window, middleX, bar.top + 2), 0xFFFFFFFFu);
    const QRgb circle = PixelAt(window, glyph.left + 4, (field.top + field.bottom) / 2);
    EXPECT_EQ(circle, 0xFFD3D3D3u) << std::hex << circle;

    // A tap on it, where it is drawn, opens the area info pop-up.
    Tap(S().btnAddAreaMore);
    auto* popup = dynamic_cast<TSubControllerLVAreaInfo*>(Controller().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    Tap(popup->Frame()->btnCancel);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemListLayout, TheNoAreaMessageStandsOnlyWhileTheFileHasNoArea) {
    const QString message = QStringLiteral(
        "Please create an area.\r\nAdding area items without creating an area,\r\nis currently disabled in your "
        "program template.");
    testsupport::StoredFile empty = AreasFile({});
    OpenAddTab(empty.file);
    EXPECT_TRUE(S().lblNoArea->Visible());
    EXPECT_EQ(S().lblNoArea->GetText(), message);
    // Entering the empty field opens no drop-down over it: there is nothing to offer.
    Tap(S().edtAddAdrea);
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(S().lbAreas->Visible());
    EXPECT_TRUE(S().lblNoArea->Visible());
    Screenshot(QStringLiteral("AddItemsTab_NoArea"));
    Leave();

    // Once the file has an area the field offers it; the message is gone, with the
    // field empty and the drop-down open as with a name typed.
    testsupport::StoredFile withAreas = AreasFile({QStringLiteral("Kitchen"), QStringLiteral("Office")});
    OpenAddTab(withAreas.file);
    EXPECT_TRUE(S().edtAddAdrea->GetText().isEmpty());
    EXPECT_FALSE(S().lblNoArea->Visible());
    Tap(S().edtAddAdrea);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(S().lbAreas->Visible());
    EXPECT_EQ(S().lbAreas->Count(), 2);
    Screenshot(QStringLiteral("AddItemsTab_EmptyFieldDropDown"));
    TapAreaInDropDown(QStringLiteral("Office"));
    EXPECT_FALSE(S().lblNoArea->Visible());
    TypeArea(QString());
    EXPECT_FALSE(S().lblNoArea->Visible());
    Leave();
}

TEST_F(ItemListLayout, TheFilterBarRunsUnbrokenBehindTheChecklistButton) {
    testsupport::StoredFile file = AreasFile({QStringLiteral("Kitchen")});
    Open(file.file);
    ASSERT_TRUE(S().btnAllItemsChecklist->Visible());
    const QImage window = Screenshot(QStringLiteral("itemlist_filter_bar"));

    // The lines above and below the bar, under the button and under the filter field,
    // and the bar's white between them.
    const ui::RectF bar = S().Layout5->AbsoluteRect();
    const ui::RectF button = S().btnAllItemsChecklist->AbsoluteRect();
    const float besideButton = button.right + 2;
    const float underSearch = S().SearchHeader1->edtSearch->AbsoluteRect().left - 10;
    for (const float x : {button.left + 2, besideButton, underSearch}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(PixelAt(window, x, bar.top), TListViewDisplay::kSearchBarLineColor);
        EXPECT_EQ(PixelAt(window, x, bar.bottom - 1), TListViewDisplay::kSearchBarLineColor);
    }
    EXPECT_EQ(PixelAt(window, button.left - 4, (bar.top + bar.bottom) / 2), 0xFFFFFFFFu);
    Leave();
}

TEST_F(ItemListLayout, TheRowMenuHidesTheRoundButtonBehindItWithoutASliver) {
    testsupport::StoredFile file = AreasFile({QStringLiteral("Kitchen")}, 1);
    Open(file.file);
    ASSERT_TRUE(clickRowButton(S().lvAllItems, 0, QStringLiteral("ButtonMiddleRight")));  // "More..."
    ASSERT_TRUE(SettleList(S().lvAllItems));
    ASSERT_TRUE(S().rectMoreMenu->Visible());
    const QImage window = Screenshot(QStringLiteral("itemlist_row_menu"));

    // The strips of the menu lie over the round add button. Along every row where one
    // strip meets the next, the pixels over the button are those far from it: nothing of
    // the button shows between the strips.
    const ui::RectF button = S().btnAllItemsAdd->AbsoluteRect();
    const ui::RectF menu = S().layMoreMenuItems->AbsoluteRect();
    ASSERT_LT(menu.top, (button.top + button.bottom) / 2);
    const float overButton = (button.left + button.right) / 2;
    int seams = 0;
    for (ui::Control* strip : S().layMoreMenuItems->Controls()) {
        const ui::RectF r = strip->AbsoluteRect();
        if (strip->Name() == QStringLiteral("rectMoreMenuGround") || r.top <= menu.top) continue;
        if (r.top < button.top || r.top > button.bottom) continue;
        ++seams;
        for (const float y : {r.top - 1, r.top, r.top + 1}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(PixelAt(window, overButton, y), PixelAt(window, 100, y));
        }
    }
    EXPECT_GT(seams, 0);
    Leave();
}

}  // namespace
