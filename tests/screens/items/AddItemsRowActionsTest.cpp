// The rows of the add-items tab, driven through the window as a user taps them: the
// count button and the counts that follow it, the check box in the files of each
// kind (with where installer times land), the row menus per row kind and switch
// (closed with the pop-ups they open; the controlled items' titles naming the
// control), the recommended info's question for a recommendation used in several
// areas (with the split and its renaming), the removals with their questions and
// read-only refusals, and the list's up/down height; then one session on an
// installation file, read back from the store.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/ControlledItemsPopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemInfoDTO.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/RecommendFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>

namespace il = itemlisttest;

namespace {

// The three refusals are compared with the dialog's text as a whole, wording included. Which one
// appears depends on the row: the associated text for an existing item whose recommendation is
// read-only, the measure text for an added item, the item text for an accessory or a guard.
const QString kReadOnlyAssociated =
    QStringLiteral("WARNING: Unable to Remove this Item, an associated measure is marked Read/Only.");
const QString kReadOnlyMeasure =
    QStringLiteral("WARNING: Unable to Remove this Item, There is a Measure that is it marked Read/Only.");
const QString kReadOnlyItem = QStringLiteral("WARNING: Unable to Remove this Item, is it marked Read/Only.");

// The helpers here read the screen through its rows and menu entries and the document through the
// controller's measure engine, so a test can compare what is shown with what is held. RowCheckBox
// below builds on them with files of other kinds.
class AddItemsRowActions : public il::RecommendFixture {
protected:
    listview::TKOListView* AreaList() const { return Screen().lvAddItemsInArea; }

    // The kitchen's measures: an exchange of the old lamp in the kitchen (x3) and the
    // office (x3) with an accessory in the kitchen (x3), a second exchange of it in the
    // kitchen (x2), a panel light added to the kitchen (x1), and a guard for the old
    // fixture (x3).
    testsupport::StoredFile KitchenFile(
        const std::function<void(TMeasures&, const testsupport::StoredFile&)>& more = nullptr) {
        // The callback runs while the measures document is being edited, so the measures are in
        // place before the tab is opened. The first area is the kitchen and the second the office;
        // the targets below refer to them by their compare IDs.
        return LampFile([&](TMeasures& document, const testsupport::StoredFile& file) {
            const QString k = il::AreaID(file.areas[0]);
            const QString o = il::AreaID(file.areas[1]);
            Measure* m1 = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // The kitchen's target is listed first. The read-only test marks targets[0] and the
            // removal tests look at the kitchen, so swapping the two areas here would change what
            // those tests check.
            il::Exchange(*m1, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                         {{k, 3}, {o, 3}});
            il::Accessory(*m1, QStringLiteral("A-1"), QStringLiteral("T-1"), QStringLiteral("Lamp socket"), {{k, 3}});
            Measure* m2 = NewMeasure(document, QStringLiteral("M-2"), QStringLiteral("Collection"));
            // The count of 2 differs on purpose from the lamp's 3: a new count for the lamp must
            // leave this target alone, while T-1 and A-1 with their 3 follow it.
            il::Exchange(*m2, QStringLiteral("T-2"), QStringLiteral("H-OLD"), QStringLiteral("LED tube"), {{k, 2}});
            Measure* m3 = NewMeasure(document, QStringLiteral("M-3"), QStringLiteral("Collection"));
            il::Add(*m3, QStringLiteral("T-3"), QStringLiteral("Panel light"), {{k, 1}});
            Measure* m4 = NewMeasure(document, QStringLiteral("M-4"), QStringLiteral("Collection"));
            il::AssociatedToExisting(*m4, QStringLiteral("T-4"), QStringLiteral("H-FIX"),
                                     QStringLiteral("Fixture guard"), {{k, 3}});
            // Runs last, so a test adds its measures behind M-1 to M-4 and the four keep their
            // places.
            if (more) more(document, file);
        });
    }

    // The tab opens on the file first and the area is then chosen by typing its name, so every
    // file given here needs an area called Kitchen.
    void OpenKitchen(const testsupport::StoredFile& file) {
        OpenAddTab(file.file);
        TypeArea(QStringLiteral("Kitchen"));
    }

    // Matches the whole row text, so an accessory is found only with the six leading spaces of its
    // indentation. Gives -1 when there is no such row; callers that use the result as an index
    // assert that it is at least 0.
    int RowOf(const QString& text) const { return int(AreaRowTexts().indexOf(text)); }

    // The pointer leads into the engine's own measures. Tests change the document through it while
    // a row is shown, to see how the screen copes with data that has moved on beneath it.
    TransformationV1* Transformation(const QString& measure, const QString& id) const {
        return Controller().measureEngine->GetTransformation(measure, id);
    }
    // The count of the transformation's target in the area (-1 without one, "d" when
    // deleted: -2).
    int TargetCount(const QString& measure, const QString& id, const TIBF_Area* area) const {
        // The lists are walked by hand because a removed target stays in the list with isDeleted
        // set. That gives -2, which can be told from -1 for a measure, transformation or target
        // that is not there, and from a real count.
        const Measure* m = Controller().measureEngine->GetMeasure(measure);
        if (!m) return -1;
        for (const TransformationV1* t : m->transformations)
            if (t->id == id && t->actionV1)
                for (const AreaTarget* target : t->actionV1->targets)
                    if (target->areaCompareID == il::AreaID(area)) return target->isDeleted ? -2 : target->count;
        return -1;
    }

