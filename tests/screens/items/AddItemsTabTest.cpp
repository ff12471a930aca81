// The add-items tab of the item list, driven through the window as a user does: the
// tab entered with the round button or by an opener's request for an area and left
// again, the area field with its drop-down, the "Add Measure" toggle and the prompts
// of the modes, the rows of the area's items for each kind, and the search list with
// the file's items and measures before the capped catalogue rows.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/DynamicUIConfiguration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/LogCapture.h"

using screentest::RowProbe;
namespace il = itemlisttest;

namespace {

// Checks the tab from both sides: tests act through its controls, then compare the rows on the
// screen with the controller's mode, current area and view model. A test saves a file, opens it,
// types an area name, since the area rows and most actions depend on the chosen area, and ends
// with Leave. Items and measures edited after the file is saved are stored again before the tab is
// opened. Rows are read back as RowProbe values, whose buttons are looked up by the names below.
const QString kTabMiddleLeft = QStringLiteral("ButtonMiddleLeft");
// The same two middle buttons serve both lists with different meanings. In an area row the left
// one is "This Area" with the count and the right one is compared by visibility; in a search row
// the left one is "Used" and the right one is "This Area".
const QString kTabMiddleRight = QStringLiteral("ButtonMiddleRight");
const QString kTabRight = QStringLiteral("ButtonRight");
// Rows without a check box lack this button altogether, so the tests ask HasButton before they
// read its text or glyphs.
const QString kTabCheckbox = QStringLiteral("Checkbox");

class AddItemsTab : public il::AddItemsFixture {
protected:
    // Asks the fixture for the screen at each call. Tests that keep the reference in a local take
    // it after OpenAddTab.
    TListViewDisplay& S() const { return Screen(); }

    // Kitchen (T8 lamp x4 at 4368 hours, Exit sign, Old lamp with a count of 0),
    // Office; the T8 lamps with three replacements, the first with an accessory; a
    // battery pack for the exit sign; an occupancy sensor added in the kitchen.
    testsupport::StoredFile KitchenFile(int kind, bool hideSchedules = false) {
        testsupport::ProgramSwitches switches;
        switches.IsHideOperatingScheduleFunctionality = hideSchedules;
        TIBF_Program* program = files->AddProgram(QStringLiteral("Program"), {}, switches);
        testsupport::StoredFile file = files->File(QStringLiteral("Acme Bakery"))
                                           .Kind(kind)
                                           .Program(program)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 3)
                                           .Area(QStringLiteral("Office"), 1)
                                           .Save();
        // Items are numbered in the order of the areas: the kitchen's three are items[0] to
        // items[2], and items[3], the thermostat, is the one in the office.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
        // No other item gets a schedule here, which is why the exit sign and the old lamp read
        // "Operating schedule: 0" in the area rows.
        file.items[0]->SetOperating_Schedule(4368.0);
        il::SetItem(file.items[1], QStringLiteral("Exit sign"), QStringLiteral("H-EXIT"), 1);
        // A stored count of 0 is the edge case of this item: both the area list and the search
        // list show it as 1.
        il::SetItem(file.items[2], QStringLiteral("Old lamp"), QStringLiteral("H-OLD"), 0);
        il::SetItem(file.items[3], QStringLiteral("Thermostat"), QStringLiteral("H-TSTAT"), 1);
        // Measures refer to an area by its ID, so the ID is taken from the saved file before the
        // targets are built. Each target pairs an area ID with a count, such as the kitchen with
        // 4.
        const QString kitchen = il::AreaID(file.areas[0]);
        il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // T-1, T-2 and T-3 all replace H-T8 in the same area. The area list folds them into
            // one row led by the first, "LED lamp kit", with "(+2 more options)" for the other
            // two, so their order here matters.
            il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED lamp kit"),
                         {{kitchen, 4}});
            il::Exchange(*m, QStringLiteral("T-2"), QStringLiteral("H-T8"), QStringLiteral("LED tube"), {{kitchen, 4}});
            il::Exchange(*m, QStringLiteral("T-3"), QStringLiteral("H-T8"), QStringLiteral("LED panel"),
                         {{kitchen, 4}});
            // The accessory hangs on transformation T-1 and not on an item, so its row follows the
            // LED lamp kit's row, indented.
            il::Accessory(*m, QStringLiteral("T-4"), QStringLiteral("T-1"), QStringLiteral("Lamp socket"),
                          {{kitchen, 4}});
            // An added item replaces nothing, so it names no existing item's handle and its row
            // has no detail text.
            il::Add(*m, QStringLiteral("T-5"), QStringLiteral("Occupancy sensor"), {{kitchen, 1}});
            // Tied to the exit sign without replacing it: the exit sign keeps its own row and the
            // battery pack follows as "For "Exit sign"".
            il::AssociatedToExisting(*m, QStringLiteral("T-6"), QStringLiteral("H-EXIT"), QStringLiteral("Battery pack"),
                                     {{kitchen, 1}});
        });
        // The items and measures above were changed after Save, so they are stored once more
        // before a test opens the file.
        il::Store(*app);
        return file;
    }

    // A file of `areas` areas "Area 1" ... and a kitchen, without items.
    testsupport::StoredFile AreasFile(int areas) {
        testsupport::FileBuilder builder = files->File(QStringLiteral("Areas")).Kind(0).Stage(1);
        for (int i = 1; i <= areas; ++i) builder.Area(QStringLiteral("Area %1").arg(i), 0);
        // The kitchen is added last, so its index equals the argument: areas[7] for AreasFile(7),
        // areas[0] for AreasFile(0). The file holds one area more than was asked for.
        builder.Area(QStringLiteral("Kitchen"), 0);
        return builder.Save();
    }
};

