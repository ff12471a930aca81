// The all-items tab of the item list on small fixture files, driven through the window
// as a user does (switches tapped, the filter typed, the hide box ticked): the entries
// for the switch combinations, the four renderings with their texts, colours and
// buttons, the counts and the progress label, the empty texts, the filter word by
// word, the hide box of the progress and count views with the rows' Tags, and a
// screenshot of each rendering.

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "casefile/AreaItemLookup.h"
#include "controls/listview/ListView.h"
#include "model/ProgramLibrary.h"
#include "model/programlibrary/CatalogueImport.h"
#include "model/ProjectFile.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Switch.h"
#include "screens/frames/SearchHeader.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/ItemListFixture.h"

using itemlisttest::ItemListFixture;
using screentest::RowProbe;
namespace il = itemlisttest;

namespace {

// Names by which the tests look up a row's buttons. In the expectations below, a row's count is
// the foreground glyph of the middle left button, and the right one carries the hidden "Replace".
const QString kLeft = QStringLiteral("ButtonLeft");
const QString kMiddleLeft = QStringLiteral("ButtonMiddleLeft");
const QString kMiddleRight = QStringLiteral("ButtonMiddleRight");
const QString kRight = QStringLiteral("ButtonRight");

// Base for the tests in this file. It adds the common measured file, the step from a row back to
// its entry, and a comparison of one button; opening, tapping and reading rows come from
// ItemListFixture.
class AllItemsTab : public ItemListFixture {
protected:
    // The base set-up has to come first, because signing in works on what the fixture has
    // prepared.
    void SetUp() override {
        ItemListFixture::SetUp();
        StartSignedIn();
    }

