// The rows of a list view: adding, inserting, deleting and clearing with positions
// renumbered lazily; rows kept as spares and reused in a new order; the selection kept on its row or cleared; filtering with empty
// sections pruned; the checked-row helpers; keyed data, bitmaps among it, and data
// stored before the objects exist.

#include "controls/listview/ListViewItems.h"

#include "controls/listview/ListItemControls.h"
#include "platform/rtl/Exception.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;

namespace {

// Fixture with one desktop-default list of 300 by 400 points. Items() reaches the list's own rows,
// so a change made through the rows can be checked on the list as well. The counter goes up with
// OnChange and starts at 0 in each test, because gtest builds a new fixture object per test.
class Rows : public lvtest::ListViewTest {
protected:
    Rows() {
        list.SetSize(300, 400);
        list.ItemAppearance().SetItemAppearance("TestItem");
        list.ItemAppearance().SetHeaderAppearance("Other");
        list.ItemAppearance().SetFooterAppearance("Other");
        list.OnChange = [this](rtl::TObject*) { ++changes; };
    }
    TKOListViewItems& Items() { return list.Items(); }
    // The shown rows' texts.
    QStringList Shown() {
        // Walking Items() gives the rows left by the filter; AllItems() would also give the hidden
        // ones.
        QStringList texts;
        for (TKOListViewItem* row : Items()) texts << row->Text();
        return texts;
    }
    // Rows of the given texts; "#..." is a header, "=..." a footer.
    void Fill(const QStringList& texts) {
        // Rows are appended to what is already there. The '#' or '=' stays part of the text, so
        // the expected lists below name headers and footers with their prefix.
        for (const QString& t : texts) {
            TKOListViewItem* row = Items().Add();
            row->SetText(t);
            if (t.startsWith('#')) row->SetPurpose(TKOListItemPurpose::Header);
            if (t.startsWith('=')) row->SetPurpose(TKOListItemPurpose::Footer);
        }
    }
    static TKOListViewItems::TPredicate Containing(const QString& part) {
        // The part is captured by copy because the returned predicate outlives the argument, which
        // is a temporary when a literal is passed.
        return [part](const QString& s) { return s.contains(part, Qt::CaseInsensitive); };
    }