TEST_F(AddItemsTab, AnOpenerAsksForAnAreaAndLeavingReturnsToTheAllItemsTab) {
    testsupport::StoredFile file = KitchenFile(0);
    // The request has to be in place before Open, which acts on it. Plain Open is used and not
    // OpenAddTab, because the request itself must bring up the tab.
    app->currentListViewStartup.mode = int32_t(TListViewStartupMode::lvsArea);
    app->currentListViewStartup.areaName = QStringLiteral("Kitchen");
    Open(file.file);
    EXPECT_EQ(S().tcMode->ActiveTab(), S().taAddItems);
    EXPECT_EQ(S().edtAddAdrea->GetText(), QStringLiteral("Kitchen"));
    EXPECT_EQ(Controller().addItemModeData.currentArea, file.areas[0]);
    // The current area is kept twice, in the controller's mode data and in the application object,
    // and the two must agree.
    EXPECT_EQ(app->currentArea, file.areas[0]);
    EXPECT_EQ(S().NavigationHeader1->lblTitle->GetText(), QStringLiteral("Area and Item"));
    EXPECT_FALSE(AreaRows().empty());

    // The round back button: the all-items tab, titled again.
    Tap(S().btnAddItemsBack);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(S().tcMode->ActiveTab(), S().taAllItems);
    EXPECT_EQ(S().NavigationHeader1->lblTitle->GetText(), QStringLiteral("Items"));
    // The view model goes when the tab is left, so vmAddItem may be used only while the add-items
    // tab is showing.
    EXPECT_EQ(Controller().vmAddItem, nullptr);

    // Leaving the screen resets the request: the next entry opens the all-items tab.
    Leave();
    EXPECT_EQ(app->currentListViewStartup.mode, int32_t(TListViewStartupMode::lvsDefault));
    Open(file.file);
    EXPECT_EQ(S().tcMode->ActiveTab(), S().taAllItems);
    Leave();
}

TEST_F(AddItemsTab, TheAreaFieldSelectsIgnoringCaseAndItsDropDownFollowsTheText) {
    testsupport::StoredFile file = AreasFile(7);
    OpenAddTab(file.file);
    TListViewDisplay& s = S();

    // An empty field in a file with areas: no prompt to create one (ItemListViewTest).
    EXPECT_FALSE(s.lblNoArea->Visible());

    struct Case {
        const char* typed;
        int rows;
        float height;  // the drop-down's height when it shows
        int area;      // the area selected (-1: none)
    };
    // The rows are typed in turn on one open tab, and their order matters: "zzz" comes last
    // because a text without a match keeps the drop-down hidden for the texts after it. "area"
    // matches seven names at 40 each, which would be 280, so the height stops at 200. "kit"
    // matches one name but selects nothing, as selection needs the whole name.
    const Case cases[] = {
        {"area", 7, 200, -1},      // five rows of 40 at most
        {"kit", 1, 40, -1},
        {"kitchen", 1, 40, 7},     // another letter case selects the area
        {"AREA 3", 1, 40, 2},
        {"zzz", 0, 0, -1},         // no match: hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeArea(QString::fromLatin1(c.typed));
        EXPECT_EQ(s.lbAreas->Count(), c.rows);
        EXPECT_EQ(s.lbAreas->Visible(), c.rows > 0);
        if (c.rows > 0) {
            EXPECT_EQ(s.lbAreas->Height(), c.height);
        }
        // The index is converted to size_t only when an area is expected; -1 stands for no
        // selection and is compared with nullptr.
        EXPECT_EQ(Controller().addItemModeData.currentArea, c.area < 0 ? nullptr : file.areas[size_t(c.area)]);
        EXPECT_FALSE(s.lblNoArea->Visible());
    }
    // With no match the drop-down stays hidden until the field is entered again.
    TypeArea(QStringLiteral("kit"));
    EXPECT_FALSE(s.lbAreas->Visible());
    // Typing in the search field takes the input away from the area field, so the next TypeArea
    // enters it afresh and the drop-down may show again.
    Search(QString());
    TypeArea(QStringLiteral("kit"));
    ASSERT_TRUE(s.lbAreas->Visible());
    Screenshot(QStringLiteral("AddItemsTab_AreaDropDown"));
    // Picking from the list completes the typed "kit" to the full name, selects the area and
    // closes the list in one step.
    TapAreaInDropDown(QStringLiteral("Kitchen"));
    EXPECT_EQ(s.edtAddAdrea->GetText(), QStringLiteral("Kitchen"));
    EXPECT_EQ(Controller().addItemModeData.currentArea, file.areas[7]);
    EXPECT_FALSE(s.lbAreas->Visible());
    Leave();
}

