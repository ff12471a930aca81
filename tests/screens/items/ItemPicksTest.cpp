// Picking rows of the add-items tab's search list and landing items in an area,
// driven through the window: the count dialog under the row (or above it), Done with
// the typed count, duplicates counted up or renamed, the names of generic items, the
// area found, recovered or made with its schedule, the file's measures following a
// file item into the area, the bypassed dialog, the guards of a catalogue index that
// no longer fits and the item info request after Done.

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TabControl.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/LogCapture.h"

#include <QFile>

using screentest::RowProbe;
namespace il = itemlisttest;

namespace {

// Most tests build a small file, open the add-items tab and let Pick do what a user does: type an
// area, search, tap the button of a row and confirm a count. They then compare the area's items,
// written as "name xcount" such as "T8 lamp x4", with the messages, hook calls and log lines that
// the landing caused. Files must be changed and stored before the tab is opened, and Leave closes
// the list before the next case opens another. A few tests ask the controller directly or read the
// database through a second object manager.
const QString kPickSpecificMessage =
    QStringLiteral("The same specific item already exists in this Area.\r\nThe count was updated.");
// Belongs to generic items: a second one in the same area becomes an item of its own under a new
// name, while a specific one is counted up.
const QString kPickRenamedMessage = QStringLiteral("The same item already exists in this Area.\r\nThe new item was renamed.");

// Adds to the shared fixture a small standard file, a complete pick in one call and an OpenAddTab
// that hides the base's. A test that wants the real item info pop-up calls the base version by its
// full name.
class ItemPicks : public il::AddItemsFixture {
protected:
    TListViewDisplay& S() const { return Screen(); }

    // The item info pop-up that a generic item opens is not these tests' (a test that
    // looks at the request sets a presenter of its own).
    void OpenAddTab(TIBF_File* file) {
        // The presenter is cleared after the opening and again for each file opened. A test with a
        // presenter of its own therefore has to set it after this call.
        il::AddItemsFixture::OpenAddTab(file);
        Controller().itemInfoPresenter = nullptr;
    }

    // A site assessment (or another kind) with a kitchen holding one lamp and an
    // empty office.
    testsupport::StoredFile SmallFile(int kind = 0,
                                      std::function<void(JSONDynamicUIConfiguration&)> ui = nullptr,
                                      std::function<void(TIBF_File*)> edit = nullptr) {
        // The kitchen is areas[0] and the office areas[1]; the lamp is items[0], with count 4 and
        // hash H-T8. The ui function changes the configuration before the builder saves; the edit
        // function gets the finished file and runs before the second store, so its changes are
        // stored as well.
        testsupport::FileBuilder b = files->File(QStringLiteral("Acme")).Kind(kind).Stage(1);
        b.Area(QStringLiteral("Kitchen"), 1).Area(QStringLiteral("Office"), 0);
        if (ui) b.DynamicUI(ui);
        testsupport::StoredFile file = b.Save();
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4, QStringLiteral("hisInstalled"));
        if (edit) edit(file.file);
        il::Store(*app);
        return file;
    }

    // Types the area, searches and picks the last search row of that caption (the
    // catalogue's when the file has one too) with a count.
    void Pick(const QString& area, const QString& search, const QString& caption, const QString& count) {
        // The area is typed only when the field holds another text, so a second pick in the same
        // area leaves it alone.
        if (S().edtAddAdrea->GetText() != area) TypeArea(area);
        Search(search);
        // The same caption can stand in the list twice, once from the file and once from the
        // catalogue; the last one is taken.
        const int row = LastSearchRow(caption);
        // Leaves Pick but not the calling test, which then fails at its own checks too. The
        // message lists the rows that were there.
        ASSERT_GE(row, 0) << caption.toStdString() << " in " << SearchRowTexts().join(", ").toStdString();
        ASSERT_TRUE(TapSearchButton(row));
        CountAndDone(count);
    }

    TIBF_Area* AreaNamed(const TIBF_File* file, const QString& name) const {
        // Compares the name exactly, case included, and does not skip deleted areas. Gives null
        // when no area has the name.
        for (TIBF_Area* area : *file->Areas())
            if (area->Name() == name) return area;
        return nullptr;
    }

    // The messages shown, in order.
    QStringList Messages() const { return dialogs.Texts(); }
};