    // Kitchen (T8 lamp x4, Exit sign), Office x3 (T8 lamp x2, Thermostat), Whole
    // Building (Water heater); the T8 lamps with two replacements, the first with two
    // accessories; a battery pack associated with the exit sign; an occupancy sensor
    // added in the office. `installed`: the first replacement, its first accessory and
    // the sensor are installed everywhere.
    testsupport::StoredFile MeasuredFile(int kind, bool recommendations, bool installed = false) {
        // The program decides whether the file works with recommendations, so it has to exist
        // before the file that refers to it is built.
        testsupport::ProgramSwitches switches;
        switches.UsesRecommendations = recommendations;
        TIBF_Program* program = files->AddProgram(QStringLiteral("Program"), {}, switches);
        testsupport::StoredFile file = files->File(QStringLiteral("Acme Bakery"))
                                           .Kind(kind)
                                           .Program(program)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 2)
                                           .Area(QStringLiteral("Office"), 2, 3)
                                           .Area(QStringLiteral("Whole Building (No Area)"), 1)
                                           .Save();
        // Items are numbered across the areas in the order the areas were added: 0 and 1 are in
        // the kitchen, 2 and 3 in the office, 4 in the whole building. Adding an area or changing
        // its item count shifts these indices. Items 0 and 2 share the hash H-T8, which is what
        // makes them one "T8 lamp" group.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
        il::SetItem(file.items[1], QStringLiteral("Exit sign"), QStringLiteral("H-EXIT"), 1);
        il::SetItem(file.items[2], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        il::SetItem(file.items[3], QStringLiteral("Thermostat"), QStringLiteral("H-TSTAT"), 1);
        il::SetItem(file.items[4], QStringLiteral("Water heater"), QStringLiteral("H-WH"), 1);
        const QString kitchen = il::AreaID(file.areas[0]);
        const QString office = il::AreaID(file.areas[1]);
        // Targets name areas by ID, so the file is saved before the measures are built. Quantities
        // are per single area and the office stands for three, so the replacement with {kitchen,
        // 4}, {office, 2} totals 4 + 2 x 3 = 10.
        il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            TransformationV1* kit = il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"),
                                                 QStringLiteral("LED lamp kit"), {{kitchen, 4}, {office, 2}});
            il::Exchange(*m, QStringLiteral("T-2"), QStringLiteral("H-T8"), QStringLiteral("LED tube"),
                         {{kitchen, 4}, {office, 2}});
            // An accessory hangs on a transformation, here T-1, while the battery pack below hangs
            // on the hash of an existing item. The two give entries with different flags,
            // isAssociatedItem and isAssociatedToExisting.
            TransformationV1* socket = il::Accessory(*m, QStringLiteral("T-3"), QStringLiteral("T-1"),
                                                     QStringLiteral("Lamp socket"), {{kitchen, 4}});
            il::Accessory(*m, QStringLiteral("T-4"), QStringLiteral("T-1"), QStringLiteral("Wire kit"), {{kitchen, 2}});
            TransformationV1* sensor =
                il::Add(*m, QStringLiteral("T-5"), QStringLiteral("Occupancy sensor"), {{office, 1}});
            il::AssociatedToExisting(*m, QStringLiteral("T-6"), QStringLiteral("H-EXIT"), QStringLiteral("Battery pack"),
                                     {{kitchen, 1}});
            // Marks 10 kits, 4 sockets and 1 x 3 = 3 sensors, together 17. The LED tubes (10), the
            // wire kits (2) and the battery pack (1) stay open, so the progress label of such a
            // file reads 17 of 30.
            if (installed) {
                il::MarkTargets(*kit, il::TargetState::Installed, {kitchen, office});
                il::MarkTargets(*socket, il::TargetState::Installed, {kitchen});
                il::MarkTargets(*sensor, il::TargetState::Installed, {office});
            }
        });
        // Stored after the last edit, since the tests open the file right after this method
        // returns.
        il::Store(*app);
        return file;
    }

    TListViewDisplay& S() const { return Screen(); }
    // The entry of a row, found through its Tag as the row actions find it.
    const TExistingAndRecommendedDTO& EntryOfRow(const RowProbe& row) const {
        // The Tag is an index into the filtered list, not the position of the row on screen; the
        // two part when the hide box leaves rows out. Use this for item rows only: in the areas
        // rendering the Tag numbers the areas, and the cast would not fit the row.
        const TItemLookupEntries& entries = Controller().itemLookupAllItems->FilteredList();
        return *static_cast<const TExistingAndRecommendedDTO*>(entries.at(size_t(row.Tag)).object);
    }
    // Compares one button by its name. `visible` is compared rather than required, so a hidden
    // button can still have its text, glyph and colours checked. The background glyph is expected
    // to be "C" for whichever button is passed.
    void ExpectButton(const RowProbe& row, const QString& name, bool visible, const QString& text, const QString& glyph,
                      ui::TAlphaColor back, ui::TAlphaColor front) const {
        SCOPED_TRACE(name.toStdString());
        // Ends this helper before a missing button is probed. A fatal assertion leaves only the
        // function it stands in, so the calling test carries on with its next check.
        ASSERT_TRUE(row.HasButton(name));
        const screentest::ButtonProbe b = row.Button(name);
        EXPECT_EQ(b.Visible, visible);
        EXPECT_EQ(b.Text, text);
        EXPECT_EQ(b.BackgroundGlyph, QStringLiteral("C"));
        EXPECT_EQ(b.ForegroundGlyph, glyph);
        EXPECT_EQ(b.BackgroundGlyphColor, back);
        EXPECT_EQ(b.ForegroundGlyphColor, front);
    }
    void Filter(const QString& text) { TypeInto(S().SearchHeader1->edtSearch, text); }
};

// What one row should show. `color` has the alpha in its top byte, which is how the greys differ:
// 0xCDEEEEEE is the same grey as 0xFFEEEEEE, only more transparent. `count` is the number on the
// middle left button.
struct RowCase {
    const char* text;
    const char* det1;
    const char* det2;
    ui::TAlphaColor color;
    int count;
};