TEST_F(AddItemsTab, TheAreaMenuOpensAreaInfoForTheExactNameOnly) {
    testsupport::StoredFile file = AreasFile(0);
    OpenAddTab(file.file);
    struct Case {
        const char* typed;
        bool withArea;
    };
    // Typing "kitchen" does select the area, as the test before shows, but the menu compares the
    // exact spelling. The popup then opens without an area and takes the typed text as the name.
    for (const Case& c : {Case{"kitchen", false}, Case{"Kitchen", true}}) {
        SCOPED_TRACE(c.typed);
        TypeArea(QString::fromLatin1(c.typed));
        Tap(S().btnAddAreaMore);
        // The controller keeps the popup through a base type, so the cast also checks which popup
        // was opened: with none, or one of another class, the result is null and the assertion
        // stops the test.
        auto* popup = dynamic_cast<TSubControllerLVAreaInfo*>(Controller().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->dto.area, c.withArea ? file.areas[0] : nullptr);
        EXPECT_EQ(popup->Frame()->edtAreaName->GetText(), QString::fromLatin1(c.typed));
        // Cancelling makes the controller drop the popup, so the popup pointer must not be used
        // after this tap.
        Tap(popup->Frame()->btnCancel);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    }
    // Opening the info for the unmatched "kitchen" and cancelling must not leave a second area in
    // the file.
    EXPECT_EQ(file.file->Areas()->Count(), 1);
    Leave();
}