// The longest walk: from the list of all items to the add tab, through drop-down, search and count
// dialog, and on to the values of the new item.
TEST_F(ItemPicks, AUserPicksAnAreaSearchesTheCatalogueAndAddsALamp) {
    testsupport::StoredFile file = SmallFile();
    Open(file.file);
    TListViewDisplay& s = S();
    Tap(s.btnAllItemsAdd);
    EXPECT_TRUE(Settle());
    ASSERT_EQ(s.tcMode->ActiveTab(), s.taAddItems);
    // Part of the name in lower case is enough to open the drop-down with the kitchen in it.
    TypeArea(QStringLiteral("kit"));
    ASSERT_TRUE(s.lbAreas->Visible());
    Screenshot(QStringLiteral("ItemPicks_1_AreaDropDown"));
    TapAreaInDropDown(QStringLiteral("Kitchen"));
    EXPECT_EQ(AreaRowTexts(), QStringList{QStringLiteral("T8 lamp")});

    Search(QStringLiteral("lamp"));
    const int row = SearchRow(QStringLiteral("Incandescent bulb 60W")) >= 0
                        ? SearchRow(QStringLiteral("Incandescent bulb 60W"))
                        : SearchRow(QStringLiteral("T8 fluorescent tube 4ft"));
    const int tube = SearchRow(QStringLiteral("T8 fluorescent tube 4ft"));
    ASSERT_GE(tube, 0) << SearchRowTexts().join(", ").toStdString();
    (void)row;
    ASSERT_TRUE(TapSearchButton(tube));
    TfrmItemCount* dialog = Controller().itemCountDialog.get();
    ASSERT_NE(dialog, nullptr);
    // The dialog is a child of the search list, not of the form, so its position is counted within
    // the list.
    EXPECT_EQ(dialog->Parent(), s.lvAddItemsSearch);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->edtCount->GetText(), QStringLiteral("1"));
    EXPECT_FALSE(dialog->btnEdit->Visible());
    // The back button is hidden while the dialog is open and must be back once Done has closed it.
    EXPECT_FALSE(s.btnAddItemsBack->Visible());
    Screenshot(QStringLiteral("ItemPicks_2_CountDialog"));
    Tap(dialog->KelvaneButton2);  // "+1"
    EXPECT_EQ(dialog->edtCount->GetText(), QStringLiteral("2"));
    Tap(dialog->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().itemCountDialog, nullptr);
    EXPECT_TRUE(s.btnAddItemsBack->Visible());

    EXPECT_EQ(AreaRowTexts(), (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("T8 fluorescent tube 4ft")}));
    // Both lists follow the same order, but the rows on the screen have no counts. The tube has 2:
    // the dialog starts at 1 and "+1" was tapped once.
    EXPECT_EQ(ItemsIn(file.areas[0]),
              (QStringList{QStringLiteral("T8 lamp x4"), QStringLiteral("T8 fluorescent tube 4ft x2")}));
    EXPECT_EQ(hooks.CallNames(), QStringList{QStringLiteral("HandleOnItemAdd")});
    Screenshot(QStringLiteral("ItemPicks_3_AfterTheAdd"));
    Leave();

    // In the store.
    app->ObjectManager()->Flush();
    const TIBF_AreaItem* added = nullptr;
    for (const TIBF_AreaItem* item : *file.areas[0]->AreaItems())
        if (item->Name() == QStringLiteral("T8 fluorescent tube 4ft")) added = item;
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->ID.IsEmpty());
    // The default of -1 tells an unset value from a stored zero: an unset schedule or cost would
    // fail here.
    EXPECT_EQ(added->Operating_Schedule().ValueOrDefault(-1), 0.0);
    EXPECT_EQ(added->MaterialCost().ValueOrDefault(-1), 0.0);
    EXPECT_TRUE(IsAreaItemInStage(added, file.file->FileType(), 1));
}