    // The menu's entries: "icon title", titles as "# title".
    QStringList Menu() const {
        // A child of another class is passed over. A hidden icon is what marks a title, so the
        // lamp's menu begins with "# Old Lamp" and goes on with entries such as "q Item Info",
        // where the first character is the icon's text.
        QStringList entries;
        ui::Layout& items = *Screen().layMoreMenuItems;
        for (int i = 0; i < items.ChildrenCount(); ++i) {
            const auto* entry = dynamic_cast<const TfrmMoreMenuEntry*>(items.Children(i));
            if (!entry) continue;
            entries << (entry->lblIcon->Visible() ? entry->lblIcon->GetText() : QStringLiteral("#")) +
                           QLatin1Char(' ') + entry->lblTitle->GetText();
        }
        return entries;
    }
    ::testing::AssertionResult OpenMenu(int row) {
        ::testing::AssertionResult tapped = clickRowButton(AreaList(), row, QStringLiteral("ButtonRight"));
        // The list is settled whatever came of the tap, and the tap's result is handed back, so
        // that an ASSERT_TRUE around the call stops the test at its own line.
        SettleList(AreaList());
        return tapped;
    }
    // Taps the menu's `nth` entry with that title.
    void TapMenu(const QString& title, int nth = 0) {
        // The position is counted among entries of the same title, not among all children. In the
        // lamp's menu "Remove" stands twice: position 0 removes the existing item, position 1 the
        // recommendation.
        ui::Layout& items = *Screen().layMoreMenuItems;
        for (int i = 0; i < items.ChildrenCount(); ++i) {
            auto* entry = dynamic_cast<TfrmMoreMenuEntry*>(items.Children(i));
            // The decrement comes last in the condition, so it runs only for an entry whose title
            // matches. With nth 1 the first match compares 1 with 0 and fails, leaving 0 for the
            // second match. Entries with a hidden icon are titles and cannot be tapped this way.
            if (entry && entry->lblIcon->Visible() && entry->lblTitle->GetText() == title && nth-- == 0) {
                Tap(entry);
                // Returns straight after the tap, since the entry's action may close the menu and
                // empty the layout that the loop is walking.
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << title.toStdString();
    }
    // A tap on the grey layer; the menu closes on the next tick.
    void CloseMenu() {
        Tap(Screen().rectMoreMenu);
        EXPECT_TRUE(Settle());
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());
    }
    // Lets the answers of the dialogs and the deferred work run.
    void Answered() {
        // Drained on both sides of Settle, so that work queued before it and work queued while it
        // runs are both done by the time the test looks at the result.
        Drain();
        Settle();
        Drain();
    }
    // Read from the row as the list shows it, not from the document: "U" is ticked, "%" is a
    // failed inspection and an empty text is unticked. Tests check the document separately, so a
    // row that was not redrawn is noticed.
    QString CheckGlyph(int row) const { return screentest::ProbeRow(*AreaList(), row).CheckGlyph; }
};

// ---- counts ------------------------------------------------------------------------------------------

TEST_F(AddItemsRowActions, AnExistingItemsNewCountFollowsIntoTheTargetsThatHadItsOldCount) {
    // Changes the old lamp's count from 3 to 5 through the row's count button and then looks at
    // each target of the kitchen file, to see which ones went along.
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The lamp's row goes by the name of its replacement, LED retrofit; the count button on it
    // still edits the existing item, as the check of oldLamp below shows.
    const int lamp = RowOf(QStringLiteral("LED retrofit"));
    ASSERT_GE(lamp, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(clickRowButton(AreaList(), lamp, QStringLiteral("ButtonMiddleLeft")));
    SettleList(AreaList());
    ASSERT_NE(Controller().itemCountDialog, nullptr);
    EXPECT_EQ(Controller().itemCountDialog->edtCount->GetText(), QStringLiteral("3"));
    CountAndDone(QStringLiteral("5"));

    EXPECT_EQ(oldLamp->ItemCount().ValueOrDefault(0), 5);
    // Each entry varies one condition for following. The same area and the old count of 3 are
    // needed, so the office's 3 and the second exchange's 2 stay. The guard has 3 in the kitchen
    // as well, but hangs on the fixture and not on the lamp, so it stays too.
    const struct {
        const char* measure;
        const char* id;
        const TIBF_Area* area;
        int count;
    } expected[] = {
        {"M-1", "T-1", kitchen, 5},  // had 3
        {"M-1", "T-1", office, 3},   // another area
        {"M-1", "A-1", kitchen, 5},  // the accessory had 3
        {"M-2", "T-2", kitchen, 2},  // had another count
        {"M-3", "T-3", kitchen, 1},  // not an option of the item
        {"M-4", "T-4", kitchen, 3},  // the fixture's
    };
    for (const auto& e : expected)
        EXPECT_EQ(TargetCount(QString::fromLatin1(e.measure), QString::fromLatin1(e.id), e.area), e.count)
            << e.id << " in " << e.area->Name().toStdString();
}

// For rows that stand for a recommendation the count button writes to the row's own target in the
// kitchen, not to an existing item.
TEST_F(AddItemsRowActions, TheCountsOfRecommendedRowsChangeTheirOwnTarget) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The cases run in turn on one open file, so the guard goes from 3 to 7 and then, on the input
    // "x", to 1. Coming from 7, the final 1 cannot be a value left over from the case before.
    const struct {
        const char* row;
        const char* count;
        const char* measure;
        const char* id;
        int expected;
    } cases[] = {
        {"Panel light", "4", "M-3", "T-3", 4},
        {"      Lamp socket", "6", "M-1", "A-1", 6},
        {"Fixture guard", "7", "M-4", "T-4", 7},
        {"Fixture guard", "x", "M-4", "T-4", 1},  // not a number: 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Looked up again for each case, as the preceding Done may have rebuilt the list.
        const int row = RowOf(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("ButtonMiddleLeft")));
        SettleList(AreaList());
        CountAndDone(QString::fromLatin1(c.count));
        EXPECT_EQ(TargetCount(QString::fromLatin1(c.measure), QString::fromLatin1(c.id), kitchen), c.expected);
    }
}

// After a count's Done the search list below shows the new totals under "Used", still
// for the text typed into the search field.
TEST_F(AddItemsRowActions, ACountsDoneRefreshesTheUsedTotalsOfTheSearchKeepingItsText) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The change is compared and not the total itself, so the expectation does not depend on what
    // else in the file counts under the same name. Setting the lamp from 3 to 6 must raise its
    // total by 3, and the panel light from 1 to 4 likewise.
    const struct {
        const char* name;
        const char* row;  // the area row counted
        const char* search;
        const char* searchRow;
        const char* count;
        int change;  // of the search row's total
        const char* screenshot;
    } cases[] = {
        {"an existing item", "LED retrofit", "Old", "Old Lamp", "6", 3, "AddItemsUsedAfterACountOfAnItem"},  // 3 -> 6
        {"an added item", "Panel light", "Panel", "Panel light", "4", 3, "AddItemsUsedAfterACountOfAMeasure"},  // 1 -> 4
    };
    // Takes the total from the text shown on the search row's middle left button, so it proves
    // what the user sees. A row that is not found fails the test and gives -1, which then also
    // breaks the comparison with the expected total.
    const auto used = [this](const QString& text) {
        const std::vector<screentest::RowProbe> rows = SearchRows();
        for (const screentest::RowProbe& row : rows)
            if (row.Text == text) return row.Button(QStringLiteral("ButtonMiddleLeft")).ForegroundGlyph.toInt();
        ADD_FAILURE() << "no search row " << text.toStdString();
        return -1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString search = QString::fromLatin1(c.search);
        const QString searchRow = QString::fromLatin1(c.searchRow);
        // The search is typed before the count is changed: the total has to be read while the row
        // is shown, and the point is that the list is refreshed without a second search.
        Search(search);
        const int before = used(searchRow);
        const int row = RowOf(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("ButtonMiddleLeft")));
        SettleList(AreaList());
        CountAndDone(QString::fromLatin1(c.count));
        EXPECT_EQ(Screen().edtAddSearchCatalog->GetText(), search);
        EXPECT_EQ(used(searchRow), before + c.change);
        // Each remaining row must match the typed text. The field alone could keep its text while
        // the list below had gone back to showing everything.
        for (const QString& text : SearchRowTexts()) EXPECT_TRUE(text.contains(search, Qt::CaseInsensitive)) << text.toStdString();
        Screenshot(QString::fromLatin1(c.screenshot));
    }
}

// ---- the check box ------------------------------------------------------------------------------------

class RowCheckBox : public AddItemsRowActions {
protected:
    // A file of the kind with the old lamp in the kitchen.
    testsupport::StoredFile KindFile(
        int kind, bool installerTimes = false,
        const std::function<void(TMeasures&, const testsupport::StoredFile&)>& measures = nullptr) {
        // One item per area is enough for the check box tests. Here items[0] is the kitchen's lamp
        // and items[1] the office's; in the kitchen file above the office's lamp is items[2]
        // instead.
        testsupport::StoredFile file = files->File(QStringLiteral("Kind %1").arg(kind))
                                           .Kind(kind)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Area(QStringLiteral("Office"), 1)
                                           .Save();
        kitchen = file.areas[0];
        office = file.areas[1];
        oldLamp = file.items[0];
        // Both lamps carry the hash H-OLD, which is how an exchange names the item it replaces.
        // The counts of 3 and 2 keep the two areas apart.
        il::SetItem(file.items[0], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 3);
        il::SetItem(file.items[1], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 2);
        // Of the three stage switches, the tests here use the first for forced installer mode and
        // the third for installer times. A call sets all three, so a test that adds the forced
        // mode later has to repeat the third.
        if (installerTimes) il::SetStageSwitches(file.file, {false, false, true});
        // Runs after the items have their hashes and before the store is written, so the measures
        // can refer to H-OLD and are part of what the screen opens.
        if (measures) il::EditMeasures(file.file, [&](TMeasures& document, Proposals&) { measures(document, file); });
        il::Store(*app);
        return file;
    }
    // Parses the item's history text anew on each call, so it shows what the last action wrote.
    // Only the entry of the application's last file stage counts; without one the result is null,
    // and the callers that keep the pointer assert on it.
    const JSONModel_AreaItemHistoryStage* Stage(const TIBF_AreaItem* item) {
        history = JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
        for (const JSONModel_AreaItemHistoryStage* stage : history->stages)
            if (stage->stageID == app->GetLastFileStageID()) return stage;
        return nullptr;
    }
    // Owns the stages that Stage hands out. The next call replaces it, so a stage pointer from an
    // earlier call must not be used after that.
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history;
};

