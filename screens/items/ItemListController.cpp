/*
 * Drives the screen that lists the items of the current file and lets more be added. PrepareView
 * wires controls and timers without looking at the file. On each visit BeforeEnterView creates the
 * measures engine and empty lookups, then AfterEnterView works out the file kind, reads the file's
 * documents, lays out the controls and builds the list. On the way out BeforeLeaveView writes the
 * visit back, and AfterLeaveView frees what was built for the file, so storing has to come first.
 * Edits are gathered in fileChanged and historyWrittenItems until then. Menus, pop-ups and the
 * count dialog are closed on a later tick, outside the event that asked for it.
 */
#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/FileStates.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/SearchInfoHeader.h"
#include "screens/frames/SubController.h"
#include "screens/items/ItemListView.h"

#include <algorithm>
#include <utility>

using listview::TGenericListViewSetup;
using listview::TGenericListViewSetupButton;
using listview::TGenericListViewSetupButtons;

namespace {

constexpr int kListItemHeight = 80;
constexpr ui::TAlphaColor kGreen = 0xFF009900;
constexpr float kHideCheckBoxWidth = 180;
// SetUpHideCheckBox sets this first caption; EnterSteps then replaces it with one of the other two
// for inspection and callback files.
const QString kHideInstalled = QStringLiteral("Hide Installed Items");
const QString kHideInspected = QStringLiteral("Hide Inspected Items");
const QString kHideCallback = QStringLiteral("Hide Installed Callback Items");

// A program switch counts when the file has a program and the value is present and true.
bool ProgramFlag(const TIBF_Program* program, rtl::Nullable<bool> (TIBF_Program::*flag)() const) {
    if (!program) return false;
    const rtl::Nullable<bool> value = (program->*flag)();
    return value.HasValue() && value.Value();
}

// The look of the two round buttons in the tabs' bottom right corners.
void StyleRoundButton(TKelvaneImageButton& button, const QString& foregroundGlyph) {
    // The shared style goes first because the lines below override parts of it; applied last, it
    // could undo them.
    StyleCheckGlyphButton(button);
    button.SetText(QString());
    button.SetTextColor(0xFFFFFFFF);
    button.SetBackgroundGlyphColor(0xFFFFFFFF);
    button.SetBackgroundGlyphSize(72);
    button.SetMiddleGlyph(QStringLiteral("C"));
    button.SetMiddleGlyphSize(64);
    button.SetMiddleGlyphColor(kGreen);
    button.SetForegoundGlyph(foregroundGlyph);
    button.SetForegroundGlyphSize(48);
    button.SetForegroundColor(0xFFFFFFFF);
}

// The timer is created switched off. The tick handlers in this class switch their timer off again
// as their first step, so enabling one gives a single delayed call, not a repeating one.
std::unique_ptr<ui::Timer> NewTimer(std::function<void()> tick) {
    auto timer = std::make_unique<ui::Timer>();
    timer->SetEnabled(false);
    timer->SetInterval(TControllerListViewDisplay::kDeferMs);
    timer->OnTimer = [tick = std::move(tick)](rtl::TObject*) { tick(); };
    return timer;
}

// Reads a document of the file; a text that does not read is logged and an empty
// document stands for it (the screen still opens; nothing is written back here).
template <class Document>
std::unique_ptr<Document> ReadFileDocument(const rtl::Nullable<QString>& text, const char* what) {
    try {
        // A null result drops through to the empty document below without a log entry; only an
        // exception is logged. Callers therefore get a document in either case and dereference it
        // without a check.
        if (std::unique_ptr<Document> document = Document::FromString(text.ValueOrDefault(QString()))) return document;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Item list: the %1 of the current file does not read: %2")
                                 .arg(QLatin1String(what), rtl::MessageOf(e)));
    }
    return std::make_unique<Document>();
}

}  // namespace

TAddItemModeData::TAddItemModeData() = default;
TAddItemModeData::~TAddItemModeData() = default;

TControllerListViewDisplay::TControllerListViewDisplay(TKOApplication& application, TListViewDisplay& view)
    : application(application), view(view) {}

TControllerListViewDisplay::~TControllerListViewDisplay() {
    // The pop-ups and the count dialog go before the frame's controls.
    deferredCloseRequests.Clear();
    // Pop-ups whose release was still pending live here. Their posted requests capture this
    // controller, so the requests are dropped before the pop-ups are freed.
    releasingPopups.clear();
    tempSubControllerUsesARC.reset();
    tempSubControllerUsesUNSAFE.reset();
    itemCountDialog.reset();
}

// ---- lifecycle --------------------------------------------------------------------------------

