/*
 * Drives the add-items tab through the same fields, lists and buttons a user touches, then reads
 * back the rows and the file's items. A test first opens the tab on a file, then types an area and
 * a search, taps a row's button and answers the count dialog. The helpers settle the screen after
 * acting, so the lists can be read straight away.
 */
#include "tests/screens/items/support/AddItemsFixture.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TabControl.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace itemlisttest {

void AddItemsFixture::SetUp() {
    ItemListFixture::SetUp();
    StartSignedIn();
    app->SetItemHooks(&hooks);
    ASSERT_TRUE(LoadCatalogue(*app));
}

// The hooks belong to this class and are destroyed before the base's members, so an application
// that outlives the base tear-down must stop pointing at them.
void AddItemsFixture::TearDown() {
    ItemListFixture::TearDown();
    if (app) app->SetItemHooks(nullptr);
}

void AddItemsFixture::OpenAddTab(TIBF_File* file) {
    Open(file);
    Tap(Screen().btnAllItemsAdd);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Screen().tcMode->ActiveTab(), Screen().taAddItems);
}

void AddItemsFixture::TypeArea(const QString& text) {
    TypeInto(Screen().edtAddAdrea, text);
    EXPECT_TRUE(Settle());
}

void AddItemsFixture::Search(const QString& text) {
    TypeInto(Screen().edtAddSearchCatalog, text);
    EXPECT_TRUE(Settle());
}

void AddItemsFixture::TapAreaInDropDown(const QString& name) {
    ui::ListBox& list = *Screen().lbAreas;
    const int index = list.IndexOfText(name);
    // A missing name ends only this helper; the calling test runs on with the failure recorded.
    ASSERT_GE(index, 0) << name.toStdString();
    Tap(list.ItemByIndex(index));
    EXPECT_TRUE(Settle());
}

std::vector<screentest::RowProbe> AddItemsFixture::AreaRows() const {
    return screentest::ProbeRows(*Screen().lvAddItemsInArea);
}

std::vector<screentest::RowProbe> AddItemsFixture::SearchRows() const {
    return screentest::ProbeRows(*Screen().lvAddItemsSearch);
}

QStringList AddItemsFixture::AreaRowTexts() const {
    QStringList texts;
    for (const screentest::RowProbe& row : AreaRows()) texts << row.Text;
    return texts;
}

QStringList AddItemsFixture::SearchRowTexts() const {
    QStringList texts;
    for (const screentest::RowProbe& row : SearchRows()) texts << row.Text;
    return texts;
}

// Matches the row's whole text, not a part of it.
int AddItemsFixture::SearchRow(const QString& text) const { return int(SearchRowTexts().indexOf(text)); }

int AddItemsFixture::LastSearchRow(const QString& text) const { return int(SearchRowTexts().lastIndexOf(text)); }

::testing::AssertionResult AddItemsFixture::TapSearchButton(int row, const QString& button) {
    ::testing::AssertionResult tapped = clickRowButton(Screen().lvAddItemsSearch, row, button);
    // The list is settled even when the tap failed, and the tap's result is handed back
    // afterwards.
    SettleList(Screen().lvAddItemsSearch);
    return tapped;
}

void AddItemsFixture::CountAndDone(const QString& count) {
    TfrmItemCount* dialog = Controller().itemCountDialog.get();
    // The dialog exists only after a row's button was tapped, so TapSearchButton has to come
    // first.
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->edtCount, count);
    Tap(dialog->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());  // the answers of the messages shown
}

// Keeps the area's own item order. A null area gives an empty list, and an item without a count
// reads as "x0".
QStringList AddItemsFixture::ItemsIn(const TIBF_Area* area) const {
    QStringList items;
    if (!area) return items;
    for (const TIBF_AreaItem* item : *area->AreaItems())
        items << QStringLiteral("%1 x%2").arg(item->Name()).arg(item->ItemCount().ValueOrDefault(0));
    return items;
}

}  // namespace itemlisttest