// In files without transformations the tick is kept in the item's stage history. One kind goes
// through three states, the other just switches between two.
TEST_F(RowCheckBox, CyclesThroughTheStatesOfFilesWithoutTransformations) {
    using S = JSONModel_AreaItemHistoryItemState;
    // Each step is one tap with the glyph and the state expected after it. Kind 10 goes from
    // ticked to failed and back to empty; kind 9 is tapped a third time to show that it returns to
    // ticked from empty.
    const struct {
        int kind;
        std::vector<std::pair<const char*, S>> steps;
    } cases[] = {
        {10, {{"U", S::hisInspected}, {"%", S::hisInspectFailed}, {"", S::hisNotInspected}}},
        {9, {{"U", S::hisInstalled}, {"", S::hisNotInstalled}, {"U", S::hisInstalled}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        testsupport::StoredFile file = KindFile(c.kind);
        OpenKitchen(file);
        ASSERT_EQ(AreaRowTexts(), QStringList{QStringLiteral("Old Lamp")});
        rtl::TDateTime before = 0;
        for (const auto& [glyph, state] : c.steps) {
            // Moves the clock on before each tap. The stamps are compared with a strict
            // greater-than, which two taps at the same moment could not meet.
            clock.Advance(1000);
            ASSERT_TRUE(clickRowButton(AreaList(), 0, QStringLiteral("Checkbox")));
            SettleList(AreaList());
            EXPECT_EQ(CheckGlyph(0), QString::fromLatin1(glyph));
            const JSONModel_AreaItemHistoryStage* stage = Stage(oldLamp);
            ASSERT_NE(stage, nullptr);
            EXPECT_EQ(stage->state, state);
            EXPECT_GT(stage->lastChanged, before);  // stamped again
            // Kept as the lower bound for the next tap, so untying a tick has to stamp the stage
            // just as setting it does.
            before = stage->lastChanged;
        }
        // Each case ends by leaving the screen, so the next one opens its own file from the start.
        Leave();
    }
}

// With transformations in the file the tick belongs to the target of the exchange in this area:
// availableIndicator goes to 1 and an installation time is written. Unticking resets the indicator
// and leaves the time as it was.
TEST_F(RowCheckBox, TickingInAnInstallationFileSetsTheTargetAndUntickingKeepsTheDate) {
    testsupport::StoredFile file = KindFile(5, false, [](TMeasures& document, const testsupport::StoredFile& f) {
        Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                     {{il::AreaID(f.areas[0]), 3}});
    });
    OpenKitchen(file);
    const int row = RowOf(QStringLiteral("LED retrofit"));
    ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("Checkbox")));
    SettleList(AreaList());
    EXPECT_EQ(CheckGlyph(row), QStringLiteral("U"));
    // GetOccurence takes the transformation before the measure, while GetTransformation takes the
    // measure first. All are plain strings, so a swapped pair would compile and find nothing.
    const AreaTarget* target =
        Controller().measureEngine->GetOccurence(QStringLiteral("T-1"), QStringLiteral("M-1"), il::AreaID(kitchen));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->availableIndicator, 1);
    // True UTC, to the millisecond.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    EXPECT_TRUE(iso.match(target->installationDateTime).hasMatch()) << target->installationDateTime.toStdString();
    // The pattern alone would accept a local time with a Z behind it. Comparing with the current
    // UTC time catches that wherever the zone's offset is more than the minute allowed here.
    EXPECT_LE(std::abs(rtl::MilliSecondsBetween(rtl::IsoToDateTime(target->installationDateTime), rtl::NowUtc())),
              60 * 1000);
    // Copied, because target points at the live record and the second tap works on that same
    // record; comparing the record with itself would prove nothing.
    const QString stamped = target->installationDateTime;

    ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("Checkbox")));
    SettleList(AreaList());
    EXPECT_EQ(CheckGlyph(row), QString());
    EXPECT_EQ(target->availableIndicator, 0);
    EXPECT_EQ(target->installationDateTime, stamped);
    EXPECT_TRUE(Settle());
}

TEST_F(RowCheckBox, WithInstallerTimesATickOpensTheRecordsOfTheItemUnlessTheStageForcesTheTarget) {
    // Where the records land: the existing item's stage history unless the row is a
    // transformation's on a transformation file whose stage forces installer mode; the
    // target of a row that adds an item (it has no item to hold them). Records an
    // earlier build kept on the target of an existing item's replacement move into the
    // item's history.
    using Mode = TSubControllerInstallerTimes::TMode;
    // The cases hold the rule's inputs apart: the kind of file, the forced switch, records already
    // on the target and the row tapped. The file of kind 9 is given the same measures, so its row
    // reads LED retrofit too, although its records go to the item.
    const struct {
        const char* name;
        int kind;
        bool forced;
        bool earlierOnTarget;
        const char* row;
        Mode mode;
    } cases[] = {
        {"a replacement of an existing item, not forced: the item's", 5, false, false, "LED retrofit", Mode::Item},
        {"a replacement, forced on a transformation file: the target's", 5, true, false, "LED retrofit", Mode::Target},
        {"an added item: the target's", 5, false, false, "Panel light", Mode::Target},
        {"records of an earlier build on the target: the item's", 5, false, true, "LED retrofit", Mode::Item},
        {"without transformations: the item's", 9, false, false, "LED retrofit", Mode::Item},
    };
    const QString earlierID = QStringLiteral("EARLIER-RECORD");
    const QString installer = QStringLiteral("{7E1D4A20-5B3C-4D6E-8F90-1A2B3C4D5E6F}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file =
            KindFile(c.kind, true, [&](TMeasures& document, const testsupport::StoredFile& f) {
                Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
                il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                             {{il::AreaID(f.areas[0]), 3}});
                il::Add(*m, QStringLiteral("T-3"), QStringLiteral("Panel light"), {{il::AreaID(f.areas[0]), 1}});
                // Puts a record on the exchange's kitchen target before the screen opens. The
                // popup must then list it, and after Done it must stand in the item's history and
                // be gone from the target.
                if (c.earlierOnTarget) {
                    auto* record = new JSONModel_TimeRecord();
                    record->id = earlierID;
                    record->userID = installer;
                    record->duration = 2.25;
                    m->transformations[0]->actionV1->targets[0]->timeRecords.Add(record);
                }
            });
        // Sets forced mode on top of installer times; leaving out the last true would switch the
        // times off again. The file was stored inside KindFile, so this change needs the store
        // that follows.
        if (c.forced) il::SetStageSwitches(file.file, {true, false, true});
        il::Store(*app);
        const bool added = QLatin1String(c.row) == QLatin1String("Panel light");
        OpenKitchen(file);
        const int row = RowOf(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("Checkbox")));
        SettleList(AreaList());
        EXPECT_EQ(CheckGlyph(row), QStringLiteral("U"));
        // The controller owns the popup, and Done releases it. What the test needs from it is read
        // before the button is tapped, and the raw pointer is not used afterwards.
        auto* popup = dynamic_cast<TSubControllerInstallerTimes*>(Controller().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Mode(), c.mode);
        // A transformation's row is titled with the item it installs, not the one it
        // replaces.
        if (c.kind == 5) {
            const QString title = popup->Frame()->lblTitle->GetText();
            EXPECT_TRUE(title.startsWith(QStringLiteral("Installer Times for %1 @ ").arg(QString::fromLatin1(c.row))))
                << title.toStdString();
        }
        // Narrows the screenshot to one case, the plain replacement; otherwise several cases would
        // write to the same name.
        if (c.kind == 5 && !c.forced && !added && !c.earlierOnTarget)
            Screenshot(QStringLiteral("AddItemsInstallerTimesOfAReplacement"));
        // Collected before Done, to be compared later with the records read from the store, in the
        // same order.
        QStringList shown;
        for (const auto& record : popup->Records()) shown << record->id;
        EXPECT_EQ(shown.contains(earlierID), c.earlierOnTarget);
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        Leave();

        // Read back through another manager: the records are where the mode keeps
        // them, and nowhere else.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        // Found by ID in a manager that has loaded nothing, so the values come from the database
        // and not from the objects the screen has been working on.
        const TIBF_File* reloaded = store.Find<TIBF_File>(file.file->ID);
        const TIBF_AreaItem* lamp = store.Find<TIBF_AreaItem>(oldLamp->ID);
        ASSERT_NE(reloaded, nullptr);
        ASSERT_NE(lamp, nullptr);
        const std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(reloaded->FileMeasures());
        // T-1 was put into the measure first and T-3 second, so index 1 is the panel light's
        // transformation. Each has the kitchen as its single target, hence targets[0].
        const AreaTarget* target = measures->items[0]->transformations[added ? 1 : 0]->actionV1->targets[0];
        QStringList onTarget, onItem;
        for (const JSONModel_TimeRecord* record : target->timeRecords) onTarget << record->id;
        const auto history = JSONModel_AreaItemHistoryItems::FromString(lamp->History().ValueOrDefault());
        // The file was built with stage 1, so only that stage's records count as the item's.
        for (const JSONModel_AreaItemHistoryStage* stage : history->stages)
            if (stage && stage->stageID == 1)
                for (const JSONModel_TimeRecord* record : stage->timeRecords) onItem << record->id;
        // Picks the expected place and the other one by mode. Checking both sides shows that
        // records are moved and not copied: for the earlier record in item mode, onItem equals the
        // shown list and onTarget is empty.
        const QStringList& kept = c.mode == Mode::Item ? onItem : onTarget;
        const QStringList& empty = c.mode == Mode::Item ? onTarget : onItem;
        EXPECT_EQ(kept, shown);
        EXPECT_TRUE(empty.isEmpty()) << empty.join(u' ').toStdString();
    }
}