void TControllerListViewDisplay::PrepareView() {
    // The handlers capture just this controller and look up its state when they fire, so they stay
    // valid from one file to the next. Whatever depends on the current file is set in
    // BeforeEnterView and AfterEnterView.
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) { DoNavigationBackClick(); };
    header.btnLeft->SetBackgroundGlyphColor(kGreen);

    TSearchHeader& search = *view.SearchHeader1;
    search.edtSearch->SetTextPrompt(QStringLiteral("Filter Items"));
    search.Rectangle1->SetFill(ui::Brush::Solid(0xFFFFFFFF));
    search.Rectangle1->SetStroke(ui::Stroke::Solid(TListViewDisplay::kSearchBarLineColor, 1));
    search.OnChange = [this](rtl::TObject*) { DoAllItemsFilterChange(); };
    search.chbAdditional->SetVisible(false);
    search.chbAdditional->SetText(QStringLiteral("Group by area"));
    TSearchInfoHeader& info = *view.SearchInfoHeader1;
    info.SetVisible(false);
    info.Rectangle1->SetFill(ui::Brush::Solid(0xFFFFFFFF));
    info.lblText->SetFontFamily(QString());
    info.lblText->SetFontStyle(ui::FontItalic);

    // Both add lists start with three action buttons. SetUpAreaItemsList later replaces the set of
    // lvAddItemsInArea to suit the file kind, while the set given here to lvAddItemsSearch is not
    // touched by that layout step.
    const TGenericListViewSetupButtons addButtons{TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                                  TGenericListViewSetupButton::ActionButtonMiddleRight,
                                                  TGenericListViewSetupButton::ActionButtonRight};
    for (listview::TKOListView* list : {view.lvAddItemsInArea, view.lvAddItemsSearch})
        TGenericListViewSetup(list, kTagLineColor, kTagLineColorSelected, addButtons, false, false);
    for (listview::TKOListView* list : {view.lvAllItems, view.lvAddItemsInArea, view.lvAddItemsSearch}) {
        list->ItemAppearance().SetItemHeight(kListItemHeight);
        list->ItemAppearance().SetItemEditHeight(kListItemHeight);
    }

    // Change and click share one handler, so a single tap may reach DoAllItemsListTap twice; it
    // has to bear being repeated.
    view.lvAllItems->OnItemChange = [this](rtl::TObject*, listview::TKOListViewItem*) { DoAllItemsListTap(); };
    view.lvAllItems->OnItemClick = [this](rtl::TObject*, listview::TKOListViewItem*) { DoAllItemsListTap(); };
    // A tap on the grey menu layer closes the menu on the next tick.
    view.rectMoreMenu->OnClick = [this](rtl::TObject*) { deferredMenuCloseTimer->SetEnabled(true); };

    StyleRoundButton(*view.btnAllItemsAdd, QStringLiteral("c"));
    view.btnAllItemsAdd->OnClick = [this](rtl::TObject*) { EnterAddItemsMode(); };
    StyleRoundButton(*view.btnAddItemsBack, QStringLiteral("T"));
    view.btnAddItemsBack->OnClick = [this](rtl::TObject*) { LeaveAddItemsMode(); };

    view.btnAddItemChecklist->SetVisible(false);
    view.btnAllItemsChecklist->SetVisible(false);
    view.btnAddItemChecklist->OnClick = [this](rtl::TObject*) { DoChecklistClick(); };
    view.btnAllItemsChecklist->OnClick = [this](rtl::TObject*) { DoChecklistClick(); };

    // With no tab strip the user cannot pick a tab directly; the round buttons wired above change
    // the mode instead.
    view.tcMode->SetTabPosition(ui::TabPosition::None);
    view.tcMode->SetActiveTab(view.taAllItems);

    StyleCheckGlyphButton(*view.btnAddAreaMore);
    view.btnAddAreaMore->SetForegroundColor(0xFF000000);
    view.btnAddAreaMore->SetForegoundGlyph(QStringLiteral("#"));
    view.btnAddAreaMore->SetForegroundGlyphSize(24);
    // The circle stays inside the button (the bar's height).
    view.btnAddAreaMore->SetBackgroundGlyphSize(30);

    // The switches are set before their handler is wired: nothing is listed yet.
    view.swAllShowArea->SetIsChecked(false);
    view.swAllShowExisting->SetIsChecked(true);
    view.swAllShowRecommended->SetIsChecked(false);
    for (ui::Switch* toggle : {view.swAllShowArea, view.swAllShowExisting, view.swAllShowRecommended})
        toggle->OnSwitch = [this](rtl::TObject*) { DoAllItemsSwitchChange(); };

    // Leaving the area field hides its drop-down a moment later, unless the drop-down
    // took the focus.
    view.edtAddAdrea->OnExit = [this](rtl::TObject*) { deferredAreaSearchBoxHideTimer->SetEnabled(true); };
    view.edtAddAdrea->OnEnter = [this](rtl::TObject*) { DoAreaEditEnter(); };
    view.lbAreas->OnItemClick = [this](rtl::TObject*, ui::ListBoxItem*) { DoAreaListItemClick(); };
    view.lbAreas->SetVisible(false);
    view.btnAddAreaMore->OnClick = [this](rtl::TObject*) { DoAddAreaMoreClick(); };
    view.btnAddAdditionalItem->OnClick = [this](rtl::TObject*) { DoAddAdditionalItemClick(); };
    view.lvAddItemsSearch->OnButtonClick = [this](rtl::TObject*, listview::TKOListViewItem* item,
                                                  listview::TKOListItemSimpleControl* object) {
        // A click that comes without a control is passed on with an empty name, so the handler
        // compares names and needs no null check for the control.
        DoAddItemsSearchButtonClick(item, object ? object->Name() : QString());
    };
    view.lvAddItemsInArea->OnButtonClick = [this](rtl::TObject*, listview::TKOListViewItem* item,
                                                  listview::TKOListItemSimpleControl* object) {
        DoAddItemsInAreaButtonClick(item, object ? object->Name() : QString());
    };
    view.btnUpDown->OnClick = [this](rtl::TObject*) { DoAreaItemsUpDownClick(); };
    view.tcMode->OnResize = [this](rtl::TObject*) { FitExpandedAreaItems(); };
    view.lvAllItems->OnButtonClick = [this](rtl::TObject*, listview::TKOListViewItem* item,
                                            listview::TKOListItemSimpleControl* object) {
        DoAllItemsButtonClick(item, object ? object->Name() : QString());
    };

    // The handlers wired above, such as the one for leaving the area field, use these timers
    // without a null check, as does BeforeEnterView. The timers must therefore exist before the
    // first event and before the first visit.
    delayCountDoneTimer = NewTimer([this] { DoDelayCountDoneTimer(); });
    deferredAreaSearchBoxHideTimer = NewTimer([this] { DoAreaListHideTimer(); });
    deferredMenuCloseTimer = NewTimer([this] { DoMenuCloseTimer(); });

    // The height of 280 and the caption "Down" belong together as the starting state of the area
    // list. EnterSteps sets the same pair again on entry when the search part is shown, so change
    // both places together.
    view.layAddItemsAreaItems->SetHeight(280);
    view.btnUpDown->SetText(QStringLiteral("Down"));
}