// Compares rows in order, so a row in the wrong place fails as well as a wrong text.
void ExpectRows(const std::vector<RowProbe>& rows, std::initializer_list<RowCase> expected) {
    // The sizes must agree before the loop, because rows[i++] has no bound of its own. On a
    // mismatch the helper returns here without naming the rows that differ.
    ASSERT_EQ(rows.size(), expected.size());
    size_t i = 0;
    for (const RowCase& c : expected) {
        SCOPED_TRACE(c.text);
        const RowProbe& row = rows[i++];
        EXPECT_EQ(row.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(row.Det1, QString::fromUtf8(c.det1));
        EXPECT_EQ(row.Det2, QString::fromUtf8(c.det2));
        // The actual colour is added in hexadecimal, as the default message would print it as a
        // decimal number.
        EXPECT_EQ(row.BackgroundColor(), c.color) << QString::number(row.BackgroundColor(), 16).toStdString();
        EXPECT_EQ(row.Button(kMiddleLeft).ForegroundGlyph, QString::number(c.count));
    }
}

// Walks through the switch combinations on one open file. A tap toggles, so the steps depend on
// each other: from existing only to both, recommended only, neither, then areas. Adding or
// removing a tap changes the state of what follows.
TEST_F(AllItemsTab, EntriesFollowTheSwitchesAndEachRenderingLaysOutItsRows) {
    testsupport::StoredFile file = MeasuredFile(0, true);
    Open(file.file);
    TListViewDisplay& s = S();
    ASSERT_TRUE(s.swAllShowExisting->IsChecked());
    ASSERT_FALSE(s.swAllShowRecommended->IsChecked());

    // Existing items only: the groups, plain white, the hidden "Replace" with
    // recommendations on.
    ExpectRows(Rows(), {{"T8 lamp", "", "", 0xFFFFFFFF, 10},
                        {"Exit sign", "", "", 0xFFFFFFFF, 1},
                        {"Thermostat", "", "", 0xFFFFFFFF, 3},
                        {"Water heater", "", "", 0xFFFFFFFF, 1}});
    EXPECT_EQ(CountText(), QStringLiteral("4 Items"));
    const RowProbe first = Rows().front();
    ExpectButton(first, kMiddleLeft, true, QStringLiteral("Items"), QStringLiteral("10"), 0xFFEEEEEE, 0xFF000000);
    ExpectButton(first, kMiddleRight, true, QStringLiteral("More..."), QStringLiteral("#"), 0xFFEEEEEE, 0xFF000000);
    ExpectButton(first, kRight, false, QStringLiteral("Replace"), QStringLiteral("Z"), 0xFF009900, 0xFFFFFFFF);
    // The background may be absent, and the reads below go straight through it, so the test stops
    // here if it is.
    ASSERT_TRUE(first.Background.has_value());
    EXPECT_EQ(first.Background->SelectedColor, 0xFF009900u);
    EXPECT_EQ(first.Background->BorderColor, 0xFF777777u);
    EXPECT_EQ(first.Background->BorderSelectedColor, 0xFFEEEEEEu);
    EXPECT_EQ(first.Background->BorderSides, ui::SideBottom);
    Screenshot(QStringLiteral("itemlist_existing"));

    // Both: options after their item, accessories indented, option greys by index.
    Tap(s.swAllShowRecommended);
    ASSERT_TRUE(s.swAllShowRecommended->IsChecked());
    // An existing item with a recommendation turns grey, one without stays white. The first option
    // has alpha 0xCD (205) and the second 0x9B (155), 50 lower. Accessories, the associated
    // battery pack and the added sensor take 0xCD. Accessories repeat their six blanks of indent
    // in the second detail.
    ExpectRows(Rows(), {{"T8 lamp", "Existing item", "", 0xFFEEEEEE, 10},
                        {"LED lamp kit", "(option 1 of 2)", "", 0xCDEEEEEE, 10},
                        {"      Lamp socket", "", "      ", 0xCDEEEEEE, 4},
                        {"      Wire kit", "", "      ", 0xCDEEEEEE, 2},
                        {"LED tube", "(option 2 of 2)", "", 0x9BEEEEEE, 10},
                        {"Exit sign", "Existing item", "", 0xFFEEEEEE, 1},
                        {"      Battery pack", "", "      ", 0xCDEEEEEE, 1},
                        {"Occupancy sensor", "", "", 0xCDEEEEEE, 3},
                        {"Thermostat", "Existing item", "", 0xFFFFFFFF, 3},
                        {"Water heater", "Existing item", "", 0xFFFFFFFF, 1}});
    // Options and accessories count as items here: 4 existing, 2 replacements, 2 accessories, 1
    // associated and 1 added make 10.
    EXPECT_EQ(CountText(), QStringLiteral("10 Items"));
    for (const RowProbe& row : Rows())
        ExpectButton(row, kRight, false, QStringLiteral("Replace"), QStringLiteral("Z"), 0xFF009900, 0xFFFFFFFF);
    // Rows are picked by position from here on, so the indices follow the order expected above: 0
    // the lamps, 2 the socket, 6 the battery pack, 7 the sensor, 8 the thermostat. The references
    // to the entries are read before the next tap changes the switches.
    const std::vector<RowProbe> both = Rows();
    const TExistingAndRecommendedDTO& added = EntryOfRow(both[7]);
    EXPECT_TRUE(added.isAddedItem);
    EXPECT_EQ(added.optionCount, 1);
    EXPECT_EQ(added.occurenceAreas, QStringList{il::AreaID(file.areas[1])});
    EXPECT_EQ(added.occurenceCount, std::vector<int32_t>{3});
    const TExistingAndRecommendedDTO& lamps = EntryOfRow(both[0]);
    EXPECT_TRUE(lamps.hasRecommendation);
    EXPECT_EQ(lamps.occurenceAreas, (QStringList{il::AreaID(file.areas[0]), il::AreaID(file.areas[1])}));
    // occurenceAreas and occurenceCount run in parallel, and the count already includes the
    // multiplicity: the second value is 2 lamps x 3 offices = 6.
    EXPECT_EQ(lamps.occurenceCount, (std::vector<int32_t>{4, 6}));
    const TExistingAndRecommendedDTO& socket = EntryOfRow(both[2]);
    EXPECT_TRUE(socket.isAssociatedItem);
    EXPECT_EQ(socket.optionCount, 1);
    EXPECT_EQ(socket.occurenceAreas, QStringList{il::AreaID(file.areas[0])});
    EXPECT_TRUE(EntryOfRow(both[6]).isAssociatedToExisting);
    // An item group the engine does not list still has its entry.
    const TExistingAndRecommendedDTO& thermostat = EntryOfRow(both[8]);
    EXPECT_EQ(thermostat.optionCount, 0);
    EXPECT_EQ(thermostat.optionItem, nullptr);
    EXPECT_FALSE(thermostat.hasRecommendation);
    EXPECT_EQ(thermostat.occurenceCount, std::vector<int32_t>{3});
    Screenshot(QStringLiteral("itemlist_with_options"));

    // Recommended only: the transformation items, with their totals.
    Tap(s.swAllShowExisting);
    ASSERT_FALSE(s.swAllShowExisting->IsChecked());
    QStringList recommended;
    // Joins name and count into one string per row, so a single comparison covers order, names and
    // totals. The order differs from the one with both switches on: replacements come first, then
    // their accessories, the added sensor and the associated pack, without indent.
    for (const RowProbe& row : Rows()) recommended << row.Text + u'=' + row.Button(kMiddleLeft).ForegroundGlyph;
    EXPECT_EQ(recommended, (QStringList{"LED lamp kit=10", "LED tube=10", "Lamp socket=4", "Wire kit=2",
                                        "Occupancy sensor=3", "Battery pack=1"}));
    // The button exists but has neither text nor glyph here, unlike the two renderings above,
    // where it is hidden with "Replace" already set.
    ExpectButton(Rows().front(), kRight, false, QString(), QString(), 0xFF009900, 0xFFFFFFFF);
    EXPECT_EQ(Rows().front().Det1, QString());
    Screenshot(QStringLiteral("itemlist_recommended"));

    // Neither switch: as existing only.
    Tap(s.swAllShowRecommended);
    EXPECT_EQ(RowTexts(), (QStringList{"T8 lamp", "Exit sign", "Thermostat", "Water heater"}));

    // Areas: the other two switches disabled, one row per area not deleted.
    Tap(s.swAllShowArea);
    EXPECT_FALSE(s.swAllShowExisting->Enabled());
    EXPECT_FALSE(s.swAllShowRecommended->Enabled());
    const std::vector<RowProbe> areas = Rows();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(CountText(), QStringLiteral("3 Items"));
    const struct {
        const char* name;
        const char* multiplicity;
        // Item numbers are for a single area, not multiplied: the office shows 2 lamps + 1
        // thermostat = 3 beside its "3x". The kitchen has 4 + 1 = 5.
        const char* items;
    } areaCases[] = {{"Kitchen", "1x", "5"}, {"Office", "3x", "3"}, {"Whole Building (No Area)", "", "1"}};
    for (size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(areaCases[i].name);
        EXPECT_EQ(areas[i].Text, QString::fromLatin1(areaCases[i].name));
        EXPECT_EQ(areas[i].BackgroundColor(), 0xFFEEEEEEu);
        EXPECT_EQ(areas[i].Tag, int64_t(i));
        ExpectButton(areas[i], kLeft, true, QString::fromLatin1(areaCases[i].multiplicity), QStringLiteral("v"),
                     0xFFEEEEEE, 0xFF000000);
        ExpectButton(areas[i], kMiddleLeft, true, QStringLiteral("Items"), QString::fromLatin1(areaCases[i].items),
                     0xFFEEEEEE, 0xFF000000);
        ExpectButton(areas[i], kRight, false, QString(), QString(), 0xFF009900, 0xFF000000);
    }
    Screenshot(QStringLiteral("itemlist_areas"));
    Tap(s.swAllShowArea);
    // Leaving the areas rendering gives the other switches back to the user.
    EXPECT_TRUE(s.swAllShowExisting->Enabled());
    Leave();
}

// Runs the filter over the list with both switches on, where options and accessories are entries
// of their own. An entry is matched by itself: with "a" the battery pack stays although its exit
// sign goes.
TEST_F(AllItemsTab, TheFilterKeepsEntriesHoldingEveryWordAndTheCountFollows) {
    testsupport::StoredFile file = MeasuredFile(0, true);
    Open(file.file);
    Tap(S().swAllShowRecommended);
    // "lamp kit" drops "Lamp socket" and "Wire kit", which hold one word each. "KIT Lamp" gives
    // the same single row, so neither the order of the words nor their case matters.
    const struct {
        const char* typed;
        QStringList rows;
    } cases[] = {
        {"a", {"T8 lamp", "LED lamp kit", "      Lamp socket", "      Battery pack", "Occupancy sensor", "Thermostat",
               "Water heater"}},
        {"lamp kit", {"LED lamp kit"}},
        {"KIT Lamp", {"LED lamp kit"}},
        {"zzz", {}},
        {"", {"T8 lamp", "LED lamp kit", "      Lamp socket", "      Wire kit", "LED tube", "Exit sign",
              "      Battery pack", "Occupancy sensor", "Thermostat", "Water heater"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Filter(QString::fromLatin1(c.typed));
        EXPECT_EQ(RowTexts(), c.rows);
        EXPECT_EQ(CountText(), QStringLiteral("%1 Items").arg(c.rows.size()));
        // Nothing matching is not an empty file.
        EXPECT_EQ(EmptyText(), QString());
        // Each row's Tag finds its entry.
        for (const RowProbe& row : Rows()) EXPECT_EQ(EntryOfRow(row).name, row.Text.trimmed());
        if (QString::fromLatin1(c.typed) == QStringLiteral("lamp kit")) {
            Screenshot(QStringLiteral("itemlist_filtered"));
        }
    }
    Leave();
}

TEST_F(AllItemsTab, AFileWithoutAreasShowsTheEmptyTextOfEachRendering) {
    // With recommendations every switch is shown.
    testsupport::ProgramSwitches switches;
    switches.UsesRecommendations = true;
    TIBF_Program* program = files->AddProgram(QStringLiteral("Program"), {}, switches);
    testsupport::StoredFile file = files->File(QStringLiteral("Empty")).Kind(0).Program(program).Stage(1).Save();
    Open(file.file);
    // The order of the cases matters. The areas rendering disables the other two switches, so its
    // case comes last and repeats their state from the case before; that way no disabled switch
    // needs a tap.
    const struct {
        const char* name;
        bool area, existing, recommended;
        const char* text;
    } cases[] = {
        {"existing", false, true, false, "No items have been added to this file yet."},
        {"both", false, true, true, "No items have been added to this file yet."},
        {"recommended", false, false, true, "No items have been recommended yet."},
        {"areas", true, false, true, "No areas have been added to this file yet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set as the user would: a tap for each switch that differs.
        for (auto [toggle, wanted] : {std::pair{S().swAllShowArea, c.area}, std::pair{S().swAllShowExisting, c.existing},
                                      std::pair{S().swAllShowRecommended, c.recommended}})
            if (toggle->IsChecked() != wanted) Tap(toggle);
        EXPECT_EQ(Rows().size(), 0u);
        EXPECT_EQ(CountText(), QStringLiteral("0 Items"));
        EXPECT_EQ(EmptyText(), QString::fromLatin1(c.text));
    }
    Screenshot(QStringLiteral("itemlist_empty_areas"));
    Leave();
}

// Covers an installation file with 17 of 30 pieces installed: first the full list, then the
// recommended switch, then the hide box over items and over areas. The box stays ticked when the
// rendering changes, which is why the area check starts with a hidden office.
TEST_F(AllItemsTab, AnInstallationFileShowsProgressAndTheBoxHidesWhatIsInstalled) {
    testsupport::StoredFile file = MeasuredFile(5, true, true);
    Open(file.file);
    TListViewDisplay& s = S();
    // The layout of the installation turned both switches on: the rows show the options.
    ASSERT_TRUE(s.swAllShowRecommended->IsChecked());
    // In this rendering 0xCD means completely installed and 0xFF still open, so the colours cannot
    // be read as in the existing and recommended lists. Existing items with a recommendation fade
    // to 0x37, and accessories have no indent.
    ExpectRows(Rows(), {{"T8 lamp", "Existing item", "", 0x37EEEEEE, 10},
                        {"LED lamp kit", "(100.00% Installed)", "", 0xCDEEEEEE, 10},
                        {"Lamp socket", "(100.00% Installed)", "", 0xCDEEEEEE, 4},
                        {"Wire kit", "(0.00% Installed)", "", 0xFFEEEEEE, 2},
                        {"LED tube", "(0.00% Installed)", "", 0xFFEEEEEE, 10},
                        {"Exit sign", "Existing item", "", 0x37EEEEEE, 1},
                        {"Battery pack", "(0.00% Installed)", "", 0xFFEEEEEE, 1},
                        {"Occupancy sensor", "(100.00% Installed)", "", 0xCDEEEEEE, 3},
                        {"Thermostat", "Existing item", "", 0xFFFFFFFF, 3},
                        {"Water heater", "Existing item", "", 0xFFFFFFFF, 1}});
    // 10 + 4 + 3 installed out of 10 + 4 + 2 + 10 + 1 + 3 = 30, and 17 / 30 = 56.67%. Existing
    // items are not part of the sum.
    EXPECT_EQ(ProgressText(), QStringLiteral("17 / 30\r\n (56.67% complete)"));
    EXPECT_EQ(s.SearchHeader1->chbAdditional->GetText(), QStringLiteral("Hide Installed Items"));
    Screenshot(QStringLiteral("itemlist_installation"));

    // "Recommended Item" off: the existing items alone, plain; on again: with their options.
    Tap(s.swAllShowRecommended);
    EXPECT_EQ(RowTexts(), (QStringList{"T8 lamp", "Exit sign", "Thermostat", "Water heater"}));
    EXPECT_EQ(Rows().front().BackgroundColor(), 0xFFFFFFFFu);
    Tap(s.swAllShowRecommended);
    EXPECT_EQ(Rows().size(), 10u);
    Filter(QStringLiteral("lamp kit"));
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("LED lamp kit")});
    Filter(QString());

    // Ticked: complete options, items whose first option is complete and items without
    // recommendation go; each row still finds its entry through its Tag.
    Tap(s.SearchHeader1->chbAdditional);
    ASSERT_TRUE(s.SearchHeader1->chbAdditional->IsChecked());
    // The T8 lamp goes because its first option is complete, even though its second, the LED tube,
    // is open and stays. The exit sign stays because its battery pack is not installed.
    EXPECT_EQ(RowTexts(), (QStringList{"Wire kit", "LED tube", "Exit sign", "Battery pack"}));
    QList<int64_t> tags;
    for (const RowProbe& row : Rows()) {
        tags << row.Tag;
        EXPECT_EQ(EntryOfRow(row).name, row.Text);
    }
    // Hiding leaves gaps instead of renumbering: indices 0 to 2 and 7 to 9 belong to the hidden
    // entries. The count label still says 10, as the box does not shorten the filtered list.
    EXPECT_EQ(tags, (QList<int64_t>{3, 4, 5, 6}));
    EXPECT_EQ(CountText(), QStringLiteral("10 Items"));
    Screenshot(QStringLiteral("itemlist_hide_installed"));

    // The areas: the office is complete (hidden), the whole building has nothing to install.
    Tap(s.swAllShowArea);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("Kitchen")});
    // Unticks the box, so the office returns, now in the colour of a complete area. It counts as
    // complete with the first replacement and the sensor installed there, although the LED tubes
    // are not.
    Tap(s.SearchHeader1->chbAdditional);
    const std::vector<RowProbe> areas = Rows();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].BackgroundColor(), 0xFFEEEEEEu);
    EXPECT_EQ(areas[1].BackgroundColor(), 0xCDEEEEEEu);
    EXPECT_EQ(areas[2].BackgroundColor(), 0xFFEEEEEEu);
    EXPECT_EQ(areas[0].Det1, QString());
    EXPECT_EQ(ProgressText(), QStringLiteral("17 / 30\r\n (56.67% complete)"));
    Tap(s.swAllShowArea);
    Leave();
}