// Runs the same session twice, once opening and leaving and once with a tick in between, so that a
// stamp can be put down to the tick and not to the visit.
TEST_F(RowCheckBox, LeavingStampsTheItemWhoseHistoryATickWroteAndALookStampsNothing) {
    // The tick of a file without transformations writes the item's stage history
    // without a change report; leaving stamps the item, its area and the file.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "a tick" : "a look");
        testsupport::StoredFile file = KindFile(9);
        // Building the file may have marked it as modified. The mark is cleared and the file
        // stored, so that the state checked at the end stems from the session alone.
        GetFileState(file.file)->SetIsModified(false);
        il::Store(*app);
        const rtl::TDateTime fileBefore = file.file->LastModifiedDate();
        const rtl::TDateTime areaBefore = kitchen->LastModifiedDate();
        const rtl::TDateTime itemBefore = oldLamp->LastModifiedDate();
        const QString historyBefore = file.file->History().ValueOrDefault();
        // The clock moves before the screen opens and again before leaving. A stamp made in
        // between therefore differs from the values noted above and falls between start and end.
        clock.Advance(60000);
        const rtl::TDateTime start = rtl::NowUtc();
        OpenKitchen(file);
        if (tick) {
            ASSERT_TRUE(clickRowButton(AreaList(), 0, QStringLiteral("Checkbox")));
            SettleList(AreaList());
            ASSERT_EQ(CheckGlyph(0), QStringLiteral("U"));
        }
        clock.Advance(60000);
        Leave();
        const rtl::TDateTime end = rtl::NowUtc();

        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* storedFile = store.Find<TIBF_File>(file.file->ID);
        const TIBF_Area* storedArea = store.Find<TIBF_Area>(kitchen->ID);
        const TIBF_AreaItem* storedItem = store.Find<TIBF_AreaItem>(oldLamp->ID);
        ASSERT_TRUE(storedFile && storedArea && storedItem);
        if (tick) {
            // The tick touches just the item's history, yet all three levels must carry a stamp
            // from this session: file, area and item.
            for (const rtl::TDateTime stamped :
                 {storedFile->LastModifiedDate(), storedArea->LastModifiedDate(), storedItem->LastModifiedDate()}) {
                EXPECT_GE(stamped, start);
                EXPECT_LE(stamped, end);
            }
        } else {
            // For a mere look the dates must be exactly the old ones, and the file's history text
            // unchanged, so opening and leaving must not write anything that counts as an edit.
            EXPECT_EQ(storedFile->LastModifiedDate(), fileBefore);
            EXPECT_EQ(storedArea->LastModifiedDate(), areaBefore);
            EXPECT_EQ(storedItem->LastModifiedDate(), itemBefore);
            EXPECT_EQ(storedFile->History().ValueOrDefault(), historyBefore);
        }
        EXPECT_EQ(IsFileModified(file.file), tick);
    }
}

TEST_F(RowCheckBox, WithoutATargetInTheAreaTheRowStaysAndTheUserIsTold) {
    // The recommendation lists the kitchen's item, its target is the office's only.
    testsupport::StoredFile file = KindFile(5, false, [](TMeasures& document, const testsupport::StoredFile& f) {
        // The exchange starts out with a target in the kitchen, since the row has to be shown
        // before it can be tapped. Below, that target is given the office's ID, which leaves the
        // open list out of step with the document.
        Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                     {{il::AreaID(f.areas[0]), 3}});
    });
    OpenKitchen(file);
    const int row = RowOf(QStringLiteral("LED retrofit"));
    ASSERT_GE(row, 0);
    // The target goes away under the shown row.
    Transformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->targets[0]->areaCompareID =
        il::AreaID(office);
    // Cleared after the test's own change, so a modified file afterwards could only come from the
    // tap.
    GetFileState(file.file)->SetIsModified(false);
    // The recorder keeps the dialogs of the whole test. Noting the number first lets the check
    // below ask for exactly one new message.
    const qsizetype shown = dialogs.Texts().size();
    ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("Checkbox")));
    SettleList(AreaList());
    Drain();
    EXPECT_EQ(CheckGlyph(row), QString());
    EXPECT_FALSE(IsFileModified(file.file));
    ASSERT_EQ(dialogs.Texts().size(), shown + 1);
    EXPECT_TRUE(dialogs.Texts().last().contains(QStringLiteral("no target in this area")));
    EXPECT_TRUE(Settle());
}

TEST_F(RowCheckBox, InAnInspectionFileTheBoxOpensTheInspectionState) {
    // The check box of an inspection file shows in forced installer mode.
    testsupport::StoredFile file = KindFile(7, false, [](TMeasures& document, const testsupport::StoredFile& f) {
        Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                     {{il::AreaID(f.areas[0]), 3}});
    });
    // Set after KindFile has stored the file, hence the second store before the screen opens.
    il::SetStageSwitches(file.file, {true, false, false});
    il::Store(*app);
    OpenKitchen(file);
    const int row = RowOf(QStringLiteral("LED retrofit"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(clickRowButton(AreaList(), row, QStringLiteral("Checkbox")));
    SettleList(AreaList());
    auto* popup = dynamic_cast<TSubControllerInspectionState*>(Controller().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    // The same pointer is expected, not an equal copy: the popup works on the target held by the
    // engine.
    EXPECT_EQ(popup->dto->target, Controller().measureEngine->GetOccurence(QStringLiteral("T-1"), QStringLiteral("M-1"),
                                                                           il::AreaID(kitchen)));
    EXPECT_FALSE(popup->dto->isMonitorInspection);
    EXPECT_EQ(CheckGlyph(row), QString());  // nothing ticked by the tap itself
    // Cancel closes the popup and releases it, so nothing is left open when the test ends.
    Tap(popup->Frame()->btnCancel);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
}

// ---- menus -------------------------------------------------------------------------------------------

TEST_F(AddItemsRowActions, EachRowKindHasItsMenu) {
    // Opens the menu on one row of each kind and compares the full list of entries, so an extra
    // entry or a changed order fails as well.
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The lamp's menu has two parts, the existing item and, under the title with the arrow, its
    // replacement. The fixture has no such second part although a guard is attached to it, because
    // the guard has a row and a menu of its own.
    const struct {
        const char* row;
        QStringList entries;
    } cases[] = {
        {"LED retrofit",
         {"# Old Lamp", "D Change Operating Schedule", "q Item Info", "$ Remove", "z Photos...", "# --> LED retrofit",
          "q Recommended Info", "$ Remove"}},
        {"Old Fixture", {"# Old Fixture", "D Change Operating Schedule", "q Item Info", "$ Remove", "z Photos..."}},
        {"      Lamp socket",
         {"#       Lamp socket", "q Recommended Info", "D Change Recommended Operating Schedule", "$ Remove"}},
        {"Panel light", {"# Panel light", "q Recommended Info", "$ Remove"}},
        {"Fixture guard",
         {"# Fixture guard", "q Recommended Info", "D Change Recommended Operating Schedule", "$ Remove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int row = RowOf(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(OpenMenu(row));
        EXPECT_EQ(Menu(), c.entries);
        // Opening the menu also selects the row, so the list shows which item the menu belongs to.
        EXPECT_EQ(AreaList()->ItemIndex(), row);
        Tap(Screen().rectMoreMenu);  // closes on the next tick
        EXPECT_TRUE(Settle());
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());
    }
}

TEST_F(AddItemsRowActions, TheSwitchesShapeTheMenus) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    TControllerListViewDisplay& c = Controller();
    // The switches are set on the controller with the tab already open; they take effect because
    // the menu's entries are put together each time it opens.
    c._isMenuItemRecommendedInfoHidden = true;
    c._isMenuItemRecommendedRemoveHidden = true;
    c._isEnabledPhotoButtonAreaItem = true;
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("LED retrofit"))));
    // The existing item's part is untouched by the switches. In the recommendation's part both
    // entries are gone and a second "Photos..." has come in.
    EXPECT_EQ(Menu(), (QStringList{"# Old Lamp", "D Change Operating Schedule", "q Item Info", "$ Remove",
                                   "z Photos...", "# --> LED retrofit", "z Photos..."}));
    CloseMenu();
    // Added to the two switches already set, this leaves the guard just its title and the photos
    // entry.
    c._isMenuItemRecommendedChangeOperatingScheduleHidden = true;
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("Fixture guard"))));
    EXPECT_EQ(Menu(), (QStringList{"# Fixture guard", "z Photos..."}));
    Tap(Screen().rectMoreMenu);
    EXPECT_TRUE(Settle());

    // A program that hides schedules offers neither schedule entry.
    testsupport::ProgramSwitches switches;
    // Recommendations stay on in the new program, so the rows and their menus remain and the
    // schedule entries are the thing under test.
    switches.UsesRecommendations = true;
    switches.IsHideOperatingScheduleFunctionality = true;
    file.file->Set_Program(files->AddProgram(QStringLiteral("No schedules"), {}, switches));
    // Turned back off, so the schedule entry's absence can only be due to the program and not to
    // the controller's own switch.
    c._isMenuItemRecommendedChangeOperatingScheduleHidden = false;
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("LED retrofit"))));
    EXPECT_FALSE(Menu().join(QLatin1Char('|')).contains(QStringLiteral("Schedule")));
    CloseMenu();
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("      Lamp socket"))));
    EXPECT_FALSE(Menu().join(QLatin1Char('|')).contains(QStringLiteral("Schedule")));
    Tap(Screen().rectMoreMenu);
    EXPECT_TRUE(Settle());
}