// Copies the file's UI switches into members, because the parsed configuration is freed on return.
// BeforeEnterView calls this ahead of AfterEnterView, whose layout steps read the members.
void TControllerListViewDisplay::ReadUISwitches() {
    const TKOFileState* state = GetFileState(application.CurrentFile());
    if (!state) return;
    std::unique_ptr<JSONDynamicUIConfiguration> configuration;
    try {
        configuration = JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault());
    } catch (const std::exception& e) {
        // A configuration that does not read switches nothing off (the defaults).
        LogMessage(ltExcept,
                   QStringLiteral("Item list: the dynamic UI configuration of the current file does not read: %1")
                       .arg(rtl::MessageOf(e)));
        // This second read stands outside the try block, so an exception from it would leave the
        // method. The lines below dereference the result directly.
        configuration = JSONDynamicUIConfiguration::FromJSONString(QString());
    }
    const JSONDynamicUIConfiguration& c = *configuration;
    _isAddItemBackButtonHidden = c.isAddItemBackButtonHidden;
    _isExistingItemCountButtonHidden = c.isExistingItemCountButtonHidden;
    _isAddItemAreaBurgerButtonHidden = c.isAddItemAreaBurgerButtonHidden;
    _isAddItemAreaComboDisabled = c.isAddItemAreaComboDisabled;
    _isHideAddItemSearch = c.isHideAddItemSearch;
    _isEnabledPhotoButtonAreaItem = c.isEnabledPhotoButtonAreaItem;
    _isShowExistingOnly = c.isShowExistingOnly;
    _isHideAlreadyUsedItems = c.isHideAlreadyUsedItems;
    _isAddAreaNameToAreaItemNameDisabled = c.isAddAreaNameToAreaItemNameDisabled;
    _isAddItemRecommendButtonDisabled = c.isAddItemRecommendButtonDisabled;
    _isMenuItemRecommendedInfoHidden = c.isMenuItemRecommendedInfoHidden;
    _isMenuItemRecommendedChangeOperatingScheduleHidden = c.isMenuItemRecommendedChangeOperatingScheduleHidden;
    _isMenuItemRecommendedRemoveHidden = c.isMenuItemRecommendedRemoveHidden;
    _isAddItemCountButtonBypassed = c.isAddItemCountButtonBypassed;
}

// Starts a visit from a clean state. The engine and the lookups have to be created here, since
// RefreshFileItems, called from AfterEnterView, returns without doing anything when either the
// engine or the item lookup is absent.
void TControllerListViewDisplay::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    fileChanged = false;
    historyWrittenItems.clear();
    // The mark is taken before the user can edit anything, so that StoreVisit can compare the file
    // with its state on entry and notice what pop-ups saved on their own.
    visitMark.Take(application.CurrentFile());
    ReadUISwitches();

    ShowClientInHeader(*view.NavigationHeader1);
    view.NavigationHeader1->lblTitle->SetText(QStringLiteral("Items"));
    view.rectMoreMenu->SetVisible(false);

    TIBF_File* file = application.CurrentFile();
    measureEngine = std::make_unique<TMeasuresEngine>();
    measureEngine->SetFile(file);
    fundingSourceHelper = std::make_unique<TFundingSourceHelper>();
    fundingSourceHelper->SetFile(file);

    application.currentProposalIndex = -1;

    itemLookupAllItems = std::make_unique<TItemLookup>();
    itemLookupAllItems->SetOnItemLookupObjectToString(&DoItemLookupObjectToStringAllItems);
    itemLookupAllAreas = std::make_unique<TItemLookup>();
    itemLookupAllAreas->SetOnItemLookupObjectToString(&DoItemLookupObjectToStringAllAreas);

    view.SearchHeader1->edtSearch->SetText(QString());
    // The tracking handler is removed before the text is cleared; otherwise clearing the field
    // would count as typing and run the area search.
    view.edtAddAdrea->OnChangeTracking = nullptr;
    view.edtAddAdrea->SetText(QString());
    addItemModeData.mode = TAddItemMode::aiModeAddExisting;
    view.tcMode->SetActiveTab(view.taAllItems);
    // A menu left open closes 100 ms later.
    deferredMenuCloseTimer->SetEnabled(true);
}