// Opens the dialog at two rows in turn, without closing the first, to check both positions and
// that one dialog remains.
TEST_F(ItemPicks, TheCountDialogOpensUnderTheRowOrAboveItAndReplacesTheOpenOne) {
    testsupport::StoredFile file = SmallFile();
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    listview::TKOListView& list = *S().lvAddItemsSearch;

    ASSERT_TRUE(TapSearchButton(0));
    TfrmItemCount* first = Controller().itemCountDialog.get();
    ASSERT_NE(first, nullptr);
    // Marked, to tell it from a dialog made later at the address it leaves free.
    constexpr int kFirstDialog = -1;
    first->SetTag(kFirstDialog);
    const ui::RectF rect0 = list.GetItemRect(0);
    // With room below, the top edge of the dialog lies on the bottom edge of the row.
    EXPECT_EQ(first->Position().y, rect0.bottom);
    EXPECT_EQ(first->Width(), std::round(rect0.Width()));

    // The last row shown: no room below, the dialog goes above the row.
    int last = 0;
    // Looks for the last row that is wholly visible but has too little room beneath it. Say the
    // list is 600 high and the dialog 100: a row from 540 to 580 qualifies, since 580 + 100 is
    // more than 600, while one ending at 610 is cut off and does not.
    for (int i = 0; i < list.Items().Count(); ++i)
        if (list.GetItemRect(i).bottom + TfrmItemCount::kHeight > list.Height() && list.GetItemRect(i).top >= 0 &&
            list.GetItemRect(i).bottom <= list.Height())
            last = i;
    // Zero means that no such row was found; row 0 has also been used already for the dialog
    // below.
    ASSERT_GT(last, 0);
    ASSERT_TRUE(TapSearchButton(last));
    TfrmItemCount* second = Controller().itemCountDialog.get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Tag(), kFirstDialog);  // a dialog of its own, not the first one moved
    const ui::RectF rect = list.GetItemRect(last);
    // Placed by its full height above the row, so its bottom edge meets the top of the row.
    EXPECT_EQ(second->Position().y, rect.top - TfrmItemCount::kHeight);
    int dialogsShown = 0;
    // The first dialog was never answered, so this count shows that opening the second took it out
    // of the list.
    for (ui::Control* child : list.Controls())
        if (dynamic_cast<TfrmItemCount*>(child)) ++dialogsShown;
    EXPECT_EQ(dialogsShown, 1);
    CountAndDone(QStringLiteral("0"));  // adds nothing, closes
    Leave();
}

// Uses a catalogue of two entries, one landing as generic and one as specific, and picks each
// twice, with and without the area in the item's name.
TEST_F(ItemPicks, TheSameSpecificItemIsCountedUpAndGenericItemsAreRenamed) {
    il::WriteCatalogue(documents->Path(), {{QStringLiteral("Lamp"), QStringLiteral("Lamp"), false, false, true},
                                           {QStringLiteral("LED tube"), QStringLiteral("Tube")}});
    ASSERT_TRUE(il::LoadCatalogue(*app));
    struct Case {
        const char* name;
        bool suffixDisabled;
        QStringList names;
    };
    const Case cases[] = {
        {"with the area", false, {QStringLiteral("Lamp in Kitchen x1"), QStringLiteral("Lamp in Kitchen - 1 x1")}},
        {"without the area", true, {QStringLiteral("Lamp x1"), QStringLiteral("Lamp - 1 x1")}},
    };
    // The file starts without areas; the first pick makes the kitchen, so all the items in it come
    // from this case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = files->File(QStringLiteral("Names"))
                                           .Kind(0)
                                           .Stage(1)
                                           .DynamicUI([&](JSONDynamicUIConfiguration& ui) {
                                               ui.isAddAreaNameToAreaItemNameDisabled = c.suffixDisabled;
                                           })
                                           .Save();
        OpenAddTab(file.file);
        // Messages are collected over both cases, so each compares only those after this mark.
        const int before = int(Messages().size());
        testsupport::LogCapture log;
        Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Lamp"), QStringLiteral("1"));
        Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Lamp"), QStringLiteral("1"));
        // This class has no mapping: the name does not change the hash, so the
        // renaming ends at its first name, with a log line.
        EXPECT_EQ(log.LinesWith(QStringLiteral("does not change its hash")).size(), 1);
        TIBF_Area* kitchen = AreaNamed(file.file, QStringLiteral("Kitchen"));
        ASSERT_NE(kitchen, nullptr);
        EXPECT_EQ(ItemsIn(kitchen), c.names);
        EXPECT_EQ(Messages().mid(before), QStringList{kPickRenamedMessage});

        // A specific item twice: one item, counted up, the message once.
        Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("LED tube"), QStringLiteral("2"));
        Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("LED tube"), QStringLiteral("3"));
        // One item with 2 + 3 = 5. The first pick found nothing to match and gave no message, so
        // the specific message is there once.
        EXPECT_EQ(ItemsIn(kitchen).filter(QStringLiteral("LED tube")), QStringList{QStringLiteral("LED tube x5")});
        EXPECT_EQ(Messages().mid(before), (QStringList{kPickRenamedMessage, kPickSpecificMessage}));
        Leave();
    }
}

