// The areas of an existing item, opened from the "Used" button of a file row of the
// add-items search: one row per area found, alternating colours among the rows
// shown, the counts, and "-> Area", the only way back with an area, which opens the
// tab on it.

#include "app/ApplicationObject.h"
#include "controls/listview/ListView.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Shapes.h"
#include "screens/items/AreasOfItemPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

using screentest::RowProbe;
namespace il = itemlisttest;

namespace {

// Both tests start from one stored file in which the same lamp lies in three areas, and differ in
// who creates the popup. The first goes through the add-items search, so the controller owns the
// popup and acts on its result. The second builds the popup itself, fills its dto by hand and
// records what each closing hands back. The rows are read through probes of the list view, and
// taps go through the fixture.
class AreasOfItemPopup : public il::AddItemsFixture {
protected:
    // Kitchen (T8 lamp x4), Office with an area count of 3 (T8 lamp with a count of
    // 0), Garage with no area count (the same lamp x2).
    testsupport::StoredFile LampFile() {
        testsupport::StoredFile file = files->File(QStringLiteral("Lamps"))
                                           .Kind(0)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Area(QStringLiteral("Office"), 1, 3)
                                           .Area(QStringLiteral("Garage"), 1)
                                           .Save();
        // All three items share name and hash, so the search treats them as one item used in three
        // areas. Only the counts differ.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
        il::SetItem(file.items[1], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 0);
        il::SetItem(file.items[2], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        // Kitchen has an area count of 1 and Garage none at all, yet both are expected to read
        // "1x".
        file.areas[2]->SetAreaCount(rtl::Nullable<int32_t>());
        // The counts were changed on the objects after Save(), so they are stored again before a
        // test opens the search.
        il::Store(*app);
        return file;
    }

    // Gives null when the controller holds no sub-controller or one of another type. The pointer
    // is only borrowed: it must not be used once the controller lets the popup go.
    TSubControllerAllItemsExistingAreas* Popup() const {
        return dynamic_cast<TSubControllerAllItemsExistingAreas*>(Controller().tempSubControllerUsesARC.get());
    }
};

TEST_F(AreasOfItemPopup, TheUsedButtonListsTheAreasAndGoesToOne) {
    testsupport::StoredFile file = LampFile();
    OpenAddTab(file.file);
    // The tab starts on Kitchen, so finding Office in the field at the end shows that the popup
    // changed it.
    TypeArea(QStringLiteral("Kitchen"));
    const int row = SearchRow(QStringLiteral("T8 lamp"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(TapSearchButton(row, QStringLiteral("ButtonMiddleLeft")));
    TSubControllerAllItemsExistingAreas* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Areas for\r\nT8 lamp"));
    EXPECT_EQ(popup->dto.itemHash, QStringLiteral("H-T8"));
    const std::vector<RowProbe> rows = screentest::ProbeRows(*popup->Frame()->lvAreas);
    // Has to stop the test on a mismatch, because the loop uses the row index for expected and
    // file.areas too.
    ASSERT_EQ(rows.size(), 3u);
    struct Case {
        const char* area;
        const char* multiplicity;
        const char* used;
        ui::TAlphaColor color;
    };
    // Office shows "3x" from its area count, and "1" although its item count is 0: a zero count is
    // displayed as one use.
    const Case expected[] = {{"Kitchen", "1x", "4", 0xFFFFFFFF},
                             {"Office", "3x", "1", 0xFFEEEEEE},
                             {"Garage", "1x", "2", 0xFFFFFFFF}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].area);
        EXPECT_EQ(rows[i].Text, QString::fromLatin1(expected[i].area));
        EXPECT_EQ(rows[i].Detail, il::AreaID(file.areas[i]));
        EXPECT_EQ(rows[i].BackgroundColor(), expected[i].color);
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonLeft")).Text, QString::fromLatin1(expected[i].multiplicity));
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonMiddleLeft")).Text, QStringLiteral("Used"));
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonMiddleLeft")).ForegroundGlyph,
                  QString::fromLatin1(expected[i].used));
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonMiddleRight")).Text, QStringLiteral("-> Area"));
        EXPECT_FALSE(rows[i].Button(QStringLiteral("ButtonRight")).Visible);
    }
    Screenshot(QStringLiteral("AreasOfItemPopup"));