void TControllerListViewDisplay::ComputeFileKindFlags() {
    const TIBF_File* file = application.CurrentFile();
    // Without a file the kind is -1, which matches none of the codes below, so each flag set
    // through the code test stays false.
    const int kind = file ? int(file->FileType()) : -1;
    const auto is = [kind](std::initializer_list<int> codes) {
        for (int code : codes)
            if (code == kind) return true;
        return false;
    };
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    // The flags overlap, so they cannot be treated as one exclusive choice. Type 11, for example,
    // sets both IsInstallationFileNoTransformations and IsCallbackFile, while type 9 sets just the
    // first of the two.
    IsInstallationFile = is({5});
    IsInstallationFileNoTransformations = is({9, 11});
    IsCallbackFile = is({11});
    IsTransformationFile = file && IsTransformationFileType(file->FileType());
    IsInspectionFile = is({7});
    IsInspectionFileNoTransformations = is({10});
    IsMonitorInspectionFile = is({12});
    IsSiteAssessmentFile = is({0, 8});
    // Type 8 turns the filter on by itself, even without a program; for other types the program's
    // switch decides.
    UseFundingSourceFilter =
        is({8}) || ProgramFlag(program, &TIBF_Program::UseFundingSourceFilteringForExistingItems);
    IsMultiInstallerMode = ProgramFlag(program, &TIBF_Program::IsMultiInstallerMode);
    EnableRecommendations = ProgramFlag(program, &TIBF_Program::UsesRecommendations);
}

// Needs both ComputeFileKindFlags and ReadFileDocuments to have run, as IsForceInstallerMode comes
// from the configuration document. Forced mode leads here for a file that is not a transformation
// file; for a transformation file it leads to IsProgressView instead.
bool TControllerListViewDisplay::IsInstallerCountView() const {
    return IsInstallationFileNoTransformations || IsInspectionFileNoTransformations ||
           (!IsTransformationFile && IsForceInstallerMode);
}

// This is wider than the first branch of LayoutForFileKind: an inspection file of type 7 counts as
// a progress view here even without forced mode, yet it does not get that branch's layout.
bool TControllerListViewDisplay::IsProgressView() const {
    return IsInstallationFile || IsInspectionFile || IsMonitorInspectionFile ||
           (IsTransformationFile && IsForceInstallerMode);
}

// historyItem and configItem point into the documents held by fileHistoryItems and
// fileConfigItems. Whoever replaces or frees a document must renew or clear its pointer too, as
// FreePerFileObjects does.
void TControllerListViewDisplay::ReadFileDocuments() {
    const TIBF_File* file = application.CurrentFile();
    fileHistoryItems = ReadFileDocument<JSONModel_FileHistoryItems>(
        file ? file->History() : rtl::Nullable<QString>(), "history");
    historyItem = fileHistoryItems->GetEnsuredStage(application.GetLastFileStageID());
    fileConfigItems = ReadFileDocument<JSONModel_FileConfigItems>(
        file ? file->Configuration() : rtl::Nullable<QString>(), "configuration");
    // The stage comes from the configuration document itself, whereas the history above uses the
    // stage reported by the application. configItem is dereferenced right after, so
    // GetEnsuredStage has to deliver an entry even for an empty document.
    lastStageID = fileConfigItems->GetLastStageID();
    configItem = fileConfigItems->GetEnsuredStage(lastStageID);
    IsFlatFile = configItem->isFlattenedFile;
    UseInstallationTimeRecords = configItem->useInstallerTimes;
    IsForceInstallerMode = configItem->isForceInstallerMode;
}

// The flags and documents come before EnterSteps because LayoutForFileKind chooses its branch from
// them, IsForceInstallerMode included.
void TControllerListViewDisplay::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    ComputeFileKindFlags();
    ReadFileDocuments();

    // The entries and the list are built once, for the switches as the layout leaves
    // them (setting a switch re-renders the list, as a tap does).
    struct THold {
        int& count;
        // A counter rather than a flag lets holds nest. The destructor lowers it even when a step
        // throws, so the list cannot stay frozen after a failed entry.
        explicit THold(int& count) : count(count) { ++count; }
        ~THold() { --count; }
    };
    {
        // The inner block ends the hold before the stale flags are looked at, so the build and the
        // update below are carried out instead of being put off again.
        THold hold(holdListUpdates);
        EnterSteps();
    }
    // The flag is copied before the build, so the list is still rendered from the new entries if
    // building them clears entriesStale and listStale was not set.
    const bool entries = entriesStale;
    if (entries) BuildAllItemsEntries(view.swAllShowExisting->IsChecked(), view.swAllShowRecommended->IsChecked());
    if (listStale || entries) {
        listStale = false;
        UpdateAllItemsList();
    }
}