TEST_F(AddItemsTab, TheAddMeasureToggleLocksTheAreaAndEachModeHasItsPrompt) {
    testsupport::StoredFile file = KitchenFile(0);
    OpenAddTab(file.file);
    TListViewDisplay& s = S();
    // The area is chosen first because the toggle refuses to start without one.
    TypeArea(QStringLiteral("Kitchen"));
    EXPECT_EQ(s.edtAddSearchCatalog->TextPrompt(), QStringLiteral("Search Existing Items and Measures"));

    // These controls could change the area or leave the screen while a measure is being added, so
    // the toggle disables them together. The round back button is checked apart from them because
    // it is hidden and not disabled.
    const std::vector<ui::Control*> locked{s.lvAddItemsInArea, s.edtAddAdrea, s.btnAddAreaMore,
                                           s.NavigationHeader1->btnLeft};
    Tap(s.btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(s.btnAddAdditionalItem->GetText(), QStringLiteral("Cancel"));
    for (ui::Control* control : locked) EXPECT_FALSE(control->Enabled()) << control->Name().toStdString();
    EXPECT_FALSE(s.btnAddItemsBack->Visible());
    EXPECT_EQ(Controller().addItemModeData.mode, TAddItemMode::aiModeRecommendAdditional);
    EXPECT_EQ(s.edtAddSearchCatalog->TextPrompt(), QStringLiteral("Search Measure"));
    // The additional rows: the measures' new items, then recommended catalogue items.
    EXPECT_TRUE(SearchRowTexts().contains(QStringLiteral("LED panel")));
    EXPECT_TRUE(SearchRowTexts().contains(QStringLiteral("LED lamp kit 4ft")));
    EXPECT_FALSE(SearchRowTexts().contains(QStringLiteral("Manual thermostat")));

    // The same button ends the mode it started, so this second tap must undo everything the first
    // one changed: caption, locks, back button, mode and prompt.
    Tap(s.btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(s.btnAddAdditionalItem->GetText(), QStringLiteral("Add Measure"));
    for (ui::Control* control : locked) EXPECT_TRUE(control->Enabled()) << control->Name().toStdString();
    EXPECT_TRUE(s.btnAddItemsBack->Visible());
    EXPECT_EQ(Controller().addItemModeData.mode, TAddItemMode::aiModeAddExisting);
    EXPECT_EQ(s.edtAddSearchCatalog->TextPrompt(), QStringLiteral("Search Existing Items and Measures"));

    // The recommend mode for an existing item.
    Controller().addItemModeData.areaItemExisting = file.items[0];
    Controller().SetAddItemMode(TAddItemMode::aiModeRecommend);
    EXPECT_EQ(s.edtAddSearchCatalog->TextPrompt(), QStringLiteral("Search Matching Measure"));
    // The mode is put back so that the screen is left in the mode the tab was opened with.
    Controller().SetAddItemMode(TAddItemMode::aiModeAddExisting);
    Leave();
}

TEST_F(AddItemsTab, AddMeasureWithoutAnAreaSaysSoAndLeavesTheTabUsable) {
    testsupport::StoredFile file = KitchenFile(0);
    OpenAddTab(file.file);
    TListViewDisplay& s = S();
    // The test rests on this precondition: with an area already chosen the tap would start the
    // mode and show no message.
    ASSERT_TRUE(s.edtAddAdrea->GetText().isEmpty());

    Tap(s.btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    // An assertion and not an expectation, because back() on the next line needs at least one
    // record.
    ASSERT_FALSE(dialogs.Records().empty());
    EXPECT_EQ(dialogs.Records().back().text,
              QStringLiteral("Please choose or create an area before adding a measure."));
    Drain();
    // Still in add-existing: the area can be chosen and the screen left.
    EXPECT_EQ(s.btnAddAdditionalItem->GetText(), QStringLiteral("Add Measure"));
    // The toggle's state lives in this flag as well as in the mode, so both must be unchanged
    // after the refusal. If only one were, the caption and the behaviour could part ways.
    EXPECT_FALSE(Controller().modeAddItemAddAdditionalRecommendation);
    EXPECT_EQ(Controller().addItemModeData.mode, TAddItemMode::aiModeAddExisting);
    for (ui::Control* control : std::initializer_list<ui::Control*>{s.lvAddItemsInArea, s.edtAddAdrea,
                                                                    s.btnAddAreaMore, s.NavigationHeader1->btnLeft})
        EXPECT_TRUE(control->Enabled()) << control->Name().toStdString();
    EXPECT_TRUE(s.btnAddItemsBack->Visible());
    EXPECT_TRUE(s.btnAddItemsBack->Enabled());
    Screenshot(QStringLiteral("AddItemsTab_AddMeasureWithoutArea"));

    // With the area chosen the measure can be added.
    TypeArea(QStringLiteral("Kitchen"));
    // The refused tap must not have used up the toggle: the first tap now starts the mode, and the
    // second one cancels it so that the screen can be left.
    Tap(s.btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(s.btnAddAdditionalItem->GetText(), QStringLiteral("Cancel"));
    Tap(s.btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    Leave();
}

// One expected row of the area list. The colour is alpha, red, green, blue: 0xFFD6EFD5 for rows
// that come from a measure and 0xFFFFFFFF for existing items. The count is text, as the button
// shows it, and recommend says whether the middle right button is visible.
struct AreaRowCase {
    const char* text;
    const char* det1;
    const char* det2;
    ui::TAlphaColor color;
    const char* count;
    bool recommend;
};

// Compares by position, so the order of the rows is checked too. The size is asserted first, which
// keeps rows[i++] in range; a failed assertion leaves this helper only, and the calling test goes
// on.
void ExpectAreaRows(const std::vector<RowProbe>& rows, std::initializer_list<AreaRowCase> expected) {
    ASSERT_EQ(rows.size(), expected.size());
    size_t i = 0;
    for (const AreaRowCase& c : expected) {
        SCOPED_TRACE(c.text);
        const RowProbe& row = rows[i++];
        EXPECT_EQ(row.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(row.Det1, QString::fromUtf8(c.det1));
        EXPECT_EQ(row.Det2, QString::fromUtf8(c.det2));
        EXPECT_EQ(row.BackgroundColor(), c.color) << QString::number(row.BackgroundColor(), 16).toStdString();
        EXPECT_EQ(row.Button(kTabMiddleLeft).Text, QStringLiteral("This Area"));
        EXPECT_EQ(row.Button(kTabMiddleLeft).ForegroundGlyph, QString::fromLatin1(c.count));
        EXPECT_EQ(row.Button(kTabMiddleRight).Visible, c.recommend);
        EXPECT_EQ(row.Button(kTabRight).Text, QStringLiteral("More..."));
    }
}

TEST_F(AddItemsTab, TheAreaListShowsEachKindOfRow) {
    testsupport::StoredFile file = KitchenFile(0);
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // The T8 lamp has no row of its own, since the kit's row stands for it and names it. The
    // thermostat is missing because it belongs to the office. Existing items and the leading
    // replacement offer the recommend button; the accessory, the battery pack and the added sensor
    // do not.
    ExpectAreaRows(AreaRows(),
                   {{"LED lamp kit", " Replaces (+2 more options) \"T8 lamp\"", "", 0xFFD6EFD5, "4", true},
                    {"      Lamp socket", "      --Associated Measure--", "", 0xFFD6EFD5, "4", false},
                    {"Exit sign", "", "Operating schedule: 0 [hours/year]  /  ", 0xFFFFFFFF, "1", true},
                    {"Battery pack", "For \"Exit sign\"", "(Lamp)", 0xFFD6EFD5, "1", false},
                    {"Old lamp", "", "Operating schedule: 0 [hours/year]  /  ", 0xFFFFFFFF, "1", true},
                    {"Occupancy sensor", "", "", 0xFFD6EFD5, "1", false}});
    // No check boxes on a site assessment.
    for (const RowProbe& row : AreaRows()) EXPECT_FALSE(row.HasButton(kTabCheckbox)) << row.Text.toStdString();
    Screenshot(QStringLiteral("AddItemsTab_AreaRows"));
    Leave();
}

TEST_F(AddItemsTab, ExistingRowsShowTheScheduleUnlessTheProgramHidesIt) {
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        testsupport::StoredFile file = files->File(QStringLiteral("Plain"))
                                           .Kind(0)
                                           .Program(files->AddProgram(QStringLiteral("P"), {}, [&] {
                                               // The switches are filled in a lambda called on the
                                               // spot, so that each round of the loop gets its own
                                               // program with the schedule hidden or shown.
                                               testsupport::ProgramSwitches s;
                                               s.IsHideOperatingScheduleFunctionality = hide;
                                               return s;
                                           }()))
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Save();
        il::SetItem(file.items[0], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 2);
        file.items[0]->SetOperating_Schedule(4368.0);
        il::Store(*app);
        OpenAddTab(file.file);
        TypeArea(QStringLiteral("Kitchen"));
        const std::vector<RowProbe> rows = AreaRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text, QStringLiteral("Old Lamp"));
        if (hide) {
            // With the schedule hidden the detail is the item's kind alone, without the schedule
            // text or the separating slash.
            EXPECT_EQ(rows[0].Det2, QStringLiteral("Lighting"));
        } else {
            // Only the start is compared, which leaves what follows the slash open. The stored
            // 4368.0 has to appear without decimals.
            EXPECT_TRUE(rows[0].Det2.startsWith(QStringLiteral("Operating schedule: 4368 [hours/year]  /  ")))
                << rows[0].Det2.toStdString();
        }
        Leave();
    }
}

TEST_F(AddItemsTab, InstallationFilesShowTheProgressOfEachRecommendation) {
    testsupport::StoredFile file = KitchenFile(5);
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        // The first transformation of the first measure is T-1, the LED lamp kit. Only its kitchen
        // target is marked, so one row of the list should show as installed.
        TransformationV1* kit = measures.items[0]->transformations[0];
        il::MarkTargets(*kit, il::TargetState::Installed, {il::AreaID(file.areas[0])});
    });
    il::Store(*app);
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    const std::vector<RowProbe> rows = AreaRows();
    ASSERT_FALSE(rows.empty());
    for (const RowProbe& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        // These two are existing items without a replacement, so there is nothing to install and
        // no check box.
        if (row.Text == QStringLiteral("Exit sign") || row.Text == QStringLiteral("Old lamp")) {
            EXPECT_FALSE(row.HasButton(kTabCheckbox));
            continue;
        }
        ASSERT_TRUE(row.HasButton(kTabCheckbox));
        EXPECT_EQ(row.Button(kTabCheckbox).Text, QStringLiteral("Installed"));
        EXPECT_EQ(row.Button(kTabCheckbox).BackgroundGlyph, QStringLiteral("h"));
        // Every recommendation has the box, but the foreground glyph appears for the kit alone.
        // Its accessory, the Lamp socket, hangs on the same transformation and must still show an
        // empty box.
        EXPECT_EQ(row.Button(kTabCheckbox).ForegroundGlyph,
                  row.Text == QStringLiteral("LED lamp kit") ? QStringLiteral("U") : QString());
    }
    Leave();
}

// ---- the search list ----------------------------------------------------------------------------------

TEST_F(AddItemsTab, SearchRowsListTheFileBeforeTheCatalogueWithTheirKindsAndColours) {
    testsupport::StoredFile file = KitchenFile(0);
    // A second transformation whose item has the kit's name: one row for both.
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-2"), QStringLiteral("Collection"));
        // Same item name as T-1 but another replaced item, area and count. The merged row
        // therefore reads 4 in the kitchen plus 3 in the office, 7 in all.
        il::Exchange(*m, QStringLiteral("T-9"), QStringLiteral("H-TSTAT"), QStringLiteral("LED lamp kit"),
                     {{il::AreaID(file.areas[1]), 3}});
    });
    il::Store(*app);
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));

    const std::vector<RowProbe> rows = SearchRows();
    Screenshot(QStringLiteral("AddItemsTab_SearchRows"));
    struct Case {
        const char* text;
        const char* det1;
        ui::TAlphaColor color;
        const char* used;
    };
    // Counts are totals over the whole file and not for the chosen area: the thermostat counts 1
    // although it is in the office. A catalogue row has no use in the file yet and shows 0.
    const Case expected[] = {
        {"Thermostat", "Existing Project Item - (Lighting)", 0xFFFFFFFF, "1"},
        {"Old lamp", "Existing Project Item - (Lighting)", 0xFFFFFFFF, "1"},  // a count of 0 counts 1
        {"Exit sign", "Existing Project Item - (Lighting)", 0xFFFFFFFF, "1"},
        {"T8 lamp", "Existing Project Item - (Lighting)", 0xFFFFFFFF, "4"},
        {"LED lamp kit", "Recommended Project Item", 0xFFD6EFD5, "7"},
        {"LED tube", "Recommended Project Item", 0xFFD6EFD5, "4"},
        {"LED panel", "Recommended Project Item", 0xFFD6EFD5, "4"},
        {"Lamp socket", "Recommended Project Item", 0xFFD6EFD5, "4"},
        {"Occupancy sensor", "Recommended Project Item", 0xFFD6EFD5, "1"},
        {"Battery pack", "Recommended Project Item", 0xFFD6EFD5, "1"},
        {"T8 fluorescent tube 4ft", "Existing Catalog Item - (Lamp)", 0xFFFFFFFF, "0"},
    };
    ASSERT_GE(rows.size(), std::size(expected));
    QStringList texts;
    for (const RowProbe& row : rows) texts << row.Text;
    for (const Case& c : expected) {
        SCOPED_TRACE(c.text);
        // Rows are found by their whole text, so the order within the table is not checked here.
        // indexOf gives the first match, which is the file's row if the catalogue has the same
        // name, and -1 for a missing one, which the assertion catches before the index is used.
        const int i = int(texts.indexOf(QString::fromLatin1(c.text)));
        ASSERT_GE(i, 0);
        const RowProbe& row = rows[size_t(i)];
        EXPECT_EQ(row.Det1, QString::fromLatin1(c.det1));
        EXPECT_EQ(row.BackgroundColor(), c.color) << QString::number(row.BackgroundColor(), 16).toStdString();
        EXPECT_EQ(row.Button(kTabMiddleLeft).Text, QStringLiteral("Used"));
        EXPECT_EQ(row.Button(kTabMiddleLeft).ForegroundGlyph, QString::fromLatin1(c.used));
        EXPECT_EQ(row.Button(kTabMiddleRight).Text, QStringLiteral("This Area"));
        EXPECT_EQ(row.Button(kTabMiddleRight).ForegroundGlyph, QStringLiteral("c"));
        // The right button, "More..." in the area rows, is not offered in the search list.
        EXPECT_FALSE(row.Button(kTabRight).Visible);
    }
    // The file's rows come first; the catalogue follows with its own kinds.
    EXPECT_LT(texts.indexOf(QStringLiteral("Battery pack")), texts.indexOf(QStringLiteral("T8 fluorescent tube 4ft")));
    const RowProbe generic = rows[size_t(texts.indexOf(QStringLiteral("Lamp (generic)")))];
    EXPECT_EQ(generic.Det2, QStringLiteral("Generic item, must be changed"));
    const RowProbe recommended = rows[size_t(texts.indexOf(QStringLiteral("LED lamp kit 4ft")))];
    EXPECT_EQ(recommended.Det1, QStringLiteral("Recommended Catalog Item - (Lamp)"));
    EXPECT_EQ(recommended.BackgroundColor(), 0xFFD6EFD5u);

    // The merged row holds the targets of both transformations, the first one's origin.
    const TItemLookupEntries& entries = Controller().vmAddItem->addItemSearchLookup.FilteredList();
    const TViewModelReplacementTableData* kit = nullptr;
    // The list mixes kinds of rows behind one base pointer. The cast gives null for rows of
    // another class, so only replacement rows are compared by title.
    for (const TItemLookupEntry& entry : entries)
        if (auto* row = dynamic_cast<const TViewModelReplacementTableData*>(entry.object))
            if (row->title == QStringLiteral("LED lamp kit")) kit = row;
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->useCount, 7);
    // The two lists run in parallel: the area at an index belongs to the count at the same index,
    // here kitchen with 4 and office with 3. useCount is their sum.
    EXPECT_EQ(kit->occurenceAreas, (QStringList{il::AreaID(file.areas[0]), il::AreaID(file.areas[1])}));
    EXPECT_EQ(kit->occurenceCount, (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(kit->transformationID, QStringLiteral("T-1"));
    EXPECT_EQ(kit->itemType, TViewModelReplacementTableDataType::fromUsedInOtherMeasure);

    // Typing narrows both parts.
    Search(QStringLiteral("led"));
    // The whole list is compared, so this also fixes the order: three rows of the file, then two
    // of the catalogue. The lower-case "led" finds the upper-case names.
    EXPECT_EQ(SearchRowTexts(), (QStringList{QStringLiteral("LED lamp kit"), QStringLiteral("LED tube"),
                                             QStringLiteral("LED panel"), QStringLiteral("LED troffer 2x4"),
                                             QStringLiteral("LED lamp kit 4ft")}));
    Leave();
}

// A refill after a landing keeps the search rows it can: a new item of the file gets
// its row, an item whose history now says it is deleted loses its row, the counts
// follow, and every other row shows what it showed.
TEST_F(AddItemsTab, ARefillAfterALandingFollowsTheFilesItems) {
    testsupport::StoredFile file = KitchenFile(0);
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // The file rows as "text | det1 | det2 | background | used | button".
    const auto fileRows = [&] {
        // The number of file entries tells where the catalogue begins, because the file's rows are
        // listed first. This holds only with an empty search text, so the search is cleared before
        // each later call.
        const size_t count = Controller().vmAddItem->addItemSearchLookup.UnFilteredList().size();
        QStringList out;
        for (const RowProbe& r : SearchRows()) {
            if (size_t(out.size()) == count) break;
            // The six values are filled in by one arg call, which replaces the markers in a single
            // pass; a percent sign within a row's text cannot be taken for a marker.
            out << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                       .arg(r.Text, r.Det1, r.Det2, QString::number(r.BackgroundColor(), 16),
                            r.Button(kTabMiddleLeft).ForegroundGlyph, r.Button(kTabMiddleRight).Text);
        }
        return out;
    };
    const QStringList before = fileRows();
    ASSERT_TRUE(before.contains(QStringLiteral("Thermostat | Existing Project Item - (Lighting) |  | ffffffff | 1 | This Area")));

    // A catalogue item lands: the file gains an item, and a row for it.
    const int tube = LastSearchRow(QStringLiteral("T8 fluorescent tube 4ft"));
    ASSERT_GE(tube, 0);
    ASSERT_TRUE(TapSearchButton(tube));
    CountAndDone(QStringLiteral("1"));
    Search(QString());
    QStringList after = fileRows();
    const QString newRow = QStringLiteral("T8 fluorescent tube 4ft | Existing Project Item - (Lamp) |  | ffffffff | 1 | This Area");
    ASSERT_TRUE(after.contains(newRow)) << after.join("\n").toStdString();
    // With the new row taken out, the lists must be equal as a whole, which checks the order,
    // colours and counts of the remaining rows at once.
    after.removeOne(newRow);
    EXPECT_EQ(after, before) << "the other rows as they were";

    // The thermostat's history changes to deleted; the next landing (two more exit
    // signs) drops its row and counts the exit signs.
    il::SetItemState(file.items[3], QString(), 1, true);
    ASSERT_TRUE(TapSearchButton(SearchRow(QStringLiteral("Exit sign"))));
    CountAndDone(QStringLiteral("2"));
    Search(QString());
    const QStringList last = fileRows();
    EXPECT_FALSE(last.join('\n').contains(QStringLiteral("Thermostat")));
    // The two signs that land are added to the existing row and make no second one: 1 before plus
    // 2 gives 3.
    EXPECT_TRUE(last.contains(QStringLiteral("Exit sign | Existing Project Item - (Lighting) |  | ffffffff | 3 | This Area")))
        << last.join("\n").toStdString();
    EXPECT_EQ(last.size(), before.size()) << "one row more, one less";
    Leave();
}

TEST_F(AddItemsTab, ATransformationWhoseItemDoesNotReadIsSkippedWithALogLine) {
    testsupport::StoredFile file = KitchenFile(0);
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-9"), QStringLiteral("Collection"));
        TransformationV1* broken = il::Exchange(*m, QStringLiteral("T-9"), QStringLiteral("H-TSTAT"),
                                                QStringLiteral("Smart thermostat"), {{il::AreaID(file.areas[1]), 1}});
        // The item is read from this text. Replacing it with something that is not JSON makes the
        // reading fail for this transformation only.
        broken->actionV1->jsonObject = QStringLiteral("no item here");
    });
    il::Store(*app);
    // The capture starts before the tab is opened, so that it is in place when the search rows are
    // built and the line is written.
    testsupport::LogCapture log;
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    EXPECT_FALSE(SearchRowTexts().contains(QStringLiteral("Smart thermostat")));
    // The unreadable transformation must cost its own row only; the measures that do read are
    // still listed.
    EXPECT_TRUE(SearchRowTexts().contains(QStringLiteral("LED tube")));
    EXPECT_FALSE(log.LinesWith(QStringLiteral("measure M-9, transformation T-9 does not read")).isEmpty());
    Leave();
}