// Both transformations have one live target, the office, and one removed, the kitchen. They differ
// in the order of the targets: T-1 lists the live one first, T-2 the removed one. Keep that order,
// since it is what separates the two expected rows.
TEST_F(AllItemsTab, AnOptionCountsOnlyTheLiveTargetsOfATransformationTheEngineFinds) {
    testsupport::StoredFile file = files->File(QStringLiteral("Targets"))
                                       .Kind(5)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 1)
                                       .Area(QStringLiteral("Office"), 1, 3)
                                       .Save();
    il::SetItem(file.items[0], QStringLiteral("Thermostat"), QStringLiteral("H-TSTAT"), 2);
    il::SetItem(file.items[1], QStringLiteral("Thermostat"), QStringLiteral("H-TSTAT"), 1);
    const QString kitchen = il::AreaID(file.areas[0]);
    const QString office = il::AreaID(file.areas[1]);
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        // Installed in the office; the kitchen's target was removed.
        TransformationV1* smart = il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-TSTAT"),
                                               QStringLiteral("Smart thermostat"), {{office, 1}, {kitchen, 2, true}});
        il::MarkTargets(*smart, il::TargetState::Installed, {office});
        // The engine's look-up does not find a transformation whose first target is
        // removed, though its other targets still offer it.
        il::Exchange(*m, QStringLiteral("T-2"), QStringLiteral("H-TSTAT"), QStringLiteral("Zoned thermostat"),
                     {{kitchen, 2, true}, {office, 1}});
    });
    il::Store(*app);
    Open(file.file);
    // The live target gives 1 x 3 = 3 for both options; the removed kitchen target would have
    // added 2. The existing row shows 3 as well, not the 2 + 1 x 3 = 5 of the items set above.
    ExpectRows(Rows(), {{"Thermostat", "Existing item", "", 0x37EEEEEE, 3},
                        {"Smart thermostat", "(100.00% Installed)", "", 0xCDEEEEEE, 3},
                        {"Zoned thermostat", "(100.00% Installed)", "", 0xFFEEEEEE, 3}});
    Leave();
}