// Runs while the list updates are on hold. The order matters in one place above all:
// LayoutForFileKind puts the default caption on the check box, so the captions for particular file
// kinds have to be set after it.
void TControllerListViewDisplay::EnterSteps() {
    RefreshFileItems();
    // A filter left on the catalogue from earlier use would hide entries on this visit. Lookups of
    // another class are passed over.
    if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
        catalogue->Catalogue().ClearFilter();

    // A request to start in an area serves a single visit: AfterLeaveView puts the mode back to
    // lvsDefault.
    if (application.currentListViewStartup.mode == int32_t(TListViewStartupMode::lvsArea)) {
        EnterAddItemsMode();
        view.edtAddAdrea->SetText(application.currentListViewStartup.areaName);
    }

    LayoutForFileKind();

    // The checklist qualifies the program's measures: offered for a file with a program.
    const TIBF_File* file = application.CurrentFile();
    const bool checklist = file && file->_Program();
    for (TKelvaneButton* button : {view.btnAllItemsChecklist, view.btnAddItemChecklist}) {
        button->SetVisible(checklist);
        button->SetEnabled(checklist);
    }

    ui::CheckBox& check = *view.SearchHeader1->chbAdditional;
    // SetUpHideCheckBox has already written "Hide Installed Items". A type 10 file ends up with
    // "Hide Inspected Items", and a type 11 file with "Hide Installed Callback Items".
    if (IsInspectionFile || IsMonitorInspectionFile || IsInspectionFileNoTransformations) check.SetText(kHideInspected);
    if (IsCallbackFile) check.SetText(kHideCallback);

    view.btnAddAreaMore->SetVisible(!_isAddItemAreaBurgerButtonHidden);
    view.btnAddAreaMore->SetEnabled(!_isAddItemAreaBurgerButtonHidden);
    view.edtAddAdrea->SetEnabled(!_isAddItemAreaComboDisabled);
    view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);

    // With the search hidden, the area list fills the space that is left. The other branch sets
    // alignment, height and visibility again in full, since an earlier visit to a file with a
    // different configuration may have changed them.
    if (_isHideAddItemSearch) {
        view.Layout6->SetVisible(false);
        view.layAddItemsAreaItems->SetAlign(ui::AlignLayout::Client);
    } else {
        view.layAddItemsAreaItems->SetAlign(ui::AlignLayout::Top);
        view.layAddItemsAreaItems->SetHeight(280);
        view.Layout6->SetVisible(true);
        view.Layout6->SetEnabled(true);
        view.btnUpDown->SetText(QStringLiteral("Down"));
    }
}

// Wires the check box but leaves its visibility to the caller. LayoutForFileKind also calls this
// in its last branch, where the box then stays hidden.
void TControllerListViewDisplay::SetUpHideCheckBox() {
    ui::CheckBox& check = *view.SearchHeader1->chbAdditional;
    check.SetWidth(kHideCheckBoxWidth);
    check.SetAlign(ui::AlignLayout::Right);
    check.SetText(kHideInstalled);
    check.OnChange = [this](rtl::TObject*) { DoHideItemsCheckChange(); };
}

// Sets up the button set of lvAddItemsInArea anew. The middle left and right buttons are part of
// each set and the arguments add the rest: checkbox and middleRight both true give four elements,
// both false give two.
void TControllerListViewDisplay::SetUpAreaItemsList(bool checkbox, bool middleRight, bool checkboxIsText) {
    TGenericListViewSetupButtons buttons{TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                         TGenericListViewSetupButton::ActionButtonRight};
    if (checkbox) buttons.Include(TGenericListViewSetupButton::Checkbox);
    if (middleRight) buttons.Include(TGenericListViewSetupButton::ActionButtonMiddleRight);
    TGenericListViewSetup(view.lvAddItemsInArea, kTagLineColor, kTagLineColorSelected, buttons, false, checkboxIsText);
}

// The first matching branch wins, so the order of the tests is part of the rule. A program with
// recommendations, for instance, gets its own layout only if the file falls under neither the
// installation nor the installer count case.
void TControllerListViewDisplay::LayoutForFileKind() {
    ui::CheckBox& check = *view.SearchHeader1->chbAdditional;
    // Hiding the existing and recommended switches does not take them out of use: RefreshFileItems
    // and AfterEnterView still read their values when building entries. That is why the branches
    // that hide them also set them.
    const auto showSwitches = [this](bool existingAndRecommended) {
        view.Text3->SetVisible(true);
        view.swAllShowArea->SetVisible(true);
        for (ui::Control* control : std::initializer_list<ui::Control*>{view.lblExistingItems, view.swAllShowExisting,
                                                                         view.lblRecommendedItems,
                                                                         view.swAllShowRecommended})
            control->SetVisible(existingAndRecommended);
    };
    // Each switch set here re-renders the list through its handler.
    if (IsInstallationFile || (IsTransformationFile && IsForceInstallerMode)) {
        view.swAllShowRecommended->SetIsChecked(true);
        view.swAllShowExisting->SetIsChecked(true);
        showSwitches(true);
        SetUpHideCheckBox();
        check.SetVisible(true);
        view.lblInstallationProgress->SetVisible(true);
        // The last argument can be true here only for a transformation file in forced installer
        // mode, because an installation file has type 5 and the two inspection flags stand for
        // types 7 and 12.
        SetUpAreaItemsList(true, true, IsInspectionFile || IsMonitorInspectionFile);
    } else if (IsInstallerCountView()) {
        // The recommended switch is about to be hidden, so it is turned off here; left on, it
        // would keep asking for recommended entries with no visible way to stop it.
        view.swAllShowRecommended->SetIsChecked(false);
        view.swAllShowExisting->SetIsChecked(true);
        showSwitches(false);
        SetUpHideCheckBox();
        check.SetVisible(true);
        view.lblInstallationProgress->SetVisible(true);
        SetUpAreaItemsList(true, false, false);
    } else if (EnableRecommendations) {
        // This branch leaves the switches as they stand. They are visible, so the choice stays
        // with the user; PrepareView started them with existing items on and recommended items
        // off.
        showSwitches(true);
        check.SetVisible(false);
        check.OnChange = nullptr;
        view.lblInstallationProgress->SetVisible(false);
        SetUpAreaItemsList(false, true, false);
    } else {
        view.swAllShowRecommended->SetIsChecked(false);
        view.swAllShowExisting->SetIsChecked(true);
        showSwitches(false);
        SetUpHideCheckBox();
        check.SetVisible(false);
        view.lblInstallationProgress->SetVisible(false);
        SetUpAreaItemsList(false, false, false);
    }
}

