#pragma once
// The item list's add-items tab on the shared screen fixture: signed in, the small
// catalogue loaded, the item hooks a recording fake. Helpers open the tab as a user
// does (the round add button), type into the area and search fields, read the rows
// of the area list and of the search list, and pick a search row through the count
// dialog.

#include "tests/screens/items/support/ItemListFixture.h"
#include "tests/support/FakeItemHooks.h"

namespace itemlisttest {

class AddItemsFixture : public ItemListFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the item list on the file and taps the round add button.
    void OpenAddTab(TIBF_File* file);
    // Types into the area field (the drop-down shows) or the search field.
    void TypeArea(const QString& text);
    void Search(const QString& text);
    // Taps an entry of the area drop-down.
    void TapAreaInDropDown(const QString& name);
    std::vector<screentest::RowProbe> AreaRows() const;
    std::vector<screentest::RowProbe> SearchRows() const;
    QStringList AreaRowTexts() const;
    QStringList SearchRowTexts() const;
    // The index of the first search row with that text (-1 when none).
    int SearchRow(const QString& text) const;
    // The last one: the catalogue's row when the file has an item of that name too.
    int LastSearchRow(const QString& text) const;
    // Taps "This Area" (or another button) of a search row; the count dialog opens.
    ::testing::AssertionResult TapSearchButton(int row, const QString& button = QStringLiteral("ButtonMiddleRight"));
    // Sets the count in the open count dialog as a user types it, and taps Done; the
    // deferred close runs.
    void CountAndDone(const QString& count);
    // The file's items in the area of that name, as "name xcount".
    QStringList ItemsIn(const TIBF_Area* area) const;

    FakeItemHooks hooks;
};

}  // namespace itemlisttest