// Two additions to the existing item's menu are covered: the controlled items of an item whose
// class is mapped as a control, and the original of an item whose note holds one.
TEST_F(AddItemsRowActions, FlattenedItemsOfferTheirOriginalAndControlsTheirControlledItems) {
    testsupport::StoredFile file = KitchenFile();
    // The fixture is a control; the lamp was flattened from another item.
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Controls"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(QStringLiteral("Fixture"));
    mapping->SetIsControl(true);
    module->ClassMappings()->Add(mapping);
    // The mapping is saved first and the application's mapping list initialized from the same
    // manager afterwards; in the other order it would not include the new class.
    app->ObjectManager()->Save(module);
    AreaItemClassMappings().Initialize(*app->ObjectManager());
    il::SetStageSwitches(file.file, {false, true, false});
    const QString original = il::NewItemText(QStringLiteral("Old Lamp 60W"), QStringLiteral("H-ORIG"));
    // The original item is itself a JSON text and is stored as a string inside the note. The
    // request must carry it back exactly, so the quoting has to be undone on the way.
    const QJsonObject note{{QStringLiteral("name"), QStringLiteral("Old Lamp 60W")},
                           {QStringLiteral("originalItem"), original},
                           {QStringLiteral("originalNote"), QString()}};
    oldLamp->SetAdditionalNote(QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact)));
    il::Store(*app);
    OpenKitchen(file);

    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("Old Fixture"))));
    EXPECT_EQ(Menu(), (QStringList{"# Old Fixture", "D Change Operating Schedule", "q Item Info", "$ Remove",
                                   "z Photos...", "M Controlled Items..."}));
    TapMenu(QStringLiteral("Controlled Items..."));
    EXPECT_NE(dynamic_cast<TSubControllerControlledItemsExisting*>(Controller().tempSubControllerUsesARC.get()),
              nullptr);
    // Closed through the controller instead of the Done button; the menu still has to go with it.
    Controller().tempSubControllerUsesARC->Done();
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(Screen().rectMoreMenu->Visible());  // gone with the pop-up

    std::optional<TSubControllerRecommendedInfoDTO> request;
    // Stands in for the popup: it keeps the request and calls the close handler at once, so the
    // opening and the closing have both run when the menu tap returns. The test can then check
    // that closing changed nothing.
    Controller().recommendedInfoPresenter = [&](const TSubControllerRecommendedInfoDTO& r,
                                                std::function<void(const TSubControllerRecommendedInfoDTO&)> closed) {
        request = r;
        closed(r);
    };
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("LED retrofit"))));
    EXPECT_TRUE(Menu().contains(QStringLiteral("q Original Item Info")));
    // Copied before the tap, to be compared with the live transformation after the close.
    const QString before = Transformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->jsonObject;
    TapMenu(QStringLiteral("Original Item Info"));
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->isFlattened);
    EXPECT_EQ(request->jsonString, original);
    // Its close writes nothing: the request names no transformation.
    EXPECT_EQ(Transformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->jsonObject, before);
    CloseMenu();
}

TEST_F(RowCheckBox, TheStageDateIsKeptInUtcAndShownInLocalTime) {
    // In the Etc zones the sign is reversed, so GMT-2 lies east of Greenwich. A zone away from UTC
    // is needed, as with an offset of zero a forgotten conversion would go unnoticed.
    SetZone("Etc/GMT-2");  // two hours ahead of UTC
    testsupport::StoredFile file = KindFile(9);
    OpenKitchen(file);
    const rtl::TDateTime local = rtl::EncodeDateTime(2026, 3, 4, 10, 30, 15, 250);
    // 10:30:15.250 local time is written as 08:30:15.250Z, milliseconds included, and the getter
    // turns it back into the local value that was passed in.
    Controller().SetAreaItemStageDate(oldLamp, local);
    const JSONModel_AreaItemHistoryStage* stage = Stage(oldLamp);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(rtl::DateTimeToIso(stage->lastChanged), QStringLiteral("2026-03-04T08:30:15.250Z"));
    EXPECT_EQ(rtl::DateTimeToIso(Controller().GetAreaItemStageDate(oldLamp)), rtl::DateTimeToIso(local));
    // The check state keeps the date beside it.
    Controller().SetAreaItemStageCheckState(oldLamp, 1, local);
    EXPECT_EQ(Stage(oldLamp)->state, JSONModel_AreaItemHistoryItemState::hisInstalled);
    EXPECT_EQ(rtl::DateTimeToIso(Stage(oldLamp)->lastChanged), QStringLiteral("2026-03-04T08:30:15.250Z"));
}

TEST_F(RowCheckBox, ChangeInstallationTimeIsOfferedForATickedItemInFilesWithoutTransformations) {
    // Whether the entry is offered and whether tapping it opens a popup are separate columns: in
    // forced installer mode on a file of kind 8 the entry is there, but a tap opens nothing.
    const struct {
        const char* name;
        int kind;
        bool forced;
        bool tick;
        bool offered;
        bool opens;
    } cases[] = {
        {"installation file, ticked", 9, false, true, true, true},
        {"installation file, not ticked", 9, false, false, false, false},
        {"forced installer mode, ticked", 8, true, true, true, false},
        {"installation file with transformations", 5, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = KindFile(c.kind);
        if (c.forced) il::SetStageSwitches(file.file, {true, false, false});
        // Writes the state straight into the item's history and not by a tap, so the case does not
        // depend on what the check box does in that kind of file.
        if (c.tick) il::SetItemState(oldLamp, QStringLiteral("hisInstalled"));
        il::Store(*app);
        OpenKitchen(file);
        ASSERT_TRUE(OpenMenu(0));
        const bool offered = Menu().contains(QStringLiteral("D Change Installation Time"));
        EXPECT_EQ(offered, c.offered);
        if (offered) {
            TapMenu(QStringLiteral("Change Installation Time"));
            EXPECT_EQ(Controller().tempSubControllerUsesARC != nullptr, c.opens);
            // Cancelled where one opened, so the next case starts without a popup; the case that
            // offers the entry without opening one skips this.
            if (auto* popup = Controller().tempSubControllerUsesARC.get()) popup->Cancel();
        }
        Tap(Screen().rectMoreMenu);
        EXPECT_TRUE(Settle());
        Leave();
    }
}

// The accessory belongs to the exchange of the old lamp, so its recommended hours are measured
// against the lamp's 4000.
TEST_F(AddItemsRowActions, ARecommendedScheduleIsMarkedChangedOnlyWhenItDiffersFromTheItems) {
    testsupport::StoredFile file = KitchenFile();
    oldLamp->SetOperating_Schedule(4000);
    oldLamp->SetOperating_ScheduleInPeak(100);
    il::Store(*app);
    OpenKitchen(file);
    // The order matters: 8736 sets the mark first, and typing the item's own 4000 must then take
    // it off again. The hours are stored in both cases; just the mark tells whether they are an
    // override.
    const struct {
        const char* typed;
        bool changed;
        double hours;
    } cases[] = {
        {"8736", true, 8736}, {"4000", false, 4000},  // the item's own: not an override
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("      Lamp socket"))));
        TapMenu(QStringLiteral("Change Recommended Operating Schedule"));
        auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(Controller().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        // The row's text is indented by six spaces; the popup's caption has to come without them.
        EXPECT_EQ(popup->dto->caption, QStringLiteral("Lamp socket"));
        TypeInto(popup->Frame()->edtHoursPerYear, QString::fromLatin1(c.typed));
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        const AreaTarget* target =
            Controller().measureEngine->GetOccurence(QStringLiteral("A-1"), QStringLiteral("M-1"), il::AreaID(kitchen));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->isOperatingScheduleChanged, c.changed);
        EXPECT_EQ(target->newOperatingSchedule, c.hours);
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());  // gone with the pop-up
    }
}

// A stand-in for the photos pop-up: records what it was asked for.
class PhotosStandIn : public TSubController {
public:
    // Passes the common size and overlay behaviour to the base and copies the request, so it can
    // be read for as long as the popup is open.
    explicit PhotosStandIn(const TAreaItemPhotosRequest& request)
        : TSubController(kSizeFactor, TOverlayTap::CloseOnly), request(request) {}
    TAreaItemPhotosRequest request;

protected:
    // An empty frame will do, since the test looks at the request and not at the view. It is
    // created with the given owner, which takes care of its lifetime.
    TSubViewFrame* CreateView(ui::Component* owner) override { return new TSubViewFrame(owner); }
};