// Storing has to happen here, while the engine and the visit mark still exist; AfterLeaveView
// discards both.
void TControllerListViewDisplay::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
    CloseItemCountDialogDeferred();
}

// Stores in the same way whether or not the program is quitting, and reports true each time it
// returns.
bool TControllerListViewDisplay::StoreLeave(bool quitting) {
    (void)quitting;
    StoreVisit();
    return true;
}

void TControllerListViewDisplay::StoreVisit() {
    TIBF_File* file = application.CurrentFile();
    // What pop-ups saved themselves counts before the measures are written back.
    if (visitMark.ChangedSince(file)) fileChanged = true;
    if (measureEngine && measureEngine->FileRef()) {
        // Proposal clones follow the measures edited here.
        if (Proposals* proposals = measureEngine->GetProposals()) {
            // The ids are copied first so that the loop below does not walk the proposal list
            // while the engine is working on the proposals. Null entries are skipped.
            std::vector<QString> ids;
            for (const Proposal* proposal : proposals->items)
                if (proposal) ids.push_back(proposal->id);
            for (const QString& id : ids) measureEngine->EqualizeProposalMeasures(id);
        }
        // Documents whose content is what the file holds stay in the text they are
        // stored in: a visit that changed nothing writes and stamps nothing.
        if (measureEngine->DocumentsDifferFromStored()) measureEngine->UpdateFile();
    }
    if (file) {
        // Stamping follows UpdateFile, so the file is stamped with the measures already written
        // into it. Without a file there is nothing to stamp or save.
        StampVisit(file);
        application.SaveAnchor();
    }
}

// Stamps the items whose history was written, then the file. The noted pointers are only compared
// with the items still found in the file's areas and are not dereferenced, so an item removed
// since it was noted is left out.
void TControllerListViewDisplay::StampVisit(TIBF_File* file) {
    if (!historyWrittenItems.empty()) {
        std::vector<TIBF_AreaItem*> stamped;
        for (TIBF_Area* area : *file->Areas()) {
            if (!area) continue;
            for (TIBF_AreaItem* item : *area->AreaItems())
                if (item && std::find(historyWrittenItems.begin(), historyWrittenItems.end(), item) !=
                                historyWrittenItems.end())
                    stamped.push_back(item);
        }
        // Stamping waits until the walk is over, so UpdateHash does not run while the area and
        // item lists are being iterated.
        for (TIBF_AreaItem* item : stamped) application.UpdateHash(item, true, true);
    }
    application.UpdateHash(file, fileChanged, true);
}

// Marks the file as changed and remembers the item for StampVisit. A repeated call for the same
// item adds no second entry, so it is stamped once however often its history is written; null is
// ignored.
void TControllerListViewDisplay::NoteItemHistoryWritten(const TIBF_AreaItem* item) {
    if (!item) return;
    fileChanged = true;
    if (std::find(historyWrittenItems.begin(), historyWrittenItems.end(), item) == historyWrittenItems.end())
        historyWrittenItems.push_back(item);
}

namespace {

// What the controlled-items pop-up of an existing control stores: its links and its
// history.
QString ControlItemState(const TIBF_AreaItem& item) {
    // Builds a text meant for comparison alone. With history "H", a link A counting 2 and a link B
    // without a count, it reads "H", "A 2" and "B -" on separate lines. The dash keeps a missing
    // count apart from a count of 0, and links in another order make a different text.
    QString state = item.History().ValueOrDefault(QString());
    if (const meta::TList<TIBF_ControlAreaItem*>* links = item.ControlledItems())
        for (const TIBF_ControlAreaItem* link : *links)
            if (link)
                state += QStringLiteral("\n%1 %2").arg(link->AreaItemLinkID().ToString(),
                                                       link->ControlledCount().HasValue()
                                                           ? QString::number(link->ControlledCount().Value())
                                                           : QStringLiteral("-"));
    return state;
}

}  // namespace

// Takes a snapshot of the item, to be compared later by NoteWatchedControlItem. One item is
// watched at a time: a second call replaces the first without comparing it, and null ends the
// watch.
void TControllerListViewDisplay::WatchControlItem(const TIBF_AreaItem* item) {
    watchedControlItem = item;
    watchedControlState = item ? ControlItemState(*item) : QString();
}