// The configuration switches the area name off, yet the file's own lamp must still get it in
// another area.
TEST_F(ItemPicks, AGenericFileItemAlwaysTakesTheAreaUnlessItIsAlreadyThere) {
    testsupport::StoredFile file = SmallFile(0, [](JSONDynamicUIConfiguration& ui) {
        ui.isAddAreaNameToAreaItemNameDisabled = true;
    });
    // Marks the file's lamp as one to be changed, which makes it land like a generic item. It is
    // stored again because SmallFile has already stored the file.
    file.items[0]->SetMustBeChanged(true);
    il::Store(*app);
    OpenAddTab(file.file);
    Pick(QStringLiteral("Office"), QString(), QStringLiteral("T8 lamp"), QStringLiteral("2"));
    EXPECT_EQ(ItemsIn(file.areas[1]), QStringList{QStringLiteral("T8 lamp in Office x2")});
    EXPECT_TRUE(Messages().isEmpty());
    // Into its own area: already a duplicate, renamed without the area. (This class
    // has no mapping, so its hash does not follow the name: each renaming stops at
    // its first name.)
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("T8 lamp"), QStringLiteral("1"));
    const QStringList kitchen = ItemsIn(file.areas[0]);
    // Two items and a first one still at 4: the pick was not added to the count.
    ASSERT_EQ(kitchen.size(), 2);
    EXPECT_EQ(kitchen[0], QStringLiteral("T8 lamp x4"));
    EXPECT_TRUE(kitchen[1].startsWith(QStringLiteral("T8 lamp - 1"))) << kitchen[1].toStdString();
    EXPECT_FALSE(kitchen[1].contains(QStringLiteral(" in "))) << kitchen[1].toStdString();
    EXPECT_TRUE(Messages().contains(kPickRenamedMessage));
    Leave();
}