TEST_F(AddItemsRowActions, PhotosOpenForTheItemOrTheRecommendation) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // Brings in the recommendation's "Photos..." entry; without it the cases that tap the second
    // entry, or the one on the panel light's row, would find none.
    Controller()._isEnabledPhotoButtonAreaItem = true;
    RegisterAreaItemPhotosPopup([](const TAreaItemPhotosRequest& request) -> std::unique_ptr<TSubController> {
        return std::make_unique<PhotosStandIn>(request);
    });
    struct Unregister {
        ~Unregister() { RegisterAreaItemPhotosPopup(nullptr); }
    } unregister;
    // For the lamp's replacement the title is still the existing item's name, and the measure and
    // transformation IDs tell the two requests apart. An added item has no existing item, so its
    // own name is used.
    const struct {
        const char* row;
        int nth;  // which "Photos..." of the menu
        bool recommendation;
        const char* title;
        const char* measure;
        const char* transformation;
    } cases[] = {
        {"LED retrofit", 0, false, "Old Lamp", "", ""},
        {"LED retrofit", 1, true, "Old Lamp", "M-1", "T-1"},
        {"Panel light", 0, true, "Panel light", "M-3", "T-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.recommendation ? " (recommendation)" : ""));
        ASSERT_TRUE(OpenMenu(RowOf(QString::fromLatin1(c.row))));
        TapMenu(QStringLiteral("Photos..."), c.nth);
        // The photos popup is kept in another member than the schedule and info popups, which is
        // why this test looks at tempSubControllerUsesUNSAFE here and after closing.
        auto* popup = dynamic_cast<PhotosStandIn*>(Controller().tempSubControllerUsesUNSAFE.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->request.isRecommendation, c.recommendation);
        EXPECT_EQ(popup->request.title, QString::fromLatin1(c.title));
        EXPECT_EQ(popup->request.measureID, QString::fromLatin1(c.measure));
        EXPECT_EQ(popup->request.transforamtionID, QString::fromLatin1(c.transformation));
        // The area is filled in only for a recommendation; for an existing item it must be empty.
        EXPECT_EQ(popup->request.areaCompareID, c.recommendation ? il::AreaID(kitchen) : QString());
        // Closing it closes the menu too.
        popup->Done();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Controller().tempSubControllerUsesUNSAFE, nullptr);
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());
    }
}

TEST_F(AddItemsRowActions, ItemInfoOpensForTheRowInThisArea) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    std::optional<TSubControllerItemInfoDTO> request;
    Controller().itemInfoPresenter = [&](const TSubControllerItemInfoDTO& r) { request = r; };
    const int row = RowOf(QStringLiteral("LED retrofit"));
    ASSERT_TRUE(OpenMenu(row));
    TapMenu(QStringLiteral("Item Info"));
    ASSERT_TRUE(request.has_value());
    // The row's index in the list is also its index in the flattened collection, so the request
    // has to point at the item behind the row that was tapped.
    EXPECT_EQ(request->aiWithOptions, Controller().addItemModeData.flattenedAreaItemCollection[size_t(row)]->itemLink);
    // Although the lamp exists in the office as well, the request is confined to the area that is
    // open.
    EXPECT_EQ(request->areaIDs, QStringList{il::AreaID(kitchen)});
    EXPECT_EQ(request->measureEngine, Controller().measureEngine.get());
    EXPECT_FALSE(request->isAllowRecommendation);
    EXPECT_FALSE(request->isReadOnly);
    CloseMenu();
}

// ---- the recommended info of a recommendation in several areas ------------------------------------------

TEST_F(AddItemsRowActions, AChangedItemOfARecommendationInSeveralAreasAsksForAllAreas) {
    // The expected texts describe the whole measure M-1. With yes the one exchange gets the new
    // item for both areas. With no the kitchen's target leaves it and a new exchange is added at
    // the end, while the accessory stays as it was.
    const struct {
        const char* name;
        ui::TModalResult answer;
        const char* otherItem;  // a transformation item of another measure
        QStringList m1;
        QString message;
    } cases[] = {
        {"yes: all areas",
         ui::mrYes,
         "Panel light",
         {"exchange LED retrofit B: Kitchen x3 Office x3", "associated Lamp socket: Kitchen x3"},
         QString()},
        {"no: this area splits off",
         ui::mrNo,
         "Panel light",
         {"exchange LED retrofit: Office x3", "associated Lamp socket: Kitchen x3",
          "exchange LED retrofit B: Kitchen x3"},
         QString()},
        {"no, the name is taken: renamed",
         ui::mrNo,
         "LED retrofit B",
         {"exchange LED retrofit: Office x3", "associated Lamp socket: Kitchen x3",
          "exchange LED retrofit B - 1: Kitchen x3"},
         QStringLiteral("Item was renamed to LED retrofit B - 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = LampFile([&](TMeasures& document, const testsupport::StoredFile& f) {
            Measure* m1 = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
            il::Exchange(*m1, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                         {{il::AreaID(f.areas[0]), 3}, {il::AreaID(f.areas[1]), 3}});
            il::Accessory(*m1, QStringLiteral("A-1"), QStringLiteral("T-1"), QStringLiteral("Lamp socket"),
                          {{il::AreaID(f.areas[0]), 3}});
            Measure* m3 = NewMeasure(document, QStringLiteral("M-3"), QStringLiteral("Collection"));
            // The other measure sits in a third area, so it matters by its item's name alone. In
            // the last case that name equals the new one, which leads to the suffix " - 1" and the
            // extra message.
            il::Add(*m3, QStringLiteral("T-3"), QString::fromLatin1(c.otherItem), {{il::AreaID(f.areas[2]), 1}});
        });
        OpenKitchen(file);
        // The result is made up by hand and given to the close handler, as if the popup had been
        // filled in and closed. isHashChanged says that the item itself was changed, which is what
        // brings up the question.
        TSubControllerRecommendedInfoDTO result;
        result.measureID = QStringLiteral("M-1");
        result.tranformationID = QStringLiteral("T-1");
        result.areaID = il::AreaID(kitchen);
        result.jsonString = il::NewItemText(QStringLiteral("LED retrofit B"), QStringLiteral("H-NEW"));
        result.note = QStringLiteral("{\"Notes\":[]}");
        result.isHashChanged = true;
        const qsizetype shown = dialogs.Texts().size();
        // The answer has to be scripted before the close handler runs, because the handler asks
        // the question.
        dialogs.Script({c.answer});
        Controller().DoAddItemsRecommendedInfoClose(result);
        Answered();
        QStringList texts = dialogs.Texts().mid(shown);
        ASSERT_FALSE(texts.isEmpty());
        // The question is taken off the list here, so what remains must be the renaming message or
        // nothing at all.
        EXPECT_EQ(texts.takeFirst(), QStringLiteral("Make this change in all areas?"));
        EXPECT_EQ(texts, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(Describe(Controller().measureEngine->GetMeasure(QStringLiteral("M-1"))), c.m1);
        Leave();
    }
}

// The row's menu goes with the recommended info: after the pop-up's Done the area's
// rows show again, for each kind of recommendation row, also when nothing is written.
TEST_F(AddItemsRowActions, RecommendedInfoDoneClosesTheRowMenu) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    for (const char* text : {"LED retrofit", "      Lamp socket", "Panel light", "Fixture guard"}) {
        SCOPED_TRACE(text);
        const int row = RowOf(QString::fromLatin1(text));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(OpenMenu(row));
        TapMenu(QStringLiteral("Recommended Info"));
        auto* popup = dynamic_cast<TSubControllerRecommendedInfo*>(Controller().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        // Limits both screenshots to the first kind of row; the names are fixed, so later rows
        // would overwrite them.
        const bool first = row == RowOf(QStringLiteral("LED retrofit"));
        if (first) Screenshot(QStringLiteral("AddItemsRecommendedInfoOverTheRowMenu"));
        Tap(popup->Frame()->btnDone);
        Answered();
        if (first) Screenshot(QStringLiteral("AddItemsAfterRecommendedInfoDone"));
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());
        // Hiding the layer is not enough: its entries must be gone too, or the next menu would be
        // mixed with old ones.
        EXPECT_EQ(Screen().layMoreMenuItems->ChildrenCount(), 0);
    }
}

// The operating-schedule pop-ups take the row's menu with them, by Done and by
// Cancel: the next tap on a row's More... reaches the list, not the menu's layer.
TEST_F(AddItemsRowActions, OperatingSchedulePopupsCloseTheRowMenu) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // One entry per way to a schedule: the existing item's, the accessory's and the guard's. Each
    // is closed once by Done and once by Cancel.
    const struct {
        const char* row;
        const char* entry;
    } cases[] = {
        {"LED retrofit", "Change Operating Schedule"},
        {"      Lamp socket", "Change Recommended Operating Schedule"},
        {"Fixture guard", "Change Recommended Operating Schedule"},
    };
    for (const auto& c : cases) {
        for (const bool done : {true, false}) {
            SCOPED_TRACE(std::string(c.row) + (done ? ", Done" : ", Cancel"));
            const int row = RowOf(QString::fromLatin1(c.row));
            ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
            ASSERT_TRUE(OpenMenu(row));
            TapMenu(QString::fromLatin1(c.entry));
            auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(Controller().tempSubControllerUsesARC.get());
            ASSERT_NE(popup, nullptr);
            Tap(done ? popup->Frame()->btnDone : popup->Frame()->btnCancel);
            EXPECT_TRUE(Settle());
            // Comparing the address with the table's start picks out the first case without an
            // extra column.
            if (done && &c == cases) Screenshot(QStringLiteral("AddItemsAfterOperatingScheduleDone"));
            EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
            EXPECT_FALSE(Screen().rectMoreMenu->Visible());
            EXPECT_EQ(Screen().layMoreMenuItems->ChildrenCount(), 0);
        }
    }
}