TEST_F(AddItemsTab, TheCatalogueRowsAreCappedAndUsedItemsCanBeHidden) {
    std::vector<il::CatalogueRow> rows;
    // Names run from "Lamp 001" to "Lamp 500". The third field is true for even numbers, so each
    // value has 250 rows and either half alone is larger than the cap of 200.
    for (int i = 1; i <= 500; ++i)
        rows.push_back({QStringLiteral("Lamp %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Lamp"), i % 2 == 0,
                        false, false});
    il::WriteCatalogue(documents->Path(), rows);
    ASSERT_TRUE(il::LoadCatalogue(*app));

    testsupport::StoredFile file = KitchenFile(0);
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // The lookup holds the file's rows without the catalogue's, so the expected total is this
    // number plus the cap. The cap applies to the catalogue part alone.
    const int fileRows = Controller().vmAddItem->addItemSearchLookup.FilterCount();
    ASSERT_GT(fileRows, 0);
    EXPECT_EQ(int(SearchRows().size()), fileRows + 200);

    Tap(S().btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    // Read again, because the additional mode lists the measures' new items and no longer the same
    // rows of the file.
    const int measureRows = Controller().vmAddItem->addItemSearchLookup.FilterCount();
    EXPECT_EQ(int(SearchRows().size()), measureRows + 201);
    Tap(S().btnAddAdditionalItem);
    EXPECT_TRUE(Settle());
    Leave();

    // With the used items hidden only the catalogue is listed.
    testsupport::StoredFile hidden = files->File(QStringLiteral("Hidden"))
                                         .Kind(0)
                                         .Stage(1)
                                         .Area(QStringLiteral("Kitchen"), 2)
                                         .DynamicUI([](JSONDynamicUIConfiguration& c) { c.isHideAlreadyUsedItems = true; })
                                         .Save();
    OpenAddTab(hidden.file);
    TypeArea(QStringLiteral("Kitchen"));
    // The kitchen here has two items that would otherwise give rows, so an empty lookup shows that
    // the setting took effect.
    EXPECT_EQ(Controller().vmAddItem->addItemSearchLookup.TotalCount(), 0);
    EXPECT_EQ(SearchRows().size(), 200u);
    // Catalogue rows read "Existing Catalog Item" or "Recommended Catalog Item" and the file's
    // rows "Project Item", so this shared part tells the two sources apart.
    for (const RowProbe& row : SearchRows()) EXPECT_TRUE(row.Det1.contains(QStringLiteral("Catalog Item")));
    Leave();
}

}  // namespace