// The item's schedule is taken from the area if it has one, then from the file, and is otherwise
// 0. With 4368 on the area and 2000 on the file the item gets 4368; without the area's value it
// gets 2000.
TEST_F(ItemPicks, TheAreaIsFoundRecoveredOrMadeWithItsSchedule) {
    struct Case {
        const char* name;
        const char* typed;
        bool deleted;
        std::optional<double> fileSchedule;
        std::optional<double> areaSchedule;
        double itemSchedule;
        // How many areas the file has after the pick. SmallFile starts with two, so 2 means that
        // an area was found or recovered and 3 that one was made.
        int areas;
    };
    const Case cases[] = {
        {"found ignoring case", "kitchen", false, 2000.0, std::nullopt, 2000, 2},
        {"found with its own schedule", "Kitchen", false, 2000.0, 4368.0, 4368, 2},
        {"recovered", "Kitchen", true, std::nullopt, std::nullopt, 0, 2},
        {"made with the file's schedule", "Garage", false, 2000.0, std::nullopt, 2000, 3},
        {"made without a file schedule", "Garage", false, std::nullopt, std::nullopt, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = SmallFile(0, nullptr, [&](TIBF_File* f) {
            if (c.fileSchedule) f->SetDefault_Operating_Schedule(*c.fileSchedule);
        });
        if (c.areaSchedule) file.areas[0]->SetDefault_Operating_Schedule(*c.areaSchedule);
        if (c.deleted) il::MarkAreaDeleted(file.areas[0]);
        // The area's schedule and deletion mark are set after SmallFile's own store, so they need
        // another one before the tab opens.
        il::Store(*app);
        OpenAddTab(file.file);
        Pick(QString::fromLatin1(c.typed), QString(), QStringLiteral("Manual thermostat"), QStringLiteral("1"));
        EXPECT_EQ(file.file->Areas()->Count(), c.areas);
        // AreaNamed minds the case, so the typed "kitchen" is looked up as "Kitchen", the name the
        // area must have kept.
        TIBF_Area* area = AreaNamed(file.file, QString::fromLatin1(c.typed) == QStringLiteral("kitchen")
                                                   ? QStringLiteral("Kitchen")
                                                   : QString::fromLatin1(c.typed));
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(IsAreaNotDeleted(area));
        EXPECT_TRUE(area->CompareID().HasValue());
        if (c.areas == 3) {
            // A new area takes over the file's schedule, or 0 when the file has none; -1 would
            // mean that it was left unset.
            EXPECT_EQ(area->Default_Operating_Schedule().ValueOrDefault(-1), c.fileSchedule.value_or(0));
        }
        const QStringList items = ItemsIn(area);
        // Looked for among the others, because the kitchen already holds the T8 lamp.
        ASSERT_TRUE(items.contains(QStringLiteral("Manual thermostat x1"))) << items.join(", ").toStdString();
        for (const TIBF_AreaItem* item : *area->AreaItems())
            if (item->Name() == QStringLiteral("Manual thermostat")) {
                EXPECT_EQ(item->Operating_Schedule().ValueOrDefault(-1), c.itemSchedule);
            }
        Leave();
    }
}

TEST_F(ItemPicks, NothingIsAddedForNoCountNoAreaOrAnUnreadableCatalogueItem) {
    testsupport::StoredFile file = SmallFile();
    OpenAddTab(file.file);
    struct Case {
        const char* name;
        const char* area;
        const char* count;
    };
    // In each case the dialog still opens and closes on Done; what is missing is the landing. The
    // area count of 2 also shows that an empty name makes no new area.
    for (const Case& c : {Case{"count 0", "Kitchen", "0"}, Case{"empty count", "Kitchen", ""},
                          Case{"no area", "", "2"}}) {
        SCOPED_TRACE(c.name);
        TypeArea(QString::fromLatin1(c.area));
        const int row = SearchRow(QStringLiteral("Manual thermostat"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(TapSearchButton(row));
        CountAndDone(QString::fromLatin1(c.count));
        EXPECT_EQ(Controller().itemCountDialog, nullptr);
        EXPECT_EQ(ItemsIn(file.areas[0]), QStringList{QStringLiteral("T8 lamp x4")});
        EXPECT_EQ(file.file->Areas()->Count(), 2);
    }
    // The class file has gone: nothing read, nothing added, the lists refreshed.
    QFile::remove(documents->Path() + QStringLiteral("/TAVO/CSV/Thermostat.csv"));
    // The row is still in the list that was loaded before, so the pick gets as far as the dialog's
    // Done; the details have to come from the file just removed.
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Manual thermostat"), QStringLiteral("2"));
    EXPECT_EQ(ItemsIn(file.areas[0]), QStringList{QStringLiteral("T8 lamp x4")});
    EXPECT_EQ(Controller().itemCountDialog, nullptr);
    // Covers all four attempts: none of them may report an added item.
    EXPECT_TRUE(hooks.CallNames().isEmpty());
    Leave();
}

TEST_F(ItemPicks, WhetherAnItemIsPresentDependsOnTheFileKindAndTheStage) {
    struct Case {
        const char* name;
        int kind;
        const char* state;  // at stage 1; empty: no entry
        bool deleted;
        bool present;
    };
    // Each group of kinds accepts states of its own. For kind 5 hisNotInstalled counts as present,
    // while hisAssessed or no entry does not; kind 8 needs no entry at all. Kind 10 with
    // hisInstalled and kind 12 with hisInspected are the refusals closest to an accepted row.
    const Case cases[] = {
        {"site assessment", 0, "hisAssessed", false, true},
        {"site assessment, deleted item", 0, "hisAssessed", true, false},
        {"site assessment without transformations", 8, "", false, true},
        {"proposal", 2, "hisAssessed", false, false},
        {"accepted proposal", 4, "hisAssessed", false, false},
        {"installation, not installed", 5, "hisNotInstalled", false, true},
        {"installation, failed", 9, "hisInstallFailed", false, true},
        {"installation, assessed only", 5, "hisAssessed", false, false},
        {"installation, no entry", 5, "", false, false},
        {"inspection, inspected", 7, "hisInspected", false, true},
        {"inspection, installed", 10, "hisInstalled", false, false},
        {"callback", 11, "hisInstalledCallback", false, true},
        {"monitor inspection", 12, "hisInspected", false, false},
    };
    testsupport::StoredFile file = SmallFile();
    TIBF_AreaItem* item = file.items[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.file->SetFileType(TEnumFileType(c.kind));
        // The state is entered for stage 1, the stage the file was built with. The empty text
        // means no entry, so the history left by the previous case has to be cleared.
        if (*c.state) il::SetItemState(item, QString::fromLatin1(c.state), 1, c.deleted);
        else item->SetHistory(QString());
        // The list is not opened in this test, so the current file is set by hand before the
        // controller is asked.
        app->SetCurrentFile(file.file);
        EXPECT_EQ(Controller().IsItemPresentInStage(item), c.present);
    }
    // A deleted area holds no present item.
    file.file->SetFileType(TEnumFileType::SiteAssessmentData);
    // By the first row of the table this item would be present, so the refusal below comes from
    // the deleted area alone.
    il::SetItemState(item, QStringLiteral("hisAssessed"));
    il::MarkAreaDeleted(file.areas[0]);
    EXPECT_FALSE(Controller().IsItemPresentInStage(item));
    // Takes back what the loop set by hand, as there is no open list to leave.
    app->SetCurrentFile(nullptr);
}

// In a site assessment the second pick of a specific item would make one item of 5. Here the first
// is not seen as present, so two items of 2 and 3 stand side by side without a message.
TEST_F(ItemPicks, AProposalFileNeverCountsAnItemAsPresent) {
    testsupport::StoredFile file = SmallFile(2);
    OpenAddTab(file.file);
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Manual thermostat"), QStringLiteral("2"));
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Manual thermostat"), QStringLiteral("3"));
    EXPECT_EQ(ItemsIn(file.areas[0]).filter(QStringLiteral("thermostat")),
              (QStringList{QStringLiteral("Manual thermostat x2"), QStringLiteral("Manual thermostat x3")}));
    EXPECT_TRUE(Messages().isEmpty());
    Leave();
}

// Picks a lamp from the file into an empty garage and checks the targets of the measures that
// replace this lamp, in memory and in the database.
TEST_F(ItemPicks, TheMeasuresReplacingAFileItemFollowItIntoTheNewArea) {
    struct Case {
        const char* name;
        bool twoGroups;  // the office's lamps have replacements of their own
    };
    for (const Case& c : {Case{"one group", false}, Case{"two groups of the hash", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = files->File(QStringLiteral("Follow"))
                                           .Kind(0)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Area(QStringLiteral("Office"), 1)
                                           .Area(QStringLiteral("Garage"), 0)
                                           .Save();
        // Both lamps have the same hash, so the measures tell them apart by area and count only.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
        il::SetItem(file.items[1], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        const QString kitchen = il::AreaID(file.areas[0]);
        const QString office = il::AreaID(file.areas[1]);
        const QString garage = il::AreaID(file.areas[2]);
        // T-1 replaces the lamps of kitchen and office. With one group T-2 has the same two
        // targets; with two groups it has the kitchen alone, so the lamps of this hash no longer
        // share one set of replacements.
        il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED tube"),
                         {{kitchen, 4}, {office, 2}});
            il::Exchange(*m, QStringLiteral("T-2"), QStringLiteral("H-T8"), QStringLiteral("LED kit"),
                         c.twoGroups ? std::initializer_list<TargetSpec>{{kitchen, 4}}
                                     : std::initializer_list<TargetSpec>{{kitchen, 4}, {office, 2}});
        });
        il::Store(*app);
        OpenAddTab(file.file);
        Pick(QStringLiteral("Garage"), QString(), QStringLiteral("T8 lamp"), QStringLiteral("3"));
        EXPECT_EQ(ItemsIn(file.areas[2]), QStringList{QStringLiteral("T8 lamp x3")});
        // Written into the file with the item's save.
        std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(file.file->FileMeasures());
        ASSERT_NE(measures, nullptr);
        for (const TransformationV1* t : measures->items[0]->transformations) {
            SCOPED_TRACE(t->id.toStdString());
            QStringList targets;
            for (const AreaTarget* target : t->actionV1->targets)
                targets << QStringLiteral("%1 x%2").arg(target->areaCompareID).arg(target->count);
            // With one group both transformations must gain the garage with the picked count of 3.
            // With two groups it is not clear which set the new lamp belongs to, and neither may
            // gain it.
            EXPECT_EQ(targets.contains(QStringLiteral("%1 x3").arg(garage)), !c.twoGroups) << targets.join(", ").toStdString();
        }
        // The one save of the landing stored the item and the measures' new targets.
        orm::TObjectManager again(app->Database()->Connection());
        const TIBF_File* stored = again.Find<TIBF_File>(file.file->ID);
        ASSERT_NE(stored, nullptr);
        const std::unique_ptr<TMeasures> storedMeasures = ReadMeasuresDocument(stored->FileMeasures());
        ASSERT_NE(storedMeasures, nullptr);
        QStringList storedTargets;
        for (const TransformationV1* t : storedMeasures->items[0]->transformations)
            for (const AreaTarget* target : t->actionV1->targets)
                storedTargets << QStringLiteral("%1 %2 x%3").arg(t->id, target->areaCompareID).arg(target->count);
        // The text joins transformation, area and count, so this looks for T-1 with the garage and
        // 3, and for its absence when there are two groups.
        EXPECT_EQ(storedTargets.contains(QStringLiteral("T-1 %1 x3").arg(garage)), !c.twoGroups)
            << storedTargets.join(", ").toStdString();
        QStringList storedGarage;
        for (const TIBF_Area* area : *stored->Areas())
            if (area->ID == file.areas[2]->ID)
                for (const TIBF_AreaItem* item : *area->AreaItems())
                    storedGarage << QStringLiteral("%1 x%2").arg(item->Name()).arg(item->ItemCount().ValueOrDefault(0));
        EXPECT_EQ(storedGarage, QStringList{QStringLiteral("T8 lamp x3")});
        Leave();
    }
}

// With the dialog bypassed the controller still makes one, gives it no parent and lets it add a
// single item a moment later.
TEST_F(ItemPicks, TheBypassAddsOneAfterATickWithoutShowingTheDialog) {
    testsupport::StoredFile file =
        SmallFile(0, [](JSONDynamicUIConfiguration& ui) { ui.isAddItemCountButtonBypassed = true; });
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    const int row = SearchRow(QStringLiteral("Manual thermostat"));
    ASSERT_GE(row, 0);
    // Clicks the row's button through the probe, leaving the clock where it is, so the state
    // before the add can be seen.
    ASSERT_TRUE(clickRowButton(S().lvAddItemsSearch, row, QStringLiteral("ButtonMiddleRight")));
    TfrmItemCount* dialog = Controller().itemCountDialog.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Parent(), nullptr);
    // Just the T8 lamp so far; the add waits for the clock.
    EXPECT_EQ(ItemsIn(file.areas[0]).size(), 1);
    // Moves the test clock by 100 ms, enough for the waiting add to run with a count of 1.
    clock.Advance(100);
    EXPECT_EQ(ItemsIn(file.areas[0]), (QStringList{QStringLiteral("T8 lamp x4"), QStringLiteral("Manual thermostat x1")}));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().itemCountDialog, nullptr);
    Leave();
}

// Makes the row on the screen and the catalogue disagree in two ways: first the filter is changed,
// then the catalogue is taken away.
TEST_F(ItemPicks, ACatalogueIndexThatNoLongerFitsIsRecoveredOrLeavesTheTab) {
    testsupport::StoredFile file = SmallFile(0, [](JSONDynamicUIConfiguration& ui) { ui.isHideAlreadyUsedItems = true; });
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // With used items hidden, the lookup of the file's own items is empty, so the rows shown come
    // from the catalogue and a tap needs an index into its filtered list.
    ASSERT_EQ(Controller().vmAddItem->addItemSearchLookup.FilterCount(), 0);
    const int row = SearchRow(QStringLiteral("Manual thermostat"));
    ASSERT_GE(row, 0);
    TAreaItemLookup& catalogue = *il::Catalogue(*app);

    // The catalogue narrowed behind the list's back: recovered, the dialog opens.
    catalogue.Filter(QStringLiteral("zzz"), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(TapSearchButton(row));
        // Three lines are expected: the first contains "trapped" and the other two "GApplication".
        // A line with both words would be counted twice, and an extra one of either sort would
        // break the sum.
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("trapped")).size() +
                      log.InfoMessages().filter(QStringLiteral("GApplication")).size(),
                  3);
        EXPECT_TRUE(log.InfoMessages().contains(
            QStringLiteral("vmAddItem.addItemSearchLookup.FilterCount = 0 ... trapped and handled out of bounds")));
        EXPECT_TRUE(log.InfoMessages().contains(QStringLiteral("GApplication.areaItemlookup.FilteredList count = 0")));
        EXPECT_TRUE(log.InfoMessages().contains(
            QStringLiteral("GApplication.areaItemlookup.FilteredList index out of bounds")));
    }
    ASSERT_NE(Controller().itemCountDialog, nullptr);
    ASSERT_NE(Controller().addItemData, nullptr);
    // The class shows that the row's own item was found again, and not merely some item at the
    // same index.
    EXPECT_EQ(Controller().addItemData->_className, QStringLiteral("Thermostat"));
    // A count of 0 closes the dialog without an add, so the area can be checked for a single item
    // at the end.
    CountAndDone(QStringLiteral("0"));

    // The catalogue gone: the tab is left, nothing picked.
    il::MakeCatalogueUnavailable(*app);
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(TapSearchButton(row));
        EXPECT_TRUE(log.InfoMessages().contains(
            QStringLiteral("GApplication.areaItemlookup.FilteredList.Count... trapped and handled out of bounds")));
    }
    EXPECT_TRUE(Settle());
    // Unlike the first half, nothing can be recovered here, so the screen goes back to the list of
    // all items.
    EXPECT_EQ(S().tcMode->ActiveTab(), S().taAllItems);
    EXPECT_EQ(Controller().itemCountDialog, nullptr);
    EXPECT_EQ(ItemsIn(file.areas[0]), QStringList{QStringLiteral("T8 lamp x4")});
    // Puts back the catalogue this test took away, before the list is left.
    ASSERT_TRUE(il::LoadCatalogue(*app));
    Leave();
}