// Reports the item as written if its links or history differ from the snapshot, then ends the
// watch, so a second call does nothing. The item is read again here and must still exist.
void TControllerListViewDisplay::NoteWatchedControlItem() {
    if (watchedControlItem && ControlItemState(*watchedControlItem) != watchedControlState)
        NoteItemHistoryWritten(watchedControlItem);
    watchedControlItem = nullptr;
    watchedControlState.clear();
}

// Frees in order of dependence: lookups before the entries they point to, entries before the
// option items they refer to, and the engine last. Pointers into a document are cleared just
// before that document goes.
void TControllerListViewDisplay::FreePerFileObjects() {
    // The lookups point into the entries: they go first.
    itemLookupAllItems.reset();
    itemLookupAllAreas.reset();
    existingAndRecommendedDTOs.reset();
    fileOptionItems.reset();
    recommendedItemEntries.clear();
    fileTransformationItems.reset();
    uniqueFileItems.reset();
    historyItem = nullptr;
    fileHistoryItems.reset();
    configItem = nullptr;
    fileConfigItems.reset();
    addItemModeData.flattenedAreaItemCollection.clear();
    addItemModeData.areaItemCollection.reset();
    addItemModeData.currentArea = nullptr;
    addItemModeData.areaItemExisting = nullptr;
    fundingSourceHelper.reset();
    measureEngine.reset();
}

// Discards the visit without storing anything, so edits not written by BeforeLeaveView are lost
// here. The watched control item is dropped without a comparison.
void TControllerListViewDisplay::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    visitMark.Clear();
    fileChanged = false;
    historyWrittenItems.clear();
    watchedControlItem = nullptr;
    watchedControlState.clear();
    recoverArea.clear();
    recoverAreaItemHash.clear();
    itemLookupReplacement.Clear();
    // The rows go before what they were built from.
    for (listview::TKOListView* list : {view.lvAllItems, view.lvAddItemsInArea}) list->ClearItems();
    ReleaseSpareRows();
    ForgetSearchRows();
    view.lvAllItems->Items().SetFilter(nullptr);
    ForgetRows();
    // The search field outlives the visit, so its handler is taken off before the objects of the
    // visit are freed.
    view.edtAddSearchCatalog->OnChangeTracking = nullptr;
    vmAddItem.reset();
    addItemData.reset();
    addItemModeData.itemReplacement.reset();
    FreePerFileObjects();
    application.currentListViewStartup.mode = int32_t(TListViewStartupMode::lvsDefault);
}

// ---- shared routines ----------------------------------------------------------------------------

double TControllerListViewDisplay::GetPercentage(double part, double total) {
    // An empty total counts as complete, which also avoids a division by zero: 3 of 4 gives 75 and
    // 0 of 0 gives 100. The result is not capped, so 5 of 4 gives 125.
    if (total == 0) return 100;
    return part / total * 100;
}

// The two save and restore pairs share selectionIndex. Saving the selection of one list overwrites
// that of the other, so each restore must follow its own save with no save for the other list in
// between.
void TControllerListViewDisplay::SaveAddItemsSelection() { selectionIndex = view.lvAddItemsInArea->ItemIndex(); }
void TControllerListViewDisplay::RestoreAddItemsSelection() { view.lvAddItemsInArea->SetItemIndex(selectionIndex); }
void TControllerListViewDisplay::SaveAllItemsSelection() { selectionIndex = view.lvAllItems->ItemIndex(); }
void TControllerListViewDisplay::RestoreAllItemsSelection() { view.lvAllItems->SetItemIndex(selectionIndex); }

// Rebuilds everything derived from the file's items, from the engine's collection to the shown
// rows. During entry the hold is active and AfterEnterView completes the build and the rendering;
// after AfterLeaveView the guard makes a late call harmless to the freed members.
void TControllerListViewDisplay::RefreshFileItems() {
    if (!measureEngine || !itemLookupAllItems) return;
    // The entries point into the file's items with options and go with them; the rows
    // (which hold what they show, not the entries) wait as spares for the rendering
    // built from the new entries.
    KeepRowsAsSpares();
    // The lookup refers to the entries, so it is emptied before they are freed. The entries in
    // turn go before the option items they point into.
    itemLookupAllItems->Clear();
    existingAndRecommendedDTOs.reset();
    uniqueFileItems.reset();
    fileOptionItems.reset();
    fileOptionItems = measureEngine->CollectItemsAndReplacementOptionsForFile(false, QString(), true);
    uniqueFileItems = std::make_unique<TUniqueFileItems>(application.CurrentFile(), true);
    BuildAllItemsEntries(view.swAllShowExisting->IsChecked(), view.swAllShowRecommended->IsChecked());
    // This precedes the list update because it may clear the shown rows and replace the areas that
    // an area rendering is built from.
    RefreshAreaLookup();
    UpdateAllItemsList();
}