// The controlled-items pop-ups name the control in their title: an existing control,
// the new item of an exchange of one and an added one. Done takes the row's menu with
// the pop-up.
TEST_F(AddItemsRowActions, ControlledItemsNameTheControlAndCloseTheRowMenu) {
    // The extra measures come in behind the usual four. One replaces the old fixture, so that row
    // now reads Smart fixture, and the other adds a sensor that has no existing item.
    testsupport::StoredFile file = KitchenFile([](TMeasures& document, const testsupport::StoredFile& f) {
        const QString k = il::AreaID(f.areas[0]);
        Measure* m5 = NewMeasure(document, QStringLiteral("M-5"), QStringLiteral("Collection"));
        // Exchange returns the new transformation, whose item text is replaced by one naming the
        // class Fixture. The class is what the mapping below recognises as a control.
        il::Exchange(*m5, QStringLiteral("T-5"), QStringLiteral("H-FIX"), QStringLiteral("Smart fixture"), {{k, 2}})
            ->actionV1->jsonObject = il::NewItemText(QStringLiteral("Smart fixture"), QStringLiteral("N-T-5"),
                                                     QStringLiteral("Fixture"));
        Measure* m6 = NewMeasure(document, QStringLiteral("M-6"), QStringLiteral("Collection"));
        il::Add(*m6, QStringLiteral("T-6"), QStringLiteral("Occupancy sensor"), {{k, 1}})->actionV1->jsonObject =
            il::NewItemText(QStringLiteral("Occupancy sensor"), QStringLiteral("N-T-6"), QStringLiteral("Sensor"));
    });
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Controls"));
    for (const char* cls : {"Fixture", "Sensor"}) {
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QString::fromLatin1(cls));
        mapping->SetIsControl(true);
        module->ClassMappings()->Add(mapping);
    }
    app->ObjectManager()->Save(module);
    AreaItemClassMappings().Initialize(*app->ObjectManager());
    OpenKitchen(file);

    // The replaced fixture offers the entry twice, first for the existing control and then for its
    // successor. The titles tell them apart: position 0 names Old Fixture, position 1 Smart
    // fixture.
    const struct {
        const char* row;
        int nth;  // the menu's entry of that title
        bool existing;
        const char* title;
    } cases[] = {
        {"Occupancy sensor", 0, false, "Controlled Items of [Kitchen] - Occupancy sensor"},
        {"Smart fixture", 0, true, "Controlled Items of [Kitchen] - Old Fixture"},
        {"Smart fixture", 1, false, "Controlled Items of [Kitchen] - Smart fixture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const int row = RowOf(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(OpenMenu(row));
        TapMenu(QStringLiteral("Controlled Items..."), c.nth);
        auto* shown = dynamic_cast<TSubControllerControlledItemsBase*>(Controller().tempSubControllerUsesARC.get());
        ASSERT_NE(shown, nullptr);
        // The base class serves both popups; whether it is the one for existing controls is seen
        // from the derived type.
        EXPECT_EQ(dynamic_cast<TSubControllerControlledItemsExisting*>(shown) != nullptr, c.existing);
        TSubViewControlledItemsExisting* frame = shown->Frame();
        EXPECT_EQ(frame->lblTitle->GetText(), QString::fromLatin1(c.title));
        const bool added = &c == cases;
        if (added) Screenshot(QStringLiteral("AddItemsControlledItemsOfAnAddedControl"));
        Tap(frame->btnDone);
        Answered();
        if (added) Screenshot(QStringLiteral("AddItemsAfterControlledItemsDone"));
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        EXPECT_FALSE(Screen().rectMoreMenu->Visible());
        EXPECT_EQ(Screen().layMoreMenuItems->ChildrenCount(), 0);
    }
}

TEST_F(AddItemsRowActions, ARecommendedInfoWithoutTransformationOpensAndWritesNothing) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    const int row = RowOf(QStringLiteral("Panel light"));
    ASSERT_GE(row, 0);
    std::optional<TSubControllerRecommendedInfoDTO> request;
    Controller().recommendedInfoPresenter = [&](const TSubControllerRecommendedInfoDTO& r,
                                                std::function<void(const TSubControllerRecommendedInfoDTO&)> closed) {
        // Keeps the request and closes at once with the same values, so the close handler is also
        // run with empty IDs.
        request = r;
        closed(r);
    };
    // The transformation goes away under the shown row.
    Controller().measureEngine->DeleteTransformation(QStringLiteral("T-3"), QStringLiteral("M-3"));
    ASSERT_TRUE(OpenMenu(row));
    TapMenu(QStringLiteral("Recommended Info"));
    ASSERT_TRUE(request.has_value());
    // The row outlived its transformation, so there is nothing to fill the request with. It must
    // open with an empty item and no measure ID, and closing it must not fail.
    EXPECT_TRUE(request->jsonString.isEmpty());
    EXPECT_TRUE(request->measureID.isEmpty());
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(Screen().rectMoreMenu->Visible()) << "the menu went with the pop-up";
}

// ---- removals --------------------------------------------------------------------------------------------

TEST_F(AddItemsRowActions, RemovingAnExistingItemRemovesOnlyThisAreasOccurrences) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The dialogs recorded so far are left out by position, so the check sees just what the
    // removal brought up.
    const qsizetype shown = dialogs.Texts().size();
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("LED retrofit"))));
    // Without a position this is the first "Remove", the existing item's, and not the one of its
    // replacement.
    TapMenu(QStringLiteral("Remove"));
    Answered();
    EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QStringLiteral("Do you want to delete this Item?")});
    // Recorded as deleted in its history; the office's lamp stays.
    const auto deleted = [](const TIBF_AreaItem* item) {
        return JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault())->itemState ==
               JSONModel_AreaItemObjectState::iosDeleted;
    };
    EXPECT_TRUE(deleted(oldLamp));
    EXPECT_FALSE(deleted(file.items[2]));
    // Removing the lamp from the kitchen takes the kitchen's target of its exchange along, shown
    // here as -2 for deleted. The office's target keeps its 3.
    EXPECT_EQ(TargetCount(QStringLiteral("M-1"), QStringLiteral("T-1"), kitchen), -2);
    EXPECT_EQ(TargetCount(QStringLiteral("M-1"), QStringLiteral("T-1"), office), 3);
    EXPECT_FALSE(AreaRowTexts().contains(QStringLiteral("LED retrofit")));
    EXPECT_FALSE(Screen().rectMoreMenu->Visible());
}

// Marks one target as read-only and tries to remove the row that depends on it. The user is asked
// first and refused after agreeing, and neither the rows nor the stored items may change.
TEST_F(AddItemsRowActions, ReadOnlyMeasuresRefuseTheRemovals) {
    const struct {
        const char* row;
        const char* readOnly;  // the transformation whose first target is read-only
        int nth;               // which "Remove" of the menu
        QString warning;
    } cases[] = {
        {"LED retrofit", "T-1", 0, kReadOnlyAssociated},
        {"Panel light", "T-3", 0, kReadOnlyMeasure},
        {"      Lamp socket", "A-1", 0, kReadOnlyItem},
        {"Fixture guard", "T-4", 0, kReadOnlyItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        testsupport::StoredFile file = KitchenFile();
        OpenKitchen(file);
        // The ID in the table exists in one of these measures; the lookup gives null for the
        // others, so the table needs no column for the measure.
        for (const QString& measure : {QStringLiteral("M-1"), QStringLiteral("M-3"), QStringLiteral("M-4")})
            if (TransformationV1* t = Transformation(measure, QString::fromLatin1(c.readOnly)))
                t->actionV1->targets[0]->isReadOnly = true;
        const QStringList before = AreaRowTexts();
        const qsizetype shown = dialogs.Texts().size();
        // The question still comes before the refusal, so an OK must be ready for it.
        dialogs.Script({ui::mrOk});
        ASSERT_TRUE(OpenMenu(RowOf(QString::fromLatin1(c.row))));
        TapMenu(QStringLiteral("Remove"), c.nth);
        Answered();
        // The first new text is the question and the second the warning. value(1) gives an empty
        // string when there is no second one, so the check fails cleanly instead of reading past
        // the end.
        EXPECT_EQ(dialogs.Texts().mid(shown).value(1), c.warning);
        EXPECT_EQ(AreaRowTexts(), before);
        EXPECT_EQ(ItemsIn(kitchen), (QStringList{QStringLiteral("Old Lamp x3"), QStringLiteral("Old Fixture x2")}));
        Leave();
    }
}

// Read-only is a property of the targets. With none left there is nothing to refuse the removal,
// so the question is the single dialog and the row goes.
TEST_F(AddItemsRowActions, ARecommendationWhoseTargetsAreGoneIsNotReadOnly) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    // The accessory's targets go away under the shown row.
    Transformation(QStringLiteral("M-1"), QStringLiteral("A-1"))->actionV1->targets.Clear();
    const qsizetype shown = dialogs.Texts().size();
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("      Lamp socket"))));
    TapMenu(QStringLiteral("Remove"));
    Answered();
    EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QStringLiteral("Do you want to delete this Item?")});
    EXPECT_FALSE(AreaRowTexts().contains(QStringLiteral("      Lamp socket")));
}