// Here the state sits on the items themselves and no measures are involved. The two panels share
// the hash H-A and form one row: 3 installed of 3 + 1 = 4, or 75%.
TEST_F(AllItemsTab, AnInstallerCountFileCountsInstalledItemsByHash) {
    testsupport::StoredFile file = files->File(QStringLiteral("Installer"))
                                       .Kind(9)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 1)
                                       .Area(QStringLiteral("Office"), 1)
                                       .Save();
    il::SetItem(file.items[0], QStringLiteral("LED panel"), QStringLiteral("H-A"), 3, QStringLiteral("hisInstalled"));
    il::SetItem(file.items[1], QStringLiteral("LED panel"), QStringLiteral("H-A"), 1, QStringLiteral("hisNotInstalled"));
    il::Store(*app);
    Open(file.file);
    TListViewDisplay& s = S();
    EXPECT_FALSE(s.swAllShowRecommended->Visible());
    ExpectRows(Rows(), {{"LED panel", "Recommended item (75.00% installed)", "", 0xFFEEEEEE, 4}});
    EXPECT_FALSE(Rows().front().HasButton(kRight));
    EXPECT_EQ(ProgressText(), QStringLiteral("3 / 4\r\n (75.00% complete)"));
    Screenshot(QStringLiteral("itemlist_installer_count"));

    Tap(s.swAllShowArea);
    QStringList areas;
    for (const RowProbe& row : Rows()) areas << row.Text + u':' + row.Det1;
    // By area the same items split into kitchen 3 of 3 and office 0 of 1, so with the box ticked
    // only the office remains.
    EXPECT_EQ(areas, (QStringList{"Kitchen:Recommended items (100.00% installed)",
                                  "Office:Recommended items (0.00% installed)"}));
    EXPECT_EQ(Rows().front().BackgroundColor(), 0xCDEEEEEEu);
    Tap(s.SearchHeader1->chbAdditional);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("Office")});
    Tap(s.swAllShowArea);
    // The item still has one not installed.
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("LED panel")});
    // The box is still ticked when the file is left, and the next opening relies on that: the row
    // is hidden at once.
    Leave();

    // Installed everywhere: complete, grey, and hidden while the box is ticked.
    il::SetItemState(file.items[1], QStringLiteral("hisInstalled"));
    // The changed state has to be stored before the file is opened again.
    il::Store(*app);
    Open(file.file);
    EXPECT_EQ(RowTexts(), QStringList());
    // As in the installation file, the label counts the entry that the box hides. The tap below
    // unticks the box and brings the row back.
    EXPECT_EQ(CountText(), QStringLiteral("1 Items"));
    Tap(s.SearchHeader1->chbAdditional);
    ExpectRows(Rows(), {{"LED panel", "Recommended item (100.00% installed)", "", 0xCDEEEEEE, 4}});
    EXPECT_EQ(ProgressText(), QStringLiteral("4 / 4\r\n (100.00% complete)"));
    Leave();
}