// A pop-up asks for its release from its own close event. Freeing it at once would destroy the
// object whose handler is still running, so ownership moves to releasingPopups until the posted
// request runs.
void TControllerListViewDisplay::ReleasePopup(std::unique_ptr<TSubController>& slot) {
    // The pop-up that asked is taken now and freed on the tick, so a pop-up opened
    // meanwhile into the same field stays.
    if (!slot) return;
    // The raw pointer serves as the key for finding this pop-up again, as positions in the list
    // may shift while several releases are pending.
    TSubController* popup = slot.get();
    releasingPopups.push_back(std::move(slot));
    deferredCloseRequests.Post([this, popup] {
        application.PresentationController().ResetControlMover();
        for (auto it = releasingPopups.begin(); it != releasingPopups.end(); ++it) {
            if (it->get() != popup) continue;
            // The pop-up is moved out before its slot is erased, so its destructor runs when the
            // list is already in order. Erasing invalidates the iterator, which is why the loop
            // must stop right after.
            const std::unique_ptr<TSubController> released = std::move(*it);
            releasingPopups.erase(it);
            break;
        }
    });
}

void TControllerListViewDisplay::ReleasePopupDeferred() { ReleasePopup(tempSubControllerUsesARC); }

void TControllerListViewDisplay::ReleaseUnsafePopupDeferred() { ReleasePopup(tempSubControllerUsesUNSAFE); }

// Asks for the close on a later tick and does nothing without a dialog. The destructor clears
// pending requests, so this one cannot run on a destroyed controller.
void TControllerListViewDisplay::CloseItemCountDialogDeferred() {
    if (!itemCountDialog) return;
    deferredCloseRequests.Post([this] { DoCloseItemCountDialogTimer(); });
}

void TControllerListViewDisplay::DoNavigationBackClick() {
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerListViewDisplay::DoChecklistClick() {
    // The pop-up borrows the engine as a plain pointer, while ownership stays with this
    // controller; the engine must not be replaced while the pop-up uses it.
    auto popup = std::make_unique<TSubControllerExitCheckList>(application);
    popup->dto.measureEngine = measureEngine.get();
    popup->dto.popups = checklistPopupMakers;
    popup->SetOnClose([this](rtl::TObject*) { ReleasePopupDeferred(); });
    TSubControllerExitCheckList* shown = popup.get();
    // The slot is filled before Present, so a close raised while presenting finds the pop-up to
    // release. The plain pointer was taken beforehand because the move leaves popup empty.
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

// Deletes the menu's controls, which is why it runs from a timer: started directly from a click,
// it could destroy a control inside its own event.
void TControllerListViewDisplay::DoMenuCloseTimer() {
    deferredMenuCloseTimer->SetEnabled(false);
    view.layMoreMenuItems->DeleteChildren();
    view.rectMoreMenu->SetVisible(false);
    view.rectDialog->SetVisible(false);
}

void TControllerListViewDisplay::DoDelayCountDoneTimer() {
    delayCountDoneTimer->SetEnabled(false);
    // The dialog may have been closed between starting the timer and this tick, hence the check.
    if (itemCountDialog) itemCountDialog->btnDone->Click();
}

void TControllerListViewDisplay::DoAreaListHideTimer() {
    deferredAreaSearchBoxHideTimer->SetEnabled(false);
    // Focus is tested on the tick and not in the exit event, because by then it has reached its
    // new owner. If that is the drop-down, it stays open so that the tap on an area can be
    // handled.
    if (!view.lbAreas->IsFocused()) view.lbAreas->SetVisible(false);
}

// The lookup of all items can hold two kinds of entry, and this supplies the text for either. An
// object of another class, or null, gives an empty text instead of an error.
QString TControllerListViewDisplay::DoItemLookupObjectToStringAllItems(rtl::TObject* object) {
    if (const auto* entry = dynamic_cast<const TExistingAndRecommendedDTO*>(object)) return entry->name;
    if (const auto* entry = dynamic_cast<const TRecommendedItemEntry*>(object)) return entry->item->title;
    return QString();
}

QString TControllerListViewDisplay::DoItemLookupObjectToStringAllAreas(rtl::TObject* object) {
    if (const auto* area = dynamic_cast<const TIBF_Area*>(object)) return area->Name();
    return QString();
}

void TControllerListViewDisplay::RefreshAreaLookup() {
    if (!itemLookupAllAreas) return;
    // Rows of other renderings do not depend on the areas and can stay, so the list is cleared
    // just for the area rendering.
    if (shownRendering == TAllItemsRendering::Areas) {
        // The rows of the areas were built from the areas about to be read again.
        view.lvAllItems->ClearItems();
        ForgetRows();
    }
    itemLookupAllAreas->Clear();
    // Deleted areas and null entries are left out. Without a file the vector stays empty, and the
    // lookup then offers no areas.
    std::vector<rtl::TObject*> areas;
    if (const TIBF_File* file = application.CurrentFile())
        for (TIBF_Area* area : *file->Areas())
            if (area && IsAreaNotDeleted(area)) areas.push_back(area);
    itemLookupAllAreas->SetItems(areas, false);
}

// Shields the list from a single unreadable history: the failure is logged with the item's name
// and the item counts as state 0. Callers cannot tell this from a null item or a real result of 0.
int TControllerListViewDisplay::GetAreaItemStageCheckState(const TIBF_AreaItem* item) const {
    if (!item) return 0;
    try {
        return GetAreaItemStageResult(item);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Item list: the history of item \"%1\" does not read: %2")
                                 .arg(item->Name(), rtl::MessageOf(e)));
        return 0;
    }
}