TEST_F(AddItemsRowActions, RemovingRecommendationsAsksAndTakesTheirTargetsOut) {
    // Position 1 in the lamp's menu is the replacement's "Remove", which asks about a
    // recommendation; the other rows ask about an item. The guard is tried twice, and on Cancel
    // its target must keep the count of 3.
    const struct {
        const char* row;
        int nth;
        QString question;
        ui::TModalResult answer;
        const char* measure;
        const char* id;
        int count;  // of the target in the kitchen afterwards (-2 deleted)
    } cases[] = {
        {"LED retrofit", 1, QStringLiteral("Do you want to delete this Recommendation?"), ui::mrOk, "M-1", "T-1", -2},
        {"Panel light", 0, QStringLiteral("Do you want to delete this Item?"), ui::mrOk, "M-3", "T-3", -2},
        {"      Lamp socket", 0, QStringLiteral("Do you want to delete this Item?"), ui::mrOk, "M-1", "A-1", -2},
        {"Fixture guard", 0, QStringLiteral("Do you want to delete this Item?"), ui::mrOk, "M-4", "T-4", -2},
        {"Fixture guard", 0, QStringLiteral("Do you want to delete this Item?"), ui::mrCancel, "M-4", "T-4", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // A new file for each case, as the removals would otherwise add up and the guard would be
        // gone before its second turn.
        testsupport::StoredFile file = KitchenFile();
        OpenKitchen(file);
        const qsizetype shown = dialogs.Texts().size();
        dialogs.Script({c.answer});
        ASSERT_TRUE(OpenMenu(RowOf(QString::fromLatin1(c.row))));
        TapMenu(QStringLiteral("Remove"), c.nth);
        Answered();
        EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{c.question});
        const Measure* m = Controller().measureEngine->GetMeasure(QString::fromLatin1(c.measure));
        // Stays -1 if the measure, the transformation or its kitchen target is not there. A
        // removal that dropped the target from the list, instead of marking it, would therefore
        // fail the check for -2.
        int count = -1;
        if (m)
            for (const TransformationV1* t : m->transformations)
                if (t->id == QString::fromLatin1(c.id))
                    for (const AreaTarget* target : t->actionV1->targets)
                        if (target->areaCompareID == il::AreaID(kitchen))
                            count = target->isDeleted ? -2 : target->count;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(AreaRowTexts().contains(QString::fromLatin1(c.row)), c.answer != ui::mrOk);
        // Holds in every case, also when the exchange itself is removed from the kitchen: the
        // office's share of it is not touched.
        EXPECT_EQ(TargetCount(QStringLiteral("M-1"), QStringLiteral("T-1"), office), 3);
        // After Cancel the menu is still open and is closed by hand before leaving.
        if (c.answer != ui::mrOk) {
            Tap(Screen().rectMoreMenu);
            EXPECT_TRUE(Settle());
        }
        Leave();
    }
}

// ---- the list's height ---------------------------------------------------------------------------------

TEST_F(AddItemsRowActions, UpAndDownSplitTheTab) {
    testsupport::StoredFile file = KitchenFile();
    OpenKitchen(file);
    TListViewDisplay& v = Screen();
    ASSERT_EQ(v.layAddItemsAreaItems->Height(), 280);
    EXPECT_EQ(v.btnUpDown->GetText(), QStringLiteral("Down"));
    Tap(v.btnUpDown);
    // Worked out again at each call from the current heights, as it is used before and after the
    // window changes: the list gets the tab's height less the search header and 200 points for the
    // search results.
    const auto openedOut = [&] { return v.tcMode->Height() - (v.rectAddItemSearchCatalogHeader->Height() + 200); };
    EXPECT_EQ(v.layAddItemsAreaItems->Height(), openedOut());
    EXPECT_EQ(v.btnUpDown->GetText(), QStringLiteral("Up"));
    // Opened out, the rows follow the window's height; the search keeps its 200 points.
    const float designed = v.tcMode->Height();
    // The tab control takes up the whole change in height. Against the 1024 at the start, a window
    // of 800 makes it 224 less and one of 1200 makes it 176 more.
    for (const int height : {800, 1200}) {
        SCOPED_TRACE(height);
        host->Widget()->resize(768, height);
        Drain();
        EXPECT_EQ(v.tcMode->Height(), designed + float(height - 1024));
        EXPECT_EQ(v.layAddItemsAreaItems->Height(), openedOut());
    }
    Screenshot(QStringLiteral("AddItemsTab_OpenedOutTallWindow"));
    Tap(v.btnUpDown);
    EXPECT_EQ(v.layAddItemsAreaItems->Height(), 280);
    EXPECT_EQ(v.btnUpDown->GetText(), QStringLiteral("Down"));
    // At 280 they stay 280 whatever the window's height.
    host->Widget()->resize(768, 900);
    Drain();
    EXPECT_EQ(v.layAddItemsAreaItems->Height(), 280);
    // Puts the window back to the height it had at the start of the test.
    host->Widget()->resize(768, 1024);
    Drain();
    EXPECT_TRUE(Settle());
}

// ---- a session on an installation file ----------------------------------------------------------------

TEST_F(RowCheckBox, AnInstallersSessionIsStored) {
    // Goes through a whole visit with a schedule change, a tick and a removal, and then reads all
    // three back from the store, to see that none of them undoes another.
    testsupport::StoredFile file = KindFile(5, false, [](TMeasures& document, const testsupport::StoredFile& f) {
        Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                     {{il::AreaID(f.areas[0]), 3}});
        Measure* m3 = NewMeasure(document, QStringLiteral("M-3"), QStringLiteral("Collection"));
        il::Add(*m3, QStringLiteral("T-3"), QStringLiteral("Panel light"), {{il::AreaID(f.areas[0]), 1}});
    });
    // The IDs are noted at the start, since the records are looked up by them in a second manager
    // after the visit.
    const rtl::TGUID fileID = file.file->ID;
    const rtl::TGUID lampID = oldLamp->ID;
    OpenKitchen(file);

    // The schedule of the old lamp.
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("LED retrofit"))));
    Screenshot(QStringLiteral("AddItemsRowMenu"));
    TapMenu(QStringLiteral("Change Operating Schedule"));
    auto* schedule = dynamic_cast<TSubControllerOperatingSchedule*>(Controller().tempSubControllerUsesARC.get());
    ASSERT_NE(schedule, nullptr);
    TypeInto(schedule->Frame()->edtHoursPerYear, QStringLiteral("8736"));
    Tap(schedule->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(Screen().rectMoreMenu->Visible());  // gone with the pop-up

    // The exchange ticked installed.
    const int lamp = RowOf(QStringLiteral("LED retrofit"));
    // The row is looked up after the schedule popup has closed, and the same index serves for the
    // tap and the glyph, as nothing is added or removed in between.
    ASSERT_TRUE(clickRowButton(AreaList(), lamp, QStringLiteral("Checkbox")));
    SettleList(AreaList());
    EXPECT_EQ(CheckGlyph(lamp), QStringLiteral("U"));

    // The panel light removed.
    dialogs.Script({ui::mrOk});
    // The removal comes after the tick, so it also shows that taking a target out leaves the
    // installed mark of the other measure in place.
    ASSERT_TRUE(OpenMenu(RowOf(QStringLiteral("Panel light"))));
    TapMenu(QStringLiteral("Remove"));
    Answered();
    EXPECT_FALSE(AreaRowTexts().contains(QStringLiteral("Panel light")));

    // Leaving stores the measures; the file is read afresh from the store.
    Tap(Screen().btnAddItemsBack);
    EXPECT_TRUE(Settle());
    Leave();
    // Another manager on the store, that has loaded nothing.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* reloaded = store.Find<TIBF_File>(fileID);
    ASSERT_NE(reloaded, nullptr);
    // A different object for the same ID proves that the file was loaded again and is not the one
    // the screen has been changing.
    ASSERT_NE(reloaded, file.file);
    // An engine of its own reads the measures from the stored file, independent of the
    // controller's engine and whatever that still holds in memory.
    TMeasuresEngine engine;
    engine.SetFile(reloaded);
    const AreaTarget* installed =
        engine.GetOccurence(QStringLiteral("T-1"), QStringLiteral("M-1"), il::AreaID(kitchen));
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->availableIndicator, 1);
    EXPECT_FALSE(installed->installationDateTime.isEmpty());
    // The removed target is no longer found as an occurrence, while the ticked one above still has
    // its indicator and its installation time.
    EXPECT_EQ(engine.GetOccurence(QStringLiteral("T-3"), QStringLiteral("M-3"), il::AreaID(kitchen)), nullptr);
    const TIBF_AreaItem* lampAgain = store.Find<TIBF_AreaItem>(lampID);
    ASSERT_NE(lampAgain, nullptr);
    // The schedule was changed on the existing lamp, so it is read from the item and not from a
    // target of the measures.
    EXPECT_EQ(lampAgain->Operating_Schedule().ValueOrDefault(0), 8736);
}

}  // namespace