// Works on the catalogue directly and opens a file only to trigger what entering the screen does
// to the cache. The catalogue files are rewritten along the way, so each new content is followed
// by a load before it is used.
TEST_F(AllItemsTab, TheRealCatalogueLoadsAndEnteringClearsItsFilterCache) {
    TAreaItemLookup* catalogue = il::Catalogue(*app);
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(il::LoadCatalogue(*app));
    EXPECT_EQ(catalogue->TotalCount(), int(il::SmallCatalogue().size()));
    // The funding filter is not compared between calls: only a cleared cache takes a new one.
    const auto filter = [&](const QString& fundedCaption) {
        TCatalogueFundingFilter funding;
        funding.active = true;
        funding.catalogItemIDs = {fundedCaption};
        catalogue->Filter(QString(), nullptr, QString(), true, true, QString(), nullptr, funding, false, false);
        QStringList captions;
        for (const TBOSearchItem* row : catalogue->FilteredList()) captions << row->objectCaption;
        return captions;
    };
    il::WriteCatalogue(documents->Path(), {{QStringLiteral("Lamp A"), QStringLiteral("Lamp"), false, false, false, false},
                                           {QStringLiteral("Lamp B"), QStringLiteral("Lamp"), false, false, false, false}});
    ASSERT_TRUE(il::LoadCatalogue(*app));
    EXPECT_EQ(filter(QStringLiteral("Lamp A")), QStringList{QStringLiteral("Lamp A")});
    // Asking for B still answers A: the cached result is reused. This proves the cache is filled,
    // without which the check after opening the file would show nothing.
    EXPECT_EQ(filter(QStringLiteral("Lamp B")), QStringList{QStringLiteral("Lamp A")});
    testsupport::StoredFile file = files->File(QStringLiteral("Catalogue")).Kind(0).Stage(1).Save();
    Open(file.file);
    EXPECT_EQ(filter(QStringLiteral("Lamp B")), QStringList{QStringLiteral("Lamp B")});
    Leave();

    // The class files give the catalogue's items; a stopped load leaves the catalogue
    // unavailable until it loads again.
    il::WriteCatalogue(documents->Path(), il::SmallCatalogue());
    ASSERT_TRUE(il::LoadCatalogue(*app));
    // Reads the item from the file of its class rather than through the look-up, hence the class
    // name "Lamp" next to the ID. The caller owns the result, which is null-checked before use.
    const std::unique_ptr<TIBF_AreaItem> kit =
        LoadLibraryAreaItemFromCSV(rtl::TGUID::FromString(il::CatalogueID(4)), QStringLiteral("Lamp"));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->Name(), QStringLiteral("LED lamp kit 4ft"));
    il::MakeCatalogueUnavailable(*app);
    try {
        filter(QString());
        // Reached only if the call returned instead of throwing; without it a catalogue that
        // answers would pass unnoticed.
        ADD_FAILURE() << "the catalogue answered";
    } catch (const rtl::Exception& e) {
        // The text is compared character for character, so a change to the message has to be made
        // here too.
        EXPECT_EQ(e.Message(), QStringLiteral("AreaItem lookup list is not yet available. PLease try again later."));
    }
    ASSERT_TRUE(il::LoadCatalogue(*app));
}

}  // namespace