    // Taps on the other buttons do nothing; "-> Area" opens the tab on the office.
    ASSERT_TRUE(clickRowButton(popup->Frame()->lvAreas, 1, QStringLiteral("ButtonMiddleLeft")));
    EXPECT_TRUE(Settle());
    // The same pointer means the popup was neither closed nor replaced by the tap.
    EXPECT_EQ(Popup(), popup);
    ASSERT_TRUE(clickRowButton(popup->Frame()->lvAreas, 1, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    EXPECT_EQ(Screen().edtAddAdrea->GetText(), QStringLiteral("Office"));
    EXPECT_EQ(Controller().addItemModeData.currentArea, file.areas[1]);
    Leave();
}

TEST_F(AreasOfItemPopup, MissingAreasGiveNoRowAndOnlyTheGoToButtonReturnsAnArea) {
    testsupport::StoredFile file = LampFile();
    OpenAddTab(file.file);
    QStringList closedWith;
    const auto present = [&] {
        auto popup = std::make_unique<TSubControllerAllItemsExistingAreas>(*app);
        popup->dto.title = QStringLiteral("T8 lamp");
        // The second ID belongs to no area of the file. It sits in the middle so that the rows
        // after it move up by one against this list.
        popup->dto.areaIDs = {il::AreaID(file.areas[0]), QStringLiteral("{00000000-0000-0000-0000-00000000BEEF}"),
                              il::AreaID(file.areas[1]), il::AreaID(file.areas[2])};
        // Matched to areaIDs by position, so the missing area needs an entry as well.
        popup->dto.areaCounts = {4, 1, 0, 2};
        // Each closing adds one entry, so comparing the whole list also catches a popup that
        // reports twice. The handler keeps a reference to closedWith, which is declared before
        // popup and therefore outlives it.
        popup->SetOnClose([&](rtl::TObject* sender) {
            closedWith << static_cast<TSubControllerAllItemsExistingAreas*>(sender)->dto.returnAreaID;
        });
        popup->Present(&Screen());
        return popup;
    };
    std::unique_ptr<TSubControllerAllItemsExistingAreas> popup = present();
    const std::vector<RowProbe> rows = screentest::ProbeRows(*popup->Frame()->lvAreas);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Text, QStringLiteral("Office"));
    EXPECT_EQ(rows[1].Button(QStringLiteral("ButtonMiddleLeft")).ForegroundGlyph, QStringLiteral("1"));
    // Office is third in areaIDs but second on screen. Colouring by list position would make it
    // white and Garage grey.
    EXPECT_EQ(rows[1].BackgroundColor(), 0xFFEEEEEEu);
    EXPECT_EQ(rows[2].BackgroundColor(), 0xFFFFFFFFu);

    Tap(popup->Frame()->btnDone);
    // Closing without a choice leaves returnAreaID empty.
    EXPECT_EQ(closedWith, QStringList{QString()});
    // Destroys the closed popup before the next one is presented; assigning alone would keep the
    // old one alive until present() had returned.
    popup.reset();
    popup = present();
    TapAt(QPointF(10, 500));  // the overlay, beside the frame
    EXPECT_EQ(closedWith, (QStringList{QString(), QString()}));
    popup.reset();
    popup = present();
    // Row 2 is Garage, at index 3 of areaIDs. Using the row number as an index there would return
    // Office instead.
    ASSERT_TRUE(clickRowButton(popup->Frame()->lvAreas, 2, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(SettleList(popup->Frame()->lvAreas));
    EXPECT_EQ(closedWith, (QStringList{QString(), QString(), il::AreaID(file.areas[2])}));
    popup.reset();
    Leave();
}

}  // namespace
