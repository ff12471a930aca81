// The item list screen's lifecycle on the main form: the flags of the file's kind and
// program, the four layouts of the switch bar with the add-tab list's buttons, the 14
// UI switches of the file's dynamic UI configuration and their effects here, what
// entering and leaving do (title, proposal index, equalised proposals written back and
// saved, every per-file object freed, the opener's request reset), the timers on the
// fake clock with the deferred release of a pop-up and close of the count dialog, and
// the header's back button through the navigation recorder.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Host.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/QuitSignals.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/SubController.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/app/support/NavigationRecorder.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/ItemListFixture.h"
#include "tests/screens/items/support/RecommendFixture.h"
#include "tests/support/LogCapture.h"

#include <QWidget>
#include <csignal>

using itemlisttest::ItemListFixture;
using listview::TKOMultiDetailItemAppearance;

namespace {

// A pop-up of the tests' own on the item list's frame.
class TSubControllerProbe : public TSubController {
public:
    // A tap on the overlay beside this pop-up counts as its Done, so a test can close it with a
    // tap and needs no button in the frame.
    TSubControllerProbe() : TSubController(kSizeFactor, TOverlayTap::Done) {}
    ~TSubControllerProbe() override { ++freed; }
    // Counts the probes destroyed across the whole test program, not per test, so a test that
    // compares it sets it to 0 before making its first probe.
    static inline int freed = 0;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override { return new TSubViewFrame(owner); }
};

// Each test starts signed in, with an item list screen reached through the base fixture. Program
// and MakeFile build the data, while Flags and AreaItemButtons turn the screen's state into name
// lists that one comparison can check and a failure can print in readable form.
class ItemListScreen : public ItemListFixture {
protected:
    void SetUp() override {
        ItemListFixture::SetUp();
        StartSignedIn();
    }
    // The counter in the name keeps programs apart when one test makes several: the first is
    // "Program 1", the next "Program 2". The three switches are always given a value here; a test
    // that needs them null sets that afterwards.
    TIBF_Program* Program(bool recommendations, bool fundingFilter = false, bool multiInstaller = false) {
        testsupport::ProgramSwitches switches;
        switches.UsesRecommendations = recommendations;
        switches.UseFundingSourceFilteringForExistingItems = fundingFilter;
        switches.IsMultiInstallerMode = multiInstaller;
        return files->AddProgram(QStringLiteral("Program %1").arg(++programs), {}, switches);
    }
    // A file of the kind with two areas of two items, on stage 1.
    testsupport::StoredFile MakeFile(int kind, TIBF_Program* program = nullptr, bool forceInstaller = false) {
        testsupport::FileBuilder builder = files->File(QStringLiteral("Client %1").arg(++made));
        builder.Kind(kind).Stage(1).Area(QStringLiteral("Kitchen"), 2).Area(QStringLiteral("Office"), 2, 3);
        // Without a program the file has none at all, which is a different case from a program
        // whose switches are off.
        if (program) builder.Program(program);
        testsupport::StoredFile file = builder.Save();
        // Items of their own hashes, as a class mapping would give them.
        for (TIBF_AreaItem* item : file.items) item->SetAreaItemHashID(QStringLiteral("H-") + item->Name());
        if (forceInstaller) itemlisttest::SetStageSwitches(file.file, {true, false, false});
        // The hashes and the stage switches are set after the builder has saved, so they need this
        // store of their own.
        itemlisttest::Store(*app);
        return file;
    }
    // Gives the names of the flags that are on, in the order of the table below. The lists are
    // compared by position, so an expected list has to name its flags in this same order; a new
    // flag of the controller is checked only once it has a row here.
    QStringList Flags() const {
        const TControllerListViewDisplay& c = Controller();
        QStringList set;
        const std::pair<const char*, bool> flags[] = {
            {"IsInstallationFile", c.IsInstallationFile},
            {"IsInstallationFileNoTransformations", c.IsInstallationFileNoTransformations},
            {"IsCallbackFile", c.IsCallbackFile},
            {"IsTransformationFile", c.IsTransformationFile},
            {"IsInspectionFile", c.IsInspectionFile},
            {"IsInspectionFileNoTransformations", c.IsInspectionFileNoTransformations},
            {"IsMonitorInspectionFile", c.IsMonitorInspectionFile},
            {"IsSiteAssessmentFile", c.IsSiteAssessmentFile},
            {"UseFundingSourceFilter", c.UseFundingSourceFilter},
            {"IsMultiInstallerMode", c.IsMultiInstallerMode},
            {"EnableRecommendations", c.EnableRecommendations},
        };
        for (const auto& [name, on] : flags)
            if (on) set << QString::fromLatin1(name);
        return set;
    }
    // The list hands out its row appearance by a more general type; the cast reaches the kind that
    // has the check box and the four action buttons.
    TKOMultiDetailItemAppearance& AreaItemRows() const {
        return *dynamic_cast<TKOMultiDetailItemAppearance*>(Screen().lvAddItemsInArea->ItemAppearanceObjects().ItemObjects());
    }
    // Names the visible parts of a row with the check box first and then the buttons from left to
    // right. As with the flags, the expected lists must keep that order.
    QStringList AreaItemButtons() const {
        TKOMultiDetailItemAppearance& rows = AreaItemRows();
        QStringList shown;
        if (rows.Checkbox.Visible()) shown << QStringLiteral("Checkbox");
        if (rows.ActionButtonLeft.Visible()) shown << QStringLiteral("Left");
        if (rows.ActionButtonMiddleLeft.Visible()) shown << QStringLiteral("MiddleLeft");
        if (rows.ActionButtonMiddleRight.Visible()) shown << QStringLiteral("MiddleRight");
        if (rows.ActionButtonRight.Visible()) shown << QStringLiteral("Right");
        return shown;
    }
    // Both counters start at 0 for every test, as each test runs on a new fixture object, and they
    // are raised before use, so the names begin at 1.
    int programs = 0;
    int made = 0;
};

// The flags are computed without entering the screen: the file is made current and the controller
// is asked directly. The cases run one after another with no restart between them, so a flag that
// is not recomputed and stays on from an earlier case fails the next one.
TEST_F(ItemListScreen, FlagsOfTheFileKindAndTheProgram) {
    const QStringList none;
    const struct {
        const char* name;
        int kind;
        int program;  // 0 none, 1 every switch off, 2 every switch on, 3 switches present but null
        QStringList flags;
    } cases[] = {
        {"site assessment", 0, 0, {"IsTransformationFile", "IsSiteAssessmentFile"}},
        {"consolidated site assessment", 1, 0, none},
        {"proposal", 2, 0, {"IsTransformationFile"}},
        {"consolidated proposal", 3, 0, none},
        {"accepted proposal", 4, 0, none},
        {"installation", 5, 0, {"IsInstallationFile", "IsTransformationFile"}},
        {"consolidated installation", 6, 0, none},
        {"verification", 7, 0, {"IsTransformationFile", "IsInspectionFile"}},
        {"site assessment without transformations, funding switch off", 8, 1,
         {"IsSiteAssessmentFile", "UseFundingSourceFilter"}},
        {"installation without transformations", 9, 0, {"IsInstallationFileNoTransformations"}},
        {"verification without transformations", 10, 0, {"IsInspectionFileNoTransformations"}},
        {"callback", 11, 0, {"IsInstallationFileNoTransformations", "IsCallbackFile"}},
        {"monitor inspection", 12, 0, {"IsMonitorInspectionFile"}},
        {"program switches on", 1, 2, {"UseFundingSourceFilter", "IsMultiInstallerMode", "EnableRecommendations"}},
        {"program switches off", 3, 1, none},
        {"program switches not present", 4, 3, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIBF_Program* program = nullptr;
        if (c.program == 1) program = Program(false);
        if (c.program == 2) program = Program(true, true, true);
        if (c.program == 3) {
            // Built with every switch on and then set to null, so the empty list expected for this
            // case shows that null counts as off.
            program = Program(true, true, true);
            program->SetUsesRecommendations(rtl::Nullable<bool>());
            program->SetIsMultiInstallerMode(rtl::Nullable<bool>());
            program->SetUseFundingSourceFilteringForExistingItems(rtl::Nullable<bool>());
        }
        app->SetCurrentFile(MakeFile(c.kind, program).file);
        Controller().ComputeFileKindFlags();
        EXPECT_EQ(Flags(), c.flags);
    }
    // A total of zero gives 100, whatever the first number is, so there is no division by it.
    // Otherwise the result is the share in percent: 3 of 4 gives 75.
    EXPECT_EQ(TControllerListViewDisplay::GetPercentage(3, 0), 100);
    EXPECT_EQ(TControllerListViewDisplay::GetPercentage(0, 0), 100);
    EXPECT_EQ(TControllerListViewDisplay::GetPercentage(3, 4), 75);
}

// Every case makes its own program and file, enters the screen, compares the bar and the row
// buttons, and leaves. As the cases follow one another on the same running program, each entry
// must also undo what the layout before it showed or hid.
TEST_F(ItemListScreen, TheSwitchBarAndTheAreaListAreLaidOutForTheFileKind) {
    const struct {
        const char* name;
        int kind;
        bool recommendations;
        bool forceInstaller;
        bool existing, recommended;  // switch states after entering
        // One value for four controls: the two labels and the two switches for existing and
        // recommended items are expected to appear and disappear together.
        bool existingAndRecommendedShown;
        bool checkShown;
        // Null where the check box is hidden; its text, width, alignment and handler are then not
        // compared.
        const char* checkText;
        bool progressShown;
        QStringList buttons;
        // Decides the glyph size expected for the row's check box, 18 if true and 22 if not. It
        // has no effect in cases whose buttons include no check box.
        bool checkboxIsText;
    } cases[] = {
        {"installation: progress", 5, true, false, true, true, true, true, "Hide Installed Items", true,
         {"Checkbox", "MiddleLeft", "MiddleRight", "Right"}, false},
        {"verification in installer mode: progress", 7, false, true, true, true, true, true, "Hide Inspected Items",
         true, {"Checkbox", "MiddleLeft", "MiddleRight", "Right"}, true},
        {"installation without transformations: counts", 9, true, false, true, false, false, true,
         "Hide Installed Items", true, {"Checkbox", "MiddleLeft", "Right"}, false},
        {"callback: counts", 11, false, false, true, false, false, true, "Hide Installed Callback Items", true,
         {"Checkbox", "MiddleLeft", "Right"}, false},
        {"verification without transformations: counts", 10, false, false, true, false, false, true,
         "Hide Inspected Items", true, {"Checkbox", "MiddleLeft", "Right"}, false},
        {"site assessment in installer mode: counts", 1, false, true, true, false, false, true,
         "Hide Installed Items", true, {"Checkbox", "MiddleLeft", "Right"}, false},
        {"verification with recommendations: recommendations", 7, true, false, true, false, true, false, nullptr,
         false, {"MiddleLeft", "MiddleRight", "Right"}, false},
        {"verification without: plain", 7, false, false, true, false, false, false, nullptr, false,
         {"MiddleLeft", "Right"}, false},
        {"site assessment: plain", 0, false, false, true, false, false, false, nullptr, false, {"MiddleLeft", "Right"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = MakeFile(c.kind, Program(c.recommendations), c.forceInstaller);
        Open(file.file);
        TListViewDisplay& s = Screen();
        EXPECT_EQ(s.swAllShowExisting->IsChecked(), c.existing);
        EXPECT_EQ(s.swAllShowRecommended->IsChecked(), c.recommended);
        // No case taps the area switch, so it is still off here, and it stays visible in every
        // layout, unlike the four controls compared below.
        EXPECT_FALSE(s.swAllShowArea->IsChecked());
        EXPECT_TRUE(s.swAllShowArea->Visible());
        EXPECT_TRUE(s.Text3->Visible());
        for (ui::Control* control : std::initializer_list<ui::Control*>{s.lblExistingItems, s.swAllShowExisting,
                                                                         s.lblRecommendedItems, s.swAllShowRecommended})
            EXPECT_EQ(control->Visible(), c.existingAndRecommendedShown) << control->Name().toStdString();
        ui::CheckBox& check = *s.SearchHeader1->chbAdditional;
        EXPECT_EQ(check.Visible(), c.checkShown);
        if (c.checkText) {
            EXPECT_EQ(check.GetText(), QString::fromLatin1(c.checkText));
            EXPECT_EQ(check.Width(), 180);
            EXPECT_EQ(check.Align(), ui::AlignLayout::Right);
            EXPECT_TRUE(bool(check.OnChange));
        }
        EXPECT_EQ(s.lblInstallationProgress->Visible(), c.progressShown);
        EXPECT_EQ(AreaItemButtons(), c.buttons);
        if (c.buttons.contains(QStringLiteral("Checkbox"))) {
            EXPECT_EQ(AreaItemRows().Checkbox.AppearanceData().ForeGroundGlyphSize, c.checkboxIsText ? 18 : 22);
        }
        // Two areas of two items give four rows, whatever the layout and whatever the recommended
        // switch says.
        EXPECT_EQ(Screen().lvAllItems->ItemCount(), 4);
        // Leaving inside the loop makes the next case a true entry, which is where the layout is
        // chosen.
        Leave();
    }
    // With recommendations the switches stay as the user left them; the check box has no
    // handler there.
    testsupport::StoredFile file = MakeFile(0, Program(true));
    Open(file.file);
    // The recommended switch was off after the last case of the table, and a file with
    // recommendations leaves it so on entry; the tap turns it on. The second entry must then find
    // it on, where the layouts with counts would have set it off.
    Tap(Screen().swAllShowRecommended);
    Leave();
    Open(file.file);
    EXPECT_TRUE(Screen().swAllShowRecommended->IsChecked());
    // Earlier cases gave this same check box a handler, so an empty one here shows that it was
    // taken off again.
    EXPECT_FALSE(bool(Screen().SearchHeader1->chbAdditional->OnChange));
    Leave();
}

// First each key is switched on alone, to tie it to its field and to its effect on the screen.
// Then whole configuration texts follow each other, to show which of them reset the fields and
// which leave them as they were.
TEST_F(ItemListScreen, TheUISwitchesComeFromTheFilesDynamicUIConfiguration) {
    using C = TControllerListViewDisplay;
    // Pairs the key in the configuration text with the controller's field as a pointer to member,
    // so one loop can set the key, read the field and recognise which switch it is working on.
    const struct {
        const char* key;
        bool C::*field;
    } switches[] = {
        {"isAddItemAreaBurgerButtonHidden", &C::_isAddItemAreaBurgerButtonHidden},
        {"isAddItemBackButtonHidden", &C::_isAddItemBackButtonHidden},
        {"isAddAreaNameToAreaItemNameDisabled", &C::_isAddAreaNameToAreaItemNameDisabled},
        {"isExistingItemCountButtonHidden", &C::_isExistingItemCountButtonHidden},
        {"isAddItemRecommendButtonDisabled", &C::_isAddItemRecommendButtonDisabled},
        {"isMenuItemRecommendedInfoHidden", &C::_isMenuItemRecommendedInfoHidden},
        {"isMenuItemRecommendedChangeOperatingScheduleHidden", &C::_isMenuItemRecommendedChangeOperatingScheduleHidden},
        {"isMenuItemRecommendedRemoveHidden", &C::_isMenuItemRecommendedRemoveHidden},
        {"isAddItemAreaComboDisabled", &C::_isAddItemAreaComboDisabled},
        {"isShowExistingOnly", &C::_isShowExistingOnly},
        {"isHideAddItemSearch", &C::_isHideAddItemSearch},
        {"isAddItemCountButtonBypassed", &C::_isAddItemCountButtonBypassed},
        {"isEnabledPhotoButtonAreaItem", &C::_isEnabledPhotoButtonAreaItem},
        {"isHideAlreadyUsedItems", &C::_isHideAlreadyUsedItems},
    };
    // Counts how many of the listed fields are on. Together with the check of the field itself, a
    // count of 1 proves that a key sets its own field and no other in the table, and that the key
    // of the pass before was switched off again.
    const auto onCount = [&] {
        int on = 0;
        for (const auto& s : switches) on += Controller().*s.field ? 1 : 0;
        return on;
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.key);
        testsupport::StoredFile file = MakeFile(0);
        // The key is put into a one-entry JSON object, for example {"isShowExistingOnly":true}.
        // The text has to be stored before the screen is opened, because the switches are read on
        // entry.
        file.state->SetDynamicUIConfiguration(QStringLiteral("{\"%1\":true}").arg(QLatin1String(s.key)));
        itemlisttest::Store(*app);
        Open(file.file);
        EXPECT_TRUE(Controller().*s.field);
        EXPECT_EQ(onCount(), 1);
        // The effects on this screen.
        TListViewDisplay& v = Screen();
        // Comparing the member pointers tells whether this pass is the one for the burger button.
        // In the other passes the button must be visible and enabled, so a side effect of another
        // key is caught too.
        const bool burger = s.field == &C::_isAddItemAreaBurgerButtonHidden;
        EXPECT_EQ(v.btnAddAreaMore->Visible(), !burger);
        EXPECT_EQ(v.btnAddAreaMore->Enabled(), !burger);
        const bool back = s.field == &C::_isAddItemBackButtonHidden;
        EXPECT_EQ(v.btnAllItemsAdd->Visible(), !back);
        EXPECT_EQ(v.btnAllItemsAdd->Enabled(), !back);
        EXPECT_EQ(v.edtAddAdrea->Enabled(), s.field != &C::_isAddItemAreaComboDisabled);
        // With the search part hidden, the area's items take the whole client area; otherwise they
        // sit at the top with a height of 280. The height is not compared in the first case, since
        // the alignment then decides it.
        const bool noSearch = s.field == &C::_isHideAddItemSearch;
        EXPECT_EQ(v.Layout6->Visible(), !noSearch);
        EXPECT_EQ(v.layAddItemsAreaItems->Align(), noSearch ? ui::AlignLayout::Client : ui::AlignLayout::Top);
        if (!noSearch) {
            EXPECT_EQ(v.layAddItemsAreaItems->Height(), 280);
        }
        // None of the keys may turn on these two fields, which are not in the table and so are not
        // seen by the count above.
        EXPECT_FALSE(Controller()._isShowAddItemRecommendButton);
        EXPECT_FALSE(Controller()._isShowExistingItemCountButton);
        Leave();
    }

    // Empty text, "null" and text that does not read switch everything off (the last
    // with a log line); a file without state row keeps the values of the last file.
    testsupport::LogCapture log;
    // The order of the rows matters. Each text that should switch everything off comes after a
    // state with two fields on, so its 0 cannot be a leftover. The file without state row keeps
    // that 2, and this in turn is the starting point for the unreadable text.
    const struct {
        const char* name;
        const char* text;
        bool withState;
        int on;
    } cases[] = {
        {"all on", R"({"isShowExistingOnly":true,"isHideAlreadyUsedItems":true})", true, 2},
        {"empty", "", true, 0},
        {"all on again", R"({"isShowExistingOnly":true,"isHideAlreadyUsedItems":true})", true, 2},
        {"null", "null", true, 0},
        {"all on once more", R"({"isShowExistingOnly":true,"isHideAlreadyUsedItems":true})", true, 2},
        {"no state row", "", false, 2},
        {"not JSON", "{not json", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FileBuilder builder = files->File(QStringLiteral("Config %1").arg(++made));
        builder.Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 1);
        // Such a file has no state object to carry a configuration, which is why the setter below
        // is skipped for it.
        if (!c.withState) builder.WithoutFileState();
        testsupport::StoredFile file = builder.Save();
        if (c.withState) {
            file.state->SetDynamicUIConfiguration(QString::fromLatin1(c.text));
            itemlisttest::Store(*app);
        }
        Open(file.file);
        EXPECT_EQ(onCount(), c.on);
        Leave();
    }
    // The capture covers the second table alone. One line in all means that the unreadable text is
    // reported, while empty text, "null" and a missing state row pass silently.
    EXPECT_EQ(log.LinesWith(QStringLiteral("Item list: the dynamic UI configuration of the current file does not read"))
                  .size(),
              1);
}

// The test sets up a collecting measure and two proposals that disagree with it, then looks at the
// screen after entering and at the stored document after leaving. The difference between the two
// moments is the point: entering must not change the file, leaving must.
TEST_F(ItemListScreen, EnteringTitlesTheScreenAndLeavingSavesTheEqualisedProposalsAndFreesTheFile) {
    testsupport::StoredFile file = MakeFile(0, Program(true));
    const QString kitchen = itemlisttest::AreaID(file.areas[0]);
    // Gives the first kitchen item the hash that the exchanges below name as their existing item,
    // and the count 4 that the collector's target has.
    itemlisttest::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals& proposals) {
        Measure* collector = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        itemlisttest::Exchange(*collector, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED tube"),
                               {{kitchen, 4}});
        // Two proposals whose clones lag behind the collector (count 1).
        for (const char* id : {"P-1", "P-2"}) {
            const QString clone = QStringLiteral("C-") + QLatin1String(id);
            // The last argument ties the clone to its collector M-1; the proposal made below then
            // lists the clone by its id.
            Measure* copy = NewMeasure(measures, clone, QStringLiteral("Proposal"), QStringLiteral("M-1"));
            itemlisttest::Exchange(*copy, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED tube"),
                                   {{kitchen, 1}});
            NewProposal(proposals, QLatin1String(id), {clone});
        }
    });
    itemlisttest::Store(*app);
    // Any value other than -1 would do; it makes the reset on entry visible.
    app->currentProposalIndex = 4;

    Open(file.file);
    TNavigationHeader& header = *Screen().NavigationHeader1;
    EXPECT_EQ(header.lblTitle->GetText(), QStringLiteral("Items"));
    EXPECT_EQ(header.lblSubTitle->GetText(), file.file->ClientInfo()->Company());
    EXPECT_EQ(app->currentProposalIndex, -1);
    EXPECT_EQ(Screen().tcMode->ActiveTab(), Screen().taAllItems);
    EXPECT_EQ(Screen().SearchHeader1->edtSearch->TextPrompt(), QStringLiteral("Filter Items"));
    ASSERT_NE(Controller().measureEngine, nullptr);
    // Opening alone leaves the file unmodified, so the modified mark found after the visit comes
    // from the leave.
    EXPECT_FALSE(IsFileModified(file.file));

    Leave();
    // Both clones took the collector's count; the file was saved modified.
    const std::unique_ptr<TMeasures> stored = ReadMeasuresDocument(file.file->FileMeasures());
    // The loop takes in the collector too. It was at 4 from the start, while the clones C-P-1 and
    // C-P-2 went from 1 to 4.
    for (const Measure* measure : stored->items)
        EXPECT_EQ(measure->transformations[0]->actionV1->targets[0]->count, 4) << measure->id.toStdString();
    EXPECT_TRUE(IsFileModified(file.file));
    // Every per-file object went with the visit.
    const TControllerListViewDisplay& c = Controller();
    // The controller lives on between visits, so a pointer that is not null here would carry the
    // last file's data into the next visit.
    EXPECT_EQ(c.measureEngine, nullptr);
    EXPECT_EQ(c.fundingSourceHelper, nullptr);
    EXPECT_EQ(c.uniqueFileItems, nullptr);
    EXPECT_EQ(c.fileOptionItems, nullptr);
    EXPECT_EQ(c.fileTransformationItems, nullptr);
    EXPECT_EQ(c.existingAndRecommendedDTOs, nullptr);
    EXPECT_EQ(c.fileHistoryItems, nullptr);
    EXPECT_EQ(c.fileConfigItems, nullptr);
    EXPECT_EQ(c.historyItem, nullptr);
    EXPECT_EQ(c.configItem, nullptr);
    EXPECT_EQ(c.itemLookupAllItems, nullptr);
    EXPECT_EQ(c.itemLookupAllAreas, nullptr);
    EXPECT_EQ(Screen().lvAllItems->ItemCount(), 0);
}

// The request is used once. The first entry goes to the area it names, leaving sets the mode back
// to the default, and the second entry of the same file therefore opens on the list of all items.
TEST_F(ItemListScreen, AnOpenerAsksForAnAreaAndTheNextEntryOpensTheAllItemsTab) {
    testsupport::StoredFile file = MakeFile(0);
    app->currentListViewStartup.mode = int32_t(TListViewStartupMode::lvsArea);
    // The name must be one of the file's areas; Office is the second that MakeFile adds, so
    // landing on it cannot be mistaken for a default to the first.
    app->currentListViewStartup.areaName = QStringLiteral("Office");
    Open(file.file);
    EXPECT_EQ(Screen().tcMode->ActiveTab(), Screen().taAddItems);
    EXPECT_EQ(Screen().edtAddAdrea->GetText(), QStringLiteral("Office"));
    EXPECT_EQ(Screen().NavigationHeader1->lblTitle->GetText(), QStringLiteral("Area and Item"));
    // The round back button returns to the list.
    Tap(Screen().btnAddItemsBack);
    EXPECT_EQ(Screen().tcMode->ActiveTab(), Screen().taAllItems);
    EXPECT_EQ(Screen().NavigationHeader1->lblTitle->GetText(), QStringLiteral("Items"));
    Leave();
    EXPECT_EQ(app->currentListViewStartup.mode, int32_t(TListViewStartupMode::lvsDefault));
    Open(file.file);
    EXPECT_EQ(Screen().tcMode->ActiveTab(), Screen().taAllItems);
    Leave();
}

// The timers are armed one by one and the fake clock is moved to the edge of their 100 ms. After
// its tick each must be disabled, or it would go on firing at every further interval.
TEST_F(ItemListScreen, EachTimerIsDisabledByItsOwnTick) {
    testsupport::StoredFile file = MakeFile(0);
    Open(file.file);
    TControllerListViewDisplay& c = Controller();
    TListViewDisplay& v = Screen();
    // Entering armed the menu close, whose tick ran (Open settles).
    EXPECT_FALSE(c.deferredMenuCloseTimer->Enabled());

    // The menu: its entries removed, the layer and the confirmation box hidden.
    v.rectMoreMenu->SetVisible(true);
    v.rectDialog->SetVisible(true);
    (new TfrmMoreMenuEntry(v.layMoreMenuItems))->SetParent(v.layMoreMenuItems);
    c.deferredMenuCloseTimer->SetEnabled(true);
    // At 99 ms nothing has happened yet; the next millisecond brings the tick.
    clock.Advance(99);
    EXPECT_TRUE(v.rectMoreMenu->Visible());
    clock.Advance(1);
    EXPECT_FALSE(v.rectMoreMenu->Visible());
    EXPECT_FALSE(v.rectDialog->Visible());
    EXPECT_EQ(v.layMoreMenuItems->ChildrenCount(), 0);
    EXPECT_FALSE(c.deferredMenuCloseTimer->Enabled());

    // The count dialog in bypass: Done pressed once.
    c.itemCountDialog = std::make_unique<TfrmItemCount>(nullptr);
    c.itemCountDialog->SetParent(v.lvAllItems);
    int done = 0;
    // Replaces the dialog's own handler, so the press is counted and nothing else happens to the
    // dialog.
    c.itemCountDialog->btnDone->OnClick = [&](rtl::TObject*) { ++done; };
    c.delayCountDoneTimer->SetEnabled(true);
    clock.Advance(100);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(c.delayCountDoneTimer->Enabled());
    // Room for three more intervals: a timer still running would have pressed Done again.
    clock.Advance(300);
    EXPECT_EQ(done, 1);
    // With its handler replaced, nothing closes this dialog, so the test frees it before it goes
    // on.
    c.itemCountDialog.reset();

    // The area drop-down: hidden 100 ms after the area field lost the focus, unless the
    // drop-down has it.
    Tap(v.btnAllItemsAdd);
    ASSERT_EQ(v.tcMode->ActiveTab(), v.taAddItems);
    for (const bool dropDownFocused : {false, true}) {
        SCOPED_TRACE(dropDownFocused ? "the drop-down focused" : "the focus elsewhere");
        v.lbAreas->SetVisible(true);
        Tap(v.edtAddAdrea);
        ASSERT_TRUE(v.edtAddAdrea->IsFocused());
        if (dropDownFocused) {
            // The focus leaves the area field in both passes, so the timer is armed in both. What
            // differs is where the focus is when the tick comes, and that decides whether the
            // drop-down stays.
            v.lbAreas->SetFocus();
        } else {
            // A tap on the area's list, beside the drop-down.
            const ui::RectF list = v.lvAddItemsInArea->AbsoluteRect();
            // Near the right edge and halfway down the list, so that the tap does not land on the
            // drop-down itself.
            TapAt(QPointF(list.right - 40, (list.top + list.bottom) / 2));
        }
        EXPECT_TRUE(c.deferredAreaSearchBoxHideTimer->Enabled());
        clock.Advance(100);
        EXPECT_EQ(v.lbAreas->Visible(), dropDownFocused);
        EXPECT_FALSE(c.deferredAreaSearchBoxHideTimer->Enabled());
    }
    Tap(v.btnAddItemsBack);
    EXPECT_TRUE(Settle());
    Leave();
}

// Two closings are asked for 40 ms apart, and each must happen 100 ms after its own request. With
// the tap as time 0, the pop-up goes at 100 and the count dialog at 140; a single shared timer
// restarted by the second request would hold back the first.
TEST_F(ItemListScreen, APopupReleaseAndACountDialogCloseWithin100msBothHappenInOrder) {
    testsupport::StoredFile file = MakeFile(0);
    Open(file.file);
    apptest::NavigationRecorder navigation(app->PresentationController());
    TControllerListViewDisplay& c = Controller();
    TSubControllerProbe::freed = 0;

    // The number of children before the pop-up serves to show that its frame is added once and is
    // gone after the release.
    const int children = Screen().ChildrenCount();
    c.tempSubControllerUsesARC = std::make_unique<TSubControllerProbe>();
    // The close handler runs while the pop-up is still handling the tap. Freeing it there would
    // destroy the object whose code is being run, so the handler asks for the release and the
    // freeing comes later from the clock.
    c.tempSubControllerUsesARC->SetOnClose([&](rtl::TObject*) { c.ReleasePopupDeferred(); });
    c.tempSubControllerUsesARC->Present(&Screen());
    EXPECT_EQ(Screen().ChildrenCount(), children + 1);
    Screenshot(QStringLiteral("itemlist_popup"));
    c.itemCountDialog = std::make_unique<TfrmItemCount>(nullptr);
    c.itemCountDialog->SetParent(Screen().lvAllItems);

    // A tap on the overlay beside the frame closes the pop-up (as its Done); 40 ms
    // later the count dialog is asked to close.
    const ui::RectF overlay = c.tempSubControllerUsesARC->Background()->AbsoluteRect();
    TapAt(QPointF(overlay.left + 5, overlay.bottom - 5));
    EXPECT_EQ(c.tempSubControllerUsesARC, nullptr) << "the field is free for the next pop-up at once";
    clock.Advance(40);
    c.CloseItemCountDialogDeferred();
    EXPECT_EQ(c.deferredCloseRequests.PendingCount(), 2);
    // Time 99: both requests are still waiting, and neither object is gone.
    clock.Advance(59);
    EXPECT_EQ(TSubControllerProbe::freed, 0);
    EXPECT_NE(c.itemCountDialog, nullptr);
    // Time 100: the pop-up's request is due. The dialog's is only 60 ms old, so the dialog must
    // still be there.
    clock.Advance(1);
    EXPECT_EQ(TSubControllerProbe::freed, 1);
    EXPECT_EQ(Screen().ChildrenCount(), children);
    EXPECT_NE(c.itemCountDialog, nullptr);
    // Time 140: now the dialog's own 100 ms are over and no request is left.
    clock.Advance(40);
    EXPECT_EQ(c.itemCountDialog, nullptr);
    EXPECT_EQ(c.deferredCloseRequests.PendingCount(), 0);
    EXPECT_EQ(navigation.controlMoverResets, 2);
    EXPECT_TRUE(Screen().btnAddItemsBack->Visible());

    // A second pop-up's release is not lost to a first still waiting.
    c.tempSubControllerUsesARC = std::make_unique<TSubControllerProbe>();
    c.tempSubControllerUsesARC->Present(&Screen());
    // Released directly, without a close by the user. The second pop-up sits in the other field
    // and follows 10 ms later, while this one still waits for its time.
    c.ReleasePopupDeferred();
    c.tempSubControllerUsesUNSAFE = std::make_unique<TSubControllerProbe>();
    c.tempSubControllerUsesUNSAFE->Present(&Screen());
    clock.Advance(10);
    c.ReleaseUnsafePopupDeferred();
    EXPECT_TRUE(Settle());
    // One probe from the first part and two from this one; a request that replaced the waiting one
    // would leave the count at 2.
    EXPECT_EQ(TSubControllerProbe::freed, 3);
    // Nothing to close: no request.
    c.CloseItemCountDialogDeferred();
    EXPECT_EQ(c.deferredCloseRequests.PendingCount(), 0);
    Leave();
}

TEST_F(ItemListScreen, TheBackButtonGoesBackWithTheWaitMessage) {
    testsupport::StoredFile file = MakeFile(0);
    // Made before the screen is opened, so that the entry is recorded as well.
    apptest::NavigationRecorder navigation(app->PresentationController());
    EXPECT_TRUE(navigation.Registered().contains(QStringLiteral("ListViewDisplay")));
    Open(file.file);
    EXPECT_EQ(navigation.Presented(), QStringList{QStringLiteral("ListViewDisplay")});
    // Forgets the entry, so that the list compared below holds just what the back button led to.
    navigation.Clear();
    Tap(Screen().NavigationHeader1->btnLeft);
    EXPECT_EQ(navigation.waitMessages, QStringList{QStringLiteral("Processing...\r\nThis may take a few moments.")});
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(navigation.Presented(), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(Screen().NavigationHeader1->btnLeft->BackgroundGlyphColor(), 0xFF009900u);
}

}  // namespace

// The area switch keeps its state from one visit to the next (the screen sets it off
// once, at start-up), and a tap on it as soon as the screen is in front takes effect.
TEST_F(ItemListScreen, TheAreaSwitchIsKeptFromOneVisitToTheNextAndTakesATapAtOnce) {
    testsupport::StoredFile file = MakeFile(0, Program(true));
    const QStringList areas{QStringLiteral("Kitchen"), QStringLiteral("Office")};
    // The switch is off at the start, so the first tap turns it on and the second pass, finding it
    // kept on, turns it off. The loop variable is thus the state expected after the tap and again
    // after the next entry.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        app->SetCurrentFile(file.file);
        // Presents the view directly, because Open would settle the screen and let its timers run
        // before the tap.
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::ListViewDisplay));
        Tap(Screen().swAllShowArea);  // before any timer of the screen ran
        EXPECT_EQ(Screen().swAllShowArea->IsChecked(), on);
        EXPECT_TRUE(Settle());
        // With the switch on the rows are the two area names; with it off they must be something
        // else.
        EXPECT_EQ(RowTexts() == areas, on);
        // A tap leaves no focus ring.
        EXPECT_TRUE(Screen().swAllShowArea->IsFocused());
        EXPECT_FALSE(Screen().swAllShowArea->FocusRingShown());
        if (on) Screenshot(QStringLiteral("ItemList_AreaSwitchTapped"));
        // Back through the header's button, and in again.
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::Home);
        // Opened the usual way this time, with no tap: the state seen next can come only from the
        // visit before.
        Open(file.file);
        EXPECT_EQ(Screen().swAllShowArea->IsChecked(), on);
        EXPECT_EQ(RowTexts() == areas, on);
        if (on) Screenshot(QStringLiteral("ItemList_AreaSwitchKept"));
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
    }
}