// After an add the search list shows what the search field asks for: a specific
// item lands at once, a generic one after its item info's Done; either way the field
// keeps its text and the list is the one a fresh search for that text gives.
TEST_F(ItemPicks, AfterAnAddTheSearchListFollowsTheSearchField) {
    testsupport::StoredFile file = SmallFile();
    // The base version leaves the item info presenter in place, which the generic lamp in the
    // second case needs.
    il::AddItemsFixture::OpenAddTab(file.file);  // with the item info pop-up
    TypeArea(QStringLiteral("Kitchen"));
    // The number of rows without a search text, as a measure for whether the list is still
    // narrowed after the add.
    const int everything = int(SearchRowTexts().size());
    const struct {
        const char* search;
        const char* caption;
        bool itemInfo;
        const char* shot;
    } cases[] = {
        {"T8", "T8 fluorescent tube 4ft", false, "ItemPicks_SearchAfterAnAdd"},
        {"Lamp", "Lamp (generic)", true, "ItemPicks_SearchAfterItemInfoDone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString search = QString::fromLatin1(c.search);
        Pick(QStringLiteral("Kitchen"), search, QString::fromLatin1(c.caption), QStringLiteral("1"));
        if (c.itemInfo) {
            // A generic item opens its item info after the count, and the controller holds that
            // pop-up. The search list can be judged only after Done has closed it.
            auto* info = dynamic_cast<TSubControllerItemInfo*>(Controller().tempSubControllerUsesARC.get());
            ASSERT_NE(info, nullptr);
            Tap(info->Frame()->btnDone);
            Drain();
            EXPECT_TRUE(Settle());
            EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        }
        Screenshot(QString::fromLatin1(c.shot));
        EXPECT_EQ(S().edtAddSearchCatalog->GetText(), search);
        // Taken before the searches below replace the list. The field is emptied first so that
        // typing the same text again is a real change and gives a fresh result to compare with.
        const QStringList shown = SearchRowTexts();
        EXPECT_LT(shown.size(), everything) << "not every item";
        Search(QString());
        Search(search);
        EXPECT_EQ(shown, SearchRowTexts());
    }
    Leave();
}

// Puts a recording presenter in place of the pop-up and checks which picks ask for the item info
// and what the request carries.
TEST_F(ItemPicks, DoneAsksForTheItemInfoOfGenericOrInvalidItems) {
    std::vector<TSubControllerItemInfoDTO> requests;
    testsupport::StoredFile file = SmallFile();
    OpenAddTab(file.file);
    // Set after OpenAddTab, which clears the presenter. It copies the four fields checked below,
    // as the request itself is only lent for the call.
    Controller().itemInfoPresenter = [&](const TSubControllerItemInfoDTO& request) {
        TSubControllerItemInfoDTO copy;
        copy.areaItemHash = request.areaItemHash;
        copy.areaIDs = request.areaIDs;
        copy.measureEngine = request.measureEngine;
        copy.isForceShowRecommendation = request.isForceShowRecommendation;
        requests.push_back(copy);
    };
    // A valid specific item without automatic replacements: no request.
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Manual thermostat"), QStringLiteral("1"));
    EXPECT_TRUE(requests.empty());
    // A generic item: the request, once the dialog has closed.
    Pick(QStringLiteral("Kitchen"), QString(), QStringLiteral("Lamp (generic)"), QStringLiteral("1"));
    ASSERT_EQ(requests.size(), 1u);
    const TIBF_AreaItem* generic = nullptr;
    // Searched by the beginning of the name, because the landing has put the area behind it.
    for (const TIBF_AreaItem* item : *file.areas[0]->AreaItems())
        if (item->Name().startsWith(QStringLiteral("Lamp (generic)"))) generic = item;
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->Name(), QStringLiteral("Lamp (generic) in Kitchen"));
    // Compared with the hash the item has now, after it was named; a hash taken before the
    // renaming would no longer lead to the item if the name changed it.
    EXPECT_EQ(requests[0].areaItemHash, generic->AreaItemHashID());
    EXPECT_EQ(requests[0].areaIDs, QStringList{il::AreaID(file.areas[0])});
    EXPECT_EQ(requests[0].measureEngine, Controller().measureEngine.get());
    EXPECT_FALSE(requests[0].isForceShowRecommendation);
    EXPECT_EQ(Controller().automationData.addItemItemInfo, nullptr);
    // The presenter refers to the local list of requests, so it is removed before the list is left
    // and the test ends.
    Controller().itemInfoPresenter = nullptr;
    Leave();
}

}  // namespace