    TKOListView list;
    int changes = 0;
};

TEST_F(Rows, AddInsertAndDeleteRenumberLazily) {
    TKOListViewItem* a = Items().Add();
    EXPECT_EQ(a->Index(), 0);
    // Inserting in front makes the position 0 just read from the first row out of date. The order
    // becomes b, a, and reading a's index again must give 1.
    TKOListViewItem* b = Items().Insert(0);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(a->Index(), 1) << "renumbered when next read";
    // The row goes in at position 1, giving b, c, a; after Delete(0) the order is c, a.
    TKOListViewItem* c = Items().AddItem(1);
    EXPECT_EQ(Items().IndexOf(c), 1);
    EXPECT_EQ(Items().Count(), 3);
    EXPECT_EQ(list.ItemCount(), 3);
    Items().Delete(0);
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(a->Index(), 1);
    try {
        // Two rows are left, so 2 is the first index past the end. The exception's message carries
        // the index asked for.
        Items().GetItem(2);
        FAIL();
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(Items().Delete(5), rtl::Exception);
    EXPECT_EQ(Items().Count(), 2) << "nothing removed";
}

TEST_F(Rows, TheSelectionStaysOnItsRowWhenRowsComeAndGo) {
    Fill({"a", "b", "c", "d"});
    list.SetItemIndex(2);
    // "c" moves from 2 to 3 with the insertion and back to 2 with the deletion. The final count of
    // 0 also shows that SetItemIndex raises no OnChange by itself.
    Items().Insert(0);
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(list.Selected()->Text(), "c");
    Items().Delete(0);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.Selected()->Text(), "c");
    EXPECT_EQ(changes, 0) << "no event while the same row stays selected";
}

TEST_F(Rows, DeletingTheSelectedRowClearsTheSelectionAndSaysSo) {
    Fill({"a", "b", "c", "d"});
    list.SetItemIndex(1);
    // The index becomes -1 although "c" moves up into position 1: the selection belongs to the
    // row, not to its number. The single OnChange comes from the deletion, as setting the index is
    // silent.
    Items().Delete(1);
    EXPECT_EQ(list.ItemIndex(), -1) << "never a freed row";
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(changes, 1);

    // The rows are now a, c, d. An index left at 2 after the next deletion would point past the
    // two remaining rows.
    list.SetItemIndex(2);  // the last row
    Items().Delete(2);
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(Rows, ClearKeepsTheIndexClearItemsResetsItWithoutAnEvent) {
    Fill({"a", "b"});
    list.SetItemIndex(1);
    // Index 1 survives with no row behind it, so Selected() has to cope with an index beyond the
    // count and gives null.
    Items().Clear();
    EXPECT_EQ(Items().Count(), 0);
    EXPECT_EQ(list.ItemIndex(), 1) << "Items.Clear leaves the index";
    EXPECT_EQ(list.Selected(), nullptr);
    Fill({"a", "b"});
    list.SetItemIndex(0);
    list.ClearItems();
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(changes, 0);
}

// Rows moved to the spares leave the list (filtered or not) and come back, with what
// they hold, in the order they are reused; those not reused are freed; spares stay
// through a Clear.
TEST_F(Rows, SpareRowsComeBackAsTheyWereInTheOrderReused) {
    Fill({"a", "b", "c"});
    // The data is put on "b" to show later that a reused row is the same object with its contents,
    // not a new row with the same text.
    Items()[1]->SetData(QStringLiteral("K"), meta::TValue(QStringLiteral("kept")));
    Items().SetFilter(Containing("b"));
    // The pointers are copied out first, since moving the rows to the spares empties AllItems().
    // Spare slot i then holds rows[i].
    std::vector<TKOListViewItem*> rows(Items().AllItems().begin(), Items().AllItems().end());
    Items().MoveRowsToSpares();
    EXPECT_EQ(Items().Count(), 0);
    EXPECT_TRUE(Items().AllItems().empty());
    ASSERT_EQ(Items().Spares().size(), 3u);
    // The filter is removed so that the rows reused and added below are shown.
    Items().SetFilter(nullptr);
    Items().Clear();
    EXPECT_EQ(Items().Spares().size(), 3u);

    // Reuse takes a slot number and appends that row at the end. Slots 2 and 1 with a new row
    // between them give c, new, b.
    EXPECT_EQ(Items().Reuse(2), rows[2]);
    Items().Add()->SetText("new");
    EXPECT_EQ(Items().Reuse(1), rows[1]);
    EXPECT_EQ(Shown(), (QStringList{"c", "new", "b"}));
    EXPECT_EQ(rows[1]->Index(), 2);
    EXPECT_EQ(rows[1]->GetData(QStringLiteral("K")).AsString(), QStringLiteral("kept"));
    // A used slot becomes null and is not removed, so the numbers of the other slots stay valid.
    // Reusing an empty slot fails like a slot out of range.
    EXPECT_EQ(Items().Spares()[1], nullptr);
    EXPECT_THROW(Items().Reuse(1), rtl::EArgumentException);
    EXPECT_THROW(Items().Reuse(7), rtl::EArgumentException);
    // This frees "a", the one row not reused, so rows[0] must not be used from here on.
    Items().ReleaseSpares();
    EXPECT_TRUE(Items().Spares().empty());
    EXPECT_EQ(Shown(), (QStringList{"c", "new", "b"}));
}

TEST_F(Rows, FilterPrunesEmptySectionsAndKeepsOrClearsTheSelection) {
    // The full positions run from 0, "loose apple", to 9, "almond". The first row is in no
    // section, and the last section has no footer.
    Fill({"loose apple", "#Fruit", "apple", "pear", "=end fruit", "#Veg", "leek", "=end veg", "#Nuts", "almond"});
    // Headers and footers stay for the sake of their rows, not their own text: "apple" keeps
    // "#Fruit" and "=end fruit". With "e" the last section goes, as "almond" has no such letter.
    struct Case {
        const char* part;
        QStringList shown;
    } cases[] = {
        {"apple", {"loose apple", "#Fruit", "apple", "=end fruit"}},
        {"leek", {"#Veg", "leek", "=end veg"}},
        {"al", {"#Nuts", "almond"}},
        {"zzz", {}},
        {"e", {"loose apple", "#Fruit", "apple", "pear", "=end fruit", "#Veg", "leek", "=end veg"}},
    };
    for (const Case& c : cases) {
        // The filters follow one another without a reset, and each looks at the full set of rows:
        // "e" brings back eight rows after "zzz" has hidden them all.
        Items().SetFilter(Containing(c.part));
        EXPECT_EQ(Shown(), c.shown) << c.part;
        EXPECT_TRUE(Items().Filtered());
    }
    TKOListViewItem* almond = Items().AllItems()[9];
    EXPECT_EQ(almond->Text(), "almond");
    Items().SetFilter(Containing("leek"));
    EXPECT_EQ(almond->Index(), -1) << "a row filtered out has no position";
    EXPECT_EQ(Items().IndexOf(almond), -1);
    Items().SetFilter(nullptr);
    EXPECT_EQ(almond->Index(), 9);
    EXPECT_EQ(Items().Count(), 10);
    EXPECT_FALSE(Items().Filtered());
    // Filtered() tells whether rows are hidden, not whether a predicate is set.
    Items().SetFilter([](const QString&) { return true; });
    EXPECT_FALSE(Items().Filtered()) << "a filter that keeps every row";

    // The selection follows its row or goes, with OnChange.
    Items().SetFilter(nullptr);
    // Position 6 counts all ten rows. With "leek" as the filter its header is 0 and the row itself
    // 1, so the index changes without OnChange; hiding the row clears it with one event.
    list.SetItemIndex(6);  // "leek"
    Items().SetFilter(Containing("leek"));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Selected()->Text(), "leek");
    EXPECT_EQ(changes, 0);
    Items().SetFilter(Containing("apple"));
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(changes, 1);
}

TEST_F(Rows, FilterLooksAtTheDetailToo) {
    Fill({"one", "two"});
    Items()[1]->SetDetail("special");
    // Neither text contains "spec", so the match can come from the detail alone.
    Items().SetFilter(Containing("SPEC"));
    EXPECT_EQ(Shown(), QStringList{"two"});
}

TEST_F(Rows, RowsAddedWhileFilteredShowWhenTheFilterIsSetAgain) {
    Fill({"apple", "pear"});
    Items().SetFilter(Containing("p"));
    // The filter is applied when it is set, not when a row is added or its text changes. The new
    // row waits in the full set with position -1, even though "plum" matches.
    TKOListViewItem* added = Items().Add();
    added->SetText("plum");
    EXPECT_EQ(Items().Count(), 2);
    EXPECT_EQ(added->Index(), -1) << "not shown";
    Items().SetFilter(Containing("p"));
    EXPECT_EQ(Shown(), (QStringList{"apple", "pear", "plum"}));
}

TEST_F(Rows, CheckedRowHelpers) {
    Fill({"0", "1", "2", "3", "4"});
    EXPECT_FALSE(Items().AnyChecked(true));
    Items()[1]->SetChecked(true);
    Items()[3]->SetChecked(true);
    using Order = TKOListViewItems::TOrder;
    // Without an order the indexes come last to first, so a caller can delete by them in turn
    // without shifting those still to come.
    EXPECT_EQ(Items().CheckedIndexes(true), (std::vector<int>{3, 1}));
    EXPECT_EQ(Items().CheckedIndexes(Order::FirstToLast, true), (std::vector<int>{1, 3}));
    EXPECT_EQ(Items().CheckedIndexes(false), (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(Items().FirstChecked(true), 1);
    EXPECT_EQ(Items().FirstChecked(false), 0);
    EXPECT_EQ(Items().CheckedCount(false), 3);
    EXPECT_TRUE(Items().AnyChecked(true));

    std::vector<int> offered;
    // The callback is asked about rows whose state would change: 0, 2 and 4. Refusing 2 leaves 0,
    // 1, 3 and 4 checked.
    Items().CheckAll([&offered](int i) { offered.push_back(i); return i != 2; }, true);
    EXPECT_EQ(offered, (std::vector<int>{0, 2, 4})) << "checked rows are not offered";
    EXPECT_EQ(Items().CheckedIndexes(Order::FirstToLast, true), (std::vector<int>{0, 1, 3, 4}));
    Items().CheckAll(false);
    EXPECT_EQ(Items().CheckedCount(true), 0);

    list.ClearItems();
    EXPECT_FALSE(Items().AnyChecked(true));
    EXPECT_EQ(Items().FirstChecked(true), -1);
}

TEST_F(Rows, CheckingReportsEachChangeOnce) {
    Fill({"a", "b"});
    QStringList changed;
    list.OnItemChange = [&changed](rtl::TObject*, TKOListViewItem* row) { changed << row->Text(); };
    Items()[0]->SetChecked(true);
    // Setting the same state again reports nothing, and CheckAll then reports just the row still
    // unchecked, which gives one entry per row.
    Items()[0]->SetChecked(true);
    Items().CheckAll(true);
    EXPECT_EQ(changed, (QStringList{"a", "b"}));
    EXPECT_TRUE(Items()[1]->Objects().GlyphButton()->Checked()) << "the glyph button holds the state";
}

TEST_F(Rows, KeyedDataReachesTheObjectOfItsNameAndTheLastValueWins) {
    TKOListViewItem* row = Items().Add();
    EXPECT_FALSE(row->GetHasData("D"));
    // An unknown key gives an empty value and does not throw.
    EXPECT_TRUE(row->GetData("nothing").IsEmpty());
    row->SetData("D", meta::TValue(QStringLiteral("first")));
    row->SetData("D", meta::TValue(QStringLiteral("second")));
    EXPECT_EQ(row->GetData("D").AsString(), "second");
    EXPECT_EQ(row->Objects().DetailObject()->Text(), "second");
    row->SetData("G", meta::TValue(true));
    EXPECT_TRUE(row->Objects().GlyphButton()->Checked());
}

TEST_F(Rows, ABitmapIsCopiedIntoTheImageObjectAndNotKeptAsAValue) {
    TKOListViewItem* row = Items().Add();
    TBitmap bitmap(8, 4);
    // The bitmap lives on the stack and is passed as a plain pointer, so the row must copy the
    // pixels and take no ownership.
    row->SetData("I", meta::TValue(static_cast<rtl::TObject*>(&bitmap)));
    const ui::Bitmap* shown = row->Objects().ImageObject()->Bitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, &bitmap) << "a copy";
    EXPECT_EQ(shown->Width(), 8);
    bitmap = TBitmap(2, 2);
    EXPECT_EQ(row->Objects().ImageObject()->Bitmap()->Width(), 8) << "the caller's later changes do not show";
    EXPECT_FALSE(row->GetHasData("I"));
}

TEST_F(Rows, OwnedDataLivesAsLongAsItsKey) {
    TKOListViewItem* row = Items().Add();
    struct TProbe : rtl::TObject {
        explicit TProbe(int& freed) : m_freed(freed) {}
        ~TProbe() override { ++m_freed; }
        int& m_freed;
    };
    int freed = 0;
    // The unique_ptr hands the probe to the row. Its destructor counts in a local variable, so
    // deleting the row at the end also makes sure that the probe is gone before that variable is.
    row->SetData("Probe", std::make_unique<TProbe>(freed));
    EXPECT_TRUE(row->GetHasData("Probe"));
    row->SetData("Probe", std::make_unique<TProbe>(freed));
    EXPECT_EQ(freed, 1) << "the earlier value goes";
    Items().Delete(0);
    EXPECT_EQ(freed, 2) << "with the row";
}

}  // namespace