// ---- the program's end with the list in front ------------------------------------------------

namespace {

// How the program is asked to end: a close request to the window, as the window
// manager sends it, or a SIGTERM, as the end of the desktop session sends it.
struct QuitCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    bool signal;
};

class ItemListQuit : public itemlisttest::RecommendFixture, public ::testing::WithParamInterface<QuitCase> {};

// On the add-items tab a replacement is recommended for the kitchen's old lamp (its
// landing stores the new measure), then the old lamp's count changes (3 to 5, its
// recommendation's target following) and the old fixture's (2 to 4): the counts and
// the measure's target count are stored only by the screen's leave. The program ends
// with the screen in front: all of it is in the store when the program starts again,
// and no other screen was entered on the way out.
TEST_P(ItemListQuit, TheWorkOnTheListIsStoredAndNoOtherScreenIsEntered) {
    const QuitCase& c = GetParam();
    testsupport::StoredFile file = LampFile();
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // Takes the place of the presenter of the recommendation's request: the request is put into a
    // list, and the test goes on without anything being shown for it.
    Controller().recommendedInfoRequestPresenter = [this](const TAutomationDataRecommended& request) {
        presented.push_back(request);
    };
    ASSERT_TRUE(TapRecommend(0));
    Search(QStringLiteral("tube"));
    ASSERT_TRUE(TapSearchButton(LastSearchRow(CatalogueCaption(LedTube))));
    CountAndDone(QStringLiteral("3"));
    ASSERT_EQ(CustomMeasures().size(), 1u);
    // The id is copied, because it is needed to recognise the measure in the store after the
    // restart, when this measure object is no longer at hand.
    const QString measureID = CustomMeasures().front()->id;
    // Row 0 is the old lamp, going from 3 to 5, and row 1 the old fixture, going from 2 to 4. The
    // lamp's change also has to reach the target of its recommendation.
    for (const auto& [row, count] : {std::pair{0, "5"}, std::pair{1, "4"}}) {
        ASSERT_TRUE(clickRowButton(Screen().lvAddItemsInArea, row, QStringLiteral("ButtonMiddleLeft")));
        SettleList(Screen().lvAddItemsInArea);
        CountAndDone(QString::fromLatin1(count));
    }
    // The three ids are kept as values, so the lookups after the restart do not depend on objects
    // of the first run.
    const rtl::TGUID fileID = file.file->ID;
    const rtl::TGUID lampID = oldLamp->ID;
    const rtl::TGUID fixtureID = oldFixture->ID;
    // What the store holds, through a manager of its own: the old lamp's and the
    // fixture's counts, and the counts of the measure's targets.
    const auto stored = [&] {
        // A second manager with its own connection sees what has been written to the database, not
        // the changed objects the program still holds in memory. The file name is asked for at
        // each call, so the same function serves before and after the restart.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* storedFile = store.Find<TIBF_File>(fileID);
        const TIBF_AreaItem* lamp = store.Find<TIBF_AreaItem>(lampID);
        const TIBF_AreaItem* fixture = store.Find<TIBF_AreaItem>(fixtureID);
        // A row that is not found gives a list no expectation matches, so the comparison fails
        // with a readable word and no null pointer is followed.
        if (!storedFile || !lamp || !fixture) return QStringList{QStringLiteral("missing")};
        QStringList seen{QStringLiteral("lamp x%1").arg(lamp->ItemCount().ValueOrDefault(0)),
                         QStringLiteral("fixture x%1").arg(fixture->ItemCount().ValueOrDefault(0))};
        const std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(storedFile->FileMeasures());
        for (const Measure* measure : measures->items)
            for (const TransformationV1* t : measure->transformations)
                for (const AreaTarget* target : t->actionV1->targets)
                    seen << QStringLiteral("%1 %2 x%3").arg(measure->id == measureID ? QStringLiteral("measure") : measure->id,
                                                          ItemName(*t))
                                .arg(target->count);
        return seen;
    };
    const QString tube = CatalogueCaption(LedTube);
    // The state before the end. If the new counts were already stored here, the check after the
    // restart would prove nothing about the leave.
    ASSERT_EQ(stored(), (QStringList{QStringLiteral("lamp x3"), QStringLiteral("fixture x2"),
                                     QStringLiteral("measure %1 x3").arg(tube)}))
        << "the landing stored the measure; the counts wait for the leave";
    // Compared after the end of the program, to show that closing did not pass through another
    // screen.
    const QList<TViewEnum> history = app->PresentationController().History();

    std::unique_ptr<ui::QuitSignals> quitSignals;
    if (c.signal) {
        // The handler has to be in place before the signal is raised; by default SIGTERM would end
        // the test program itself.
        quitSignals = std::make_unique<ui::QuitSignals>(*host);
        ASSERT_EQ(::raise(SIGTERM), 0);
        // The signal does not close the window within the raise, so the events are pumped until
        // the window is hidden. The close request in the other branch is a direct call and needs
        // no such wait.
        ASSERT_TRUE(Pump([&] { return !host->Widget()->isVisible(); }));
    } else {
        host->Widget()->close();
    }
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Current(), TViewEnum::ListViewDisplay);
    EXPECT_EQ(app->PresentationController().History(), history);
    // The signal handling was built on the current host, so it is taken down before the restart.
    quitSignals.reset();

    Restart();
    Start();
    // Both counts are stored, and the measure's target went from 3 to 5 along with the lamp. These
    // are the same three entries as before the end, so no measure was lost or added.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("lamp x5"), QStringLiteral("fixture x4"),
                                     QStringLiteral("measure %1 x5").arg(tube)}));
}

// Runs the same test once for each way of ending, so both must store the work and stay on the
// list. The last argument turns the case's name into the test's suffix, such as Sigterm.
INSTANTIATE_TEST_SUITE_P(Endings, ItemListQuit,
                         ::testing::Values(QuitCase{"CloseRequest", false}, QuitCase{"Sigterm", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
