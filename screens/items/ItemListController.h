#pragma once
// The controller of the item list screen (screen ListViewDisplay, frame
// TListViewDisplay): the screen on which an auditor, installer or inspector works
// through the areas, existing items and recommended measures of the open project
// file.
//
// Life of the screen:
// - PrepareView (once, at start-up) styles and wires the frame, sets the three switches
//   (Existing on, Area and Recommended off) and makes the timers.
// - BeforeEnterView reads the file's UI switches from its state row's dynamic UI
//   configuration (empty or "null" gives all off; no state row keeps the previous
//   values), binds a measures engine and the funding sources to the current file,
//   titles the header "Items" and clears the proposal index.
// - AfterEnterView derives the file-kind flags from the file's kind, its program and
//   its last configuration stage, collects the file's items, lays out the switch bar
//   for the kind and builds the all-items list once, for the switches as the layout
//   left them (a switch set in code re-renders the list as a tap does, so the list
//   shown always matches the switches); an opener that asked for an area opens the
//   add-items tab instead.
// - BeforeLeaveView equalises every proposal with the measures edited here, writes the
//   measures and proposals back into the file when their content differs from what it
//   stores (a text form of their own, as a file arrives, stays), stamps what was
//   changed and saves the anchor; AfterLeaveView frees every per-file object and resets the opener's start-up
//   request, so the next entry opens the all-items tab. StoreLeave is what the leave
//   stores; the program's end (its pop-ups cancelled) stores the same through it.
//
// Stamping on leaving: whatever the user changed on the screen or in a pop-up opened
// from it stamps the file (its modification date and the current stage's history),
// also when the pop-up saved the change itself, so the store shows nothing unsaved:
// the visit's change mark (casefile/FileChangeMark.h) sees what was saved, the
// controller's own note what a tick or a pop-up's Done changed. The items whose
// history was written here (a tick or its date in files without transformations, a
// count, installer times, controlled items) are stamped too, each with its area. A
// visit that changed nothing stamps nothing (what is still unsaved in the file's own
// columns is stamped as before).
//
// The all-items tab (AllItemsTab.cpp) lists, by the three switches, the file's areas,
// its existing items, its recommended items, or its existing items with their
// replacement options and associated items, filtered word by word as the user types.
//
// Deferred work: what must not run inside the event that asks for it runs 100 ms
// later. Releasing the open pop-up and closing the count dialog are queued each on its
// own (TDeferredRequests), so two requests within 100 ms both happen, in order; the
// count dialog's bypass, the hiding of the area drop-down and the closing of the row
// menu each have a 100 ms timer that its own tick disables.
//
// Main thread only. The add-items tab's modes, the row actions and menus, and the
// pop-ups other than the pattern's base are added beside this file; the routines they
// share are public here.

#include "app/ViewControllerBase.h"
#include "casefile/FileChangeMark.h"
#include "casefile/ItemLookup.h"
#include "controls/listview/ListViewSetups.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/Graphics.h"
#include "screens/items/AddItemsTab.h"
#include "screens/items/AllItemsEntries.h"
#include "screens/items/DeferredRequests.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/items/RecommendRequests.h"
#include "screens/items/RowMenu.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TKOApplication;
class TListViewDisplay;
class TMeasuresEngine;
class TFundingSourceHelper;
class TUniqueFileItems;
class TIBF_Area;
class TIBF_AreaItem;
class TfrmItemCount;
class TSubController;
struct TSubControllerRecommendedInfoDTO;
class JSONModel_FileHistoryItems;
class JSONModel_FileHistoryItem;
class JSONModel_FileConfigItems;
class JSONModel_FileConfigItem;
class TAreaItemsAndOptions;
class TFlattenedAreaItemsAndOptions;
class TFileItemsAndOptionsForProposal;
class TFileTransformationItems;
class TFileTransformationItem;
class TransformationV1;
class TBOSearchItem;
class Measure;
namespace listview {
class TKOListView;
class TKOListViewItem;
}  // namespace listview
namespace ui {
class Timer;
struct RectF;
}

// How the opener asks the item list to open (TKOApplication::currentListViewStartup.mode).
enum class TListViewStartupMode : int32_t { lvsDefault = 0, lvsArea = 1 };

// The modes of the add-items tab.
enum class TAddItemMode {
    aiModeAddExisting,
    aiModeRecommend,
    aiModeRecommendAdditional,
    aiModeAssociatedRecommendation
};

// The state of the add-items tab.
struct TAddItemModeData {
    TAddItemMode mode = TAddItemMode::aiModeAddExisting;
    TIBF_Area* currentArea = nullptr;  // not owned
    std::unique_ptr<TAreaItemsAndOptions> areaItemCollection;
    // One entry per row of lvAddItemsInArea, in row order.
    std::vector<std::unique_ptr<TFlattenedAreaItemsAndOptions>> flattenedAreaItemCollection;
    // The existing item of the recommend mode; after an add, the item added.
    TIBF_AreaItem* areaItemExisting = nullptr;  // not owned
    int lvIndexSelected = -1;
    // The replacement row chosen (a catalogue row's own, or a file row shared with the
    // search's lookup).
    std::shared_ptr<TViewModelReplacementTableData> itemReplacement;

    TAddItemModeData();
    ~TAddItemModeData();
    TAddItemModeData(const TAddItemModeData&) = delete;
    TAddItemModeData& operator=(const TAddItemModeData&) = delete;
};

// What a row of the item renderings shows, as AddRow writes it: its text and
// background, its detail lines and its buttons, each under its name, in order.
struct TAllItemsRowLook {
    struct TButton {
        const QString* name = nullptr;
        bool visible = false;
        QString text;
        QString foregroundGlyph;
        ui::TAlphaColor backgroundGlyphColor = 0;
        ui::TAlphaColor foregroundGlyphColor = 0;
    };
    QString text;
    ui::TAlphaColor color = 0;
    int details = 0;
    std::array<std::pair<const QString*, QString>, 2> detail;
    int buttons = 0;
    std::array<TButton, 3> button;
    void AddDetail(const QString* name, const QString& value) { detail[size_t(details++)] = {name, value}; }
    void AddButton(const TButton& look) { button[size_t(buttons++)] = look; }
};

class TControllerListViewDisplay : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr int kDeferMs = 100;
    static constexpr ui::TAlphaColor kTagLineColor = 0xFFFFFFFF;
    static constexpr ui::TAlphaColor kTagLineColorSelected = 0xFFFFF7CC;

    TControllerListViewDisplay(TKOApplication& application, TListViewDisplay& view);
    ~TControllerListViewDisplay() override;

    // ---- lifecycle ----------------------------------------------------------------------

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }
    // The open pop-ups cancelled, then what leaving stores, without the count dialog's
    // close.
    bool StoreLeave(bool quitting) override;

    // ---- the file's kind ------------------------------------------------------------------

    // Installation or inspection files without transformations, or any other file
    // without transformations in forced installer mode: rows count installed items.
    bool IsInstallerCountView() const;
    // Installation, inspection and monitor-inspection files, or a file with
    // transformations in forced installer mode: rows show the measures' progress.
    bool IsProgressView() const;
    // The flags of the file's kind and of its program (a program's switch counts only
    // when the file has a program and the value is present and true); AfterEnterView
    // calls it, then reads the stage's switches (flattened file, installer times,
    // forced installer mode) from the file's configuration.
    void ComputeFileKindFlags();

    // ---- routines the screen's parts share ----------------------------------------------------

    // part / total x 100; 100 when total is 0.
    static double GetPercentage(double part, double total);
    // Keep the selected row of a list across its rebuild (selectionIndex).
    void SaveAddItemsSelection();
    void RestoreAddItemsSelection();
    void SaveAllItemsSelection();
    void RestoreAllItemsSelection();
    // Collects the file's items with their options and its item groups afresh, then
    // rebuilds the entries for the switches, the area lookup and the list.
    void RefreshFileItems();
    // The same after a change of the items of one hash in the given areas (their
    // compare ids) that changed nothing else in the file, an item removed from them
    // say: the file items, the group, the entries and the rows of that hash are
    // brought up to date in place, and the rest stays, when the list shows the
    // existing items without their options (the rendering whose menu removes an item)
    // outside the progress and count views and their places stay; otherwise
    // everything is collected afresh. Either
    // way the lists end as RefreshFileItems leaves them.
    void RefreshFileItemsForHash(const QString& hash, const QStringList& changedAreas);
    // The open pop-up (tempSubControllerUsesARC, tempSubControllerUsesUNSAFE) is taken
    // from its field at once and freed 100 ms later, with the control mover reset;
    // every pop-up close handler of the screen ends with one of these, so no pop-up is
    // freed inside its own event and the field is free for the next pop-up.
    void ReleasePopupDeferred();
    void ReleaseUnsafePopupDeferred();
    // An open count dialog is detached and freed 100 ms later (nothing when none is
    // open).
    void CloseItemCountDialogDeferred();
    // The header's back button: back with the wait message.
    void DoNavigationBackClick();
    // Both "Checklist" buttons: the exit checklist on the screen's engine, over the
    // frame, released 100 ms after it closed. The buttons are offered while the
    // current file has a program.
    void DoChecklistClick();
    // The row menu closes: its entries removed, the menu layer and the confirmation box
    // hidden (the tick of deferredMenuCloseTimer and the tap on the menu layer).
    void DoMenuCloseTimer();
    // The tick of delayCountDoneTimer: presses Done of the open count dialog.
    void DoDelayCountDoneTimer();
    // The tick of deferredAreaSearchBoxHideTimer: hides the area drop-down unless it
    // has the focus.
    void DoAreaListHideTimer();
    // Captions of the lookups' objects: an all-items entry by its name, a
    // transformation item by its title; an area by its Name.
    static QString DoItemLookupObjectToStringAllItems(rtl::TObject* object);
    static QString DoItemLookupObjectToStringAllAreas(rtl::TObject* object);
    // The areas of the current file that are not deleted, in file order, into the area
    // lookup.
    void RefreshAreaLookup();
    // The item's check state at the file's current stage in files without
    // transformations: 0 open, 1 done, 2 failed; 0 for none, for other file kinds, and
    // for a history that does not read (logged).
    int GetAreaItemStageCheckState(const TIBF_AreaItem* item) const;
    // Switching between the tabs. Entering the add-items tab (the round add button, or
    // an opener's request for an area) shows it with the header "Area and Item";
    // leaving it shows the all-items tab, refreshed, with the header "Items".
    void EnterAddItemsMode();
    void LeaveAddItemsMode();

    // ---- the add-items tab (AddItemsTab.cpp) -----------------------------------------------

    // The mode: the add-existing and recommend modes also reset the search field and
    // fill the file rows and the search list for the mode.
    void SetAddItemMode(TAddItemMode mode);
    // The "Add Measure" / "Cancel" toggle of the additional-measure mode.
    void DoAddAdditionalItemClick();
    // The area field: typing selects the area of that name (ignoring case) and lists
    // its items; the drop-down shows the areas whose names hold the text.
    void DoAreaTextChangeTracking();
    void DoAreaEditEnter();
    void DoAreaListItemClick();
    void HideAreaList();
    void FilterAreaList(const QString& text);
    void UpdateNoAreaText();
    // The area info pop-up for the area named in the field (exactly), or for a new one.
    void DoAddAreaMoreClick();
    void DoAreaInfoClose(rtl::TObject* sender);
    // The rows of the area's items.
    void RefreshItemsInArea();
    // The file rows of the search: groups of the file's items and the new items of its
    // measures (add-existing), or the measures' items that can replace the existing
    // item (recommend); then the catalogue filter for the mode.
    void FillExistingAndMeasureLookup(bool recommend);
    // The automatic items of the measures qualified for the area and the new items of
    // the file's measures, for an additional measure.
    void FillAdditionalMeasureLookup(TIBF_Area* area);
    // The search list: the file rows, then at most 200 (201 in the recommend modes)
    // catalogue rows.
    void FillExistingSearchList();
    void FillRecommendationSearchList();
    // The add-existing search list for the search field's text (as after an add): the
    // file rows and the catalogue, existing and recommended rows, filtered by it.
    void FillExistingSearchListForSearchText();
    // The allowed class-mapping module of the current area (empty without one).
    QString GetCurrentAreaAllowedModule() const;
    // The search field's text changed: the file rows and the catalogue filtered, the
    // search list refilled.
    void DoAddSearchCatalogChangeTracking();
    // The add-existing search list's file rows built again (the totals they show
    // follow an edit of the items or measures), then filtered as the search field's
    // text has them.
    void RefillExistingSearchList();
    void ResetSearchCatalogHeaderColor();
    // A button of a search row: "ButtonMiddleRight" picks the row (count dialog),
    // "ButtonMiddleLeft" on a file row shows the areas of the item.
    void DoAddItemsSearchButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    // Opens the count dialog under (or above) the row; with `bypass` it stays hidden and
    // Done is pressed 100 ms later with count 1.
    void ShowItemCountDialog(listview::TKOListView* list, listview::TKOListViewItem* item, const ui::RectF& itemRect,
                             std::function<void()> onDone, std::function<void()> onEdit, int count, bool bypass);
    // Done of the count dialog for an existing-item pick: lands the item in the area.
    void DoAddItemCountDone();
    // Done of the count dialog for a replacement pick: the recommendation lands in the
    // area (AreaMeasureAdds.cpp).
    void DoAddMeasureCountDone();
    // Duplicates: whether an item counts as present at the file's stage, whether the
    // area holds a present item of the same hash and class, and the renaming "N - n"
    // of a duplicate until it differs.
    bool IsItemPresentInStage(const TIBF_AreaItem* item) const;
    bool IsSameItemInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const;
    TIBF_AreaItem* FindSameItemInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const;
    void RenameDuplicateInArea(TIBF_AreaItem* item, TIBF_Area* area);
    // The area of the current file whose CompareID text equals the text exactly.
    TIBF_Area* GetAreaByCompareID(const QString& compareIDText) const;
    // The first area of the current file whose name equals `name` ignoring case.
    TIBF_Area* FindAreaByName(const QString& name) const;
    // The areas-of-an-item pop-up closed: "-> Area" opens this tab on that area.
    void DoExistingAreasClose(rtl::TObject* sender);

    // ---- row actions of the add-items tab (AddItemsRowActions.cpp) ----

    // A row menu: AddMoreMenuEntry appends an entry; ShowMoreMenu replaces the entries
    // of the menu layer with one strip per entry ("me0", "me1" ... from the top) and
    // shows the layer; the deferred menu close hides it (RowMenu.cpp).
    void AddMoreMenuEntry(TMoreMenuEntries& entries, bool isTitle, const QString& icon, const QString& title,
                          std::function<void(rtl::TObject*)> clickEvent);
    void ShowMoreMenu(const TMoreMenuEntries& entries);
    // The operating schedule pop-up over the frame, kept in tempSubControllerUsesARC;
    // `onClose` reads its DTO and releases it.
    void ShowOperatingSchedulePopup(const QString& caption, const QString& comment, double hours,
                                    double hoursInPeak, std::function<void(rtl::TObject*)> onClose);

    // The buttons of an area row (OnButtonClick of lvAddItemsInArea, by the object's
    // name): "ButtonMiddleRight" recommends, "ButtonMiddleLeft" opens the count dialog,
    // "Checkbox" ticks the row, "ButtonRight" opens the row's menu.
    void DoAddItemsInAreaButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    // Done of the count dialog per row kind: the new count (1 when not a number) into
    // the item or the recommendation's target in the area; an existing item's new
    // count also goes to every recommendation and accessory of the area that had the
    // item's old count. Then the area's rows, the area drop-down and the search list
    // (its "Used" totals) are drawn again, keeping the search text. Nothing is saved
    // here (the screen's leave does).
    void DoExistingItemCountDone();
    void DoAssociatedItemCountDone();
    void DoAddedItemCountDone();
    void DoAssociatedToExistingCountDone();
    void RedrawAfterCountDone();
    // The item's entry for the file's current stage in its history: its state for the
    // check state (0 open, 1 done, 2 failed; by the file's kind) and its time (UTC in
    // the history, local time in and out here). GetAreaItemStageDate stores nothing.
    void SetAreaItemStageCheckState(TIBF_AreaItem* item, int state, rtl::TDateTime when);
    void SetAreaItemStageDate(TIBF_AreaItem* item, rtl::TDateTime when);
    rtl::TDateTime GetAreaItemStageDate(const TIBF_AreaItem* item) const;
    // The entries of the row menus and the close handlers of what they open. Each
    // works on the selected row of lvAddItemsInArea and does nothing without one.
    void DoChangeOperatingSchedule();
    void DoOperatingScheduleClose(rtl::TObject* sender);
    void DoChangeAssociatedOperatingSchedule();
    void DoChangeAssociatedToExistingOperatingSchedule();
    void DoAssociatedOperatingScheduleClose(rtl::TObject* sender);
    void DoChangeInstallationTime();
    void DoInstallationTimeClose(rtl::TObject* sender);
    void DoAddItemsItemInfo();
    void DoAddItemsRecommendedInfo();
    void DoAddedItemRecommendedInfo();
    void DoAssociatedItemRecommendedInfo();
    void DoAssociatedToExistingRecommendedInfo();
    void DoAddItemsOriginalItemInfo();
    // The recommended info closed: the edited item and notes into the
    // recommendation's transformation; a changed item of a recommendation used in
    // several areas asks whether all areas take it, else this area's target moves to
    // a transformation of its own (renamed when its name is taken).
    void DoAddItemsRecommendedInfoClose(const TSubControllerRecommendedInfoDTO& result);
    void DoInspectionStateClose(rtl::TObject* sender);
    // The installer times closed: a Done that stored the records is a change (the
    // item whose history holds them is stamped on leaving).
    void DoInstallerTimesClose(rtl::TObject* sender);
    void DoControlledItemsExisting();
    void DoControlledItemsRecommended();
    void DoControlledItemsClose(rtl::TObject* sender);
    void DoAddItemsItemPhotos();
    void DoAddItemsRecommendationPhotos();
    void DoAreaItemPhotosClose(rtl::TObject* sender);
    // The removals, each after its confirmation; read-only measures refuse them.
    void DoAddItemsRemoveItem();
    void DoAddItemsRemoveRecommendation();
    void DoAddItemsRemoveAdded();
    void DoAddItemsRemoveAssociated();
    void DoAddItemsRemoveAssociatedToExisting();
    // btnUpDown: the area's rows between 280 high and most of the tab.
    void DoAreaItemsUpDownClick();
    // The rows' height opened out: the tab's less the search header's and 200.
    float ExpandedAreaItemsHeight() const;
    // Opened out, the rows follow the tab's height when the window's size changes.
    void FitExpandedAreaItems();

    // The row whose count dialog is open.
    int addItemsCountRow = -1;

    // ---- recommending measures (AreaMeasureAdds.cpp) ----------------------------------------

    // "Recommend?" of an area row (ButtonMiddleRight of lvAddItemsInArea): starts the
    // search for replacements of the row's existing item, moves the cancel look to
    // another row, or cancels; nothing while the button is disabled.
    void DoAddItemsRecommendButton(listview::TKOListViewItem* item);
    // Adds the chosen replacement to an area as an exchange of the existing item with
    // that hash (the current recommendation of `replacing` removed first, once the
    // replacement's source is found), as an additional item, or as an accessory of the recommendation
    // (TargetMeasureID, TargetTransformationID). AreaID is the area's CompareID text.
    void AddExchangeMeasure(TViewModelReplacementTableData& replacement, const QString& areaID, int count,
                            const QString& existingHash, const TAreaItemWithOptions* replacing = nullptr);
    void AddAdditionalMeasure(TViewModelReplacementTableData& replacement, const QString& areaID, int count);
    void AddAssociatedMeasure(TViewModelReplacementTableData& replacement, const QString& areaID, int count,
                              const QString& targetMeasureID, const QString& targetTransformationID);
    // Removes the first recommendation of the item in its area (nothing for null or an
    // item without options).
    void RemoveFirstRecommendation(const TAreaItemWithOptions* itemWithOptions);
    // The file's measure for recommendations outside the program's measures, made from
    // the first built-in custom template when the file has none; null when no template
    // exists.
    Measure* GetCustomCollectorMeasure();
    // The tick after the count dialog closed: the recommended info request goes to
    // its presenter.
    void PresentRecommendedInfoRequest();

    // ---- the all-items tab's recommendations (AllItemsRecommendPopup.cpp) ---------------------

    // "Replace" of an existing-item row: the recommendations pop-up for the entry.
    void DoAllItemsRecommendButton(listview::TKOListViewItem* item);
    void DoAllItemsRecommendClose(rtl::TObject* sender);

    // ---- the all-items tab (AllItemsTab.cpp) -----------------------------------------------

    // The switches: Existing and Recommended are enabled exactly while Area is off; the
    // entries (or the area lookup) are rebuilt and the list rendered again.
    void DoAllItemsSwitchChange();
    // The filter text changed: the list filtered again.
    void DoAllItemsFilterChange();
    // The hide box of the progress and count views changed: the list rendered again.
    void DoHideItemsCheckChange();
    // A tap on a row: an open count dialog closes.
    void DoAllItemsListTap();
    // Rebuilds the entries of the item lookup (neither flag counts as existing only).
    void BuildAllItemsEntries(bool showExisting, bool showRecommended);
    // Renders the list for the switches: the set-up and one of the four renderings
    // (built again only when the switches, the hide box or the entries changed), then
    // the filter text applied with the count.
    void UpdateAllItemsList();
    // The four renderings: a row for each entry the hide box leaves, the empty text and
    // the progress label.
    void FillAreasList();
    void FillItemsWithOptionsList();
    void FillRecommendedItemsList();
    void FillItemsList();

    // ---- row actions of the all-items tab (AllItemsRowActions.cpp) ----
    //
    // Every action works on the entry of the tapped row, which the tap selects; the
    // menu handlers and the answers of their questions read the selected row again
    // and do nothing without one.

    // The buttons of lvAllItems: "ButtonLeft" (an area's multiplicity),
    // "ButtonMiddleLeft" ("Items"), "ButtonMiddleRight" ("More...") and "ButtonRight"
    // (the recommendations), by the rendering the rows were built for.
    void DoAllItemsButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    void DoAllItemsAreaButton(listview::TKOListViewItem* item, const QString& objectName);
    void DoAllItemsExistingButton(listview::TKOListViewItem* item, const QString& objectName);
    void DoAllItemsRecommendedButton(listview::TKOListViewItem* item, const QString& objectName);
    void DoAllItemsItemWithOptionsButton(listview::TKOListViewItem* item, const QString& objectName);
    // The screen's own confirmation box over the menu layer: `ok` and `cancel` become
    // the clicks of its two buttons.
    void ShowAllItemsDialog(const QString& title, const QString& text, std::function<void(rtl::TObject*)> ok,
                            std::function<void(rtl::TObject*)> cancel);
    // The menu entries and the answers of the confirmation box.
    void DoAllItemsAreaInfo(rtl::TObject* sender);
    void DoAllItemsRemoveArea(rtl::TObject* sender);
    void DoAllItemsRemoveAreaOk(rtl::TObject* sender);
    void DoAllItemsDialogCancel(rtl::TObject* sender);
    void DoAllItemsItemInfo(rtl::TObject* sender);
    void DoAllItemsRemoveItem(rtl::TObject* sender);
    void DoAllItemsPhotos(rtl::TObject* sender);
    void DoAllItemsChangeOperatingSchedule(rtl::TObject* sender);
    void DoAllItemsRecommendedInfo(rtl::TObject* sender);
    void DoAllItemsRemoveRecommendedItem(rtl::TObject* sender);
    void DoAllItemsOptionRecommendedInfo(rtl::TObject* sender);
    // What closes after them: the count dialog's Done of an area's multiplicity, and
    // the pop-ups opened from the rows.
    void DoAllItemsAreaCountDone();
    void DoAllItemsAreaInfoClose(rtl::TObject* sender);
    void DoAllItemsItemInfoClose(rtl::TObject* sender);
    void DoAllItemsOperatingScheduleClose(rtl::TObject* sender);
    void DoAllItemsRecommendedInfoClose(rtl::TObject* sender);
    // The entry of a row of the shown rendering (null for another rendering or a Tag
    // out of range), and the selected row's.
    TIBF_Area* AllItemsAreaOfRow(const listview::TKOListViewItem* item) const;
    TExistingAndRecommendedDTO* AllItemsEntryOfRow(const listview::TKOListViewItem* item) const;
    const TFileTransformationItem* AllItemsRecommendedOfRow(const listview::TKOListViewItem* item) const;
    listview::TKOListViewItem* SelectedAllItemsRow() const;

    // The area awaiting the answer of "Delete Area" (its compare id).
    QString dialogAreaIDForDelete;

    // ---- what the visit changed (stamped on leaving) ---------------------------------------------

    // A change made on the screen or in a pop-up opened from it.
    void NoteFileChanged() { fileChanged = true; }
    // The item's history was written here: leaving stamps the item (its area and the
    // file with it). Also a change of the file.
    void NoteItemHistoryWritten(const TIBF_AreaItem* item);
    // The controlled items pop-up of an existing control item opens and closes: what
    // its Done changed (links, history) stamps the control item.
    void WatchControlItem(const TIBF_AreaItem* item);
    void NoteWatchedControlItem();

    // ---- fields ------------------------------------------------------------------------------

    TKOApplication& application;
    TListViewDisplay& view;

    std::unique_ptr<TMeasuresEngine> measureEngine;
    std::unique_ptr<TFundingSourceHelper> fundingSourceHelper;

    // The file's UI switches (its dynamic UI configuration). The recommend and count
    // buttons' two show flags are never set.
    bool _isAddItemAreaBurgerButtonHidden = false;
    bool _isAddItemBackButtonHidden = false;
    bool _isAddAreaNameToAreaItemNameDisabled = false;
    bool _isExistingItemCountButtonHidden = false;
    bool _isAddItemRecommendButtonDisabled = false;
    bool _isMenuItemRecommendedInfoHidden = false;
    bool _isMenuItemRecommendedChangeOperatingScheduleHidden = false;
    bool _isMenuItemRecommendedRemoveHidden = false;
    bool _isAddItemAreaComboDisabled = false;
    bool _isShowExistingOnly = false;
    bool _isHideAddItemSearch = false;
    bool _isAddItemCountButtonBypassed = false;
    bool _isEnabledPhotoButtonAreaItem = false;
    bool _isHideAlreadyUsedItems = false;
    bool _isShowAddItemRecommendButton = false;
    bool _isShowExistingItemCountButton = false;

    QString recoverArea;
    QString recoverAreaItemHash;

    // The deferred requests of the pop-up release and the count dialog's close (100 ms).
    TDeferredRequests deferredCloseRequests{kDeferMs};
    std::unique_ptr<ui::Timer> delayCountDoneTimer;
    std::unique_ptr<ui::Timer> deferredAreaSearchBoxHideTimer;
    std::unique_ptr<ui::Timer> deferredMenuCloseTimer;

    std::unique_ptr<JSONModel_FileHistoryItems> fileHistoryItems;
    JSONModel_FileHistoryItem* historyItem = nullptr;  // in fileHistoryItems
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;  // in fileConfigItems
    int32_t lastStageID = 0;

    std::unique_ptr<TUniqueFileItems> uniqueFileItems;
    // The file's items with their options, collected by RefreshFileItems (which every
    // change of the measures is followed by) and read by the entries built after it.
    std::unique_ptr<TFileItemsAndOptionsForProposal> fileOptionItems;
    std::unique_ptr<TFileTransformationItems> fileTransformationItems;
    // The entries of fileTransformationItems in the item lookup.
    std::vector<std::unique_ptr<TRecommendedItemEntry>> recommendedItemEntries;
    std::unique_ptr<TExistingAndRecommendedDTOs> existingAndRecommendedDTOs;
    // The lookup of replacement rows of the add-items tab.
    TItemLookup itemLookupReplacement;
    // The entries of the all-items list (entries or transformation items, not owned)
    // and the file's areas; from entry to leave.
    std::unique_ptr<TItemLookup> itemLookupAllItems;
    std::unique_ptr<TItemLookup> itemLookupAllAreas;

    // The open count dialog (at most one).
    std::unique_ptr<TfrmItemCount> itemCountDialog;
    TAddItemModeData addItemModeData;
    // The add-items tab's file rows, from entering the tab to leaving it.
    std::unique_ptr<TViewModelAddItems> vmAddItem;
    // The existing item picked, until the next pick.
    std::unique_ptr<TViewModelNewItemOriginal> addItemData;
    // The item info request of the last add, opened when the count dialog has closed.
    TAutomationData automationData;
    // Opens the item info pop-up for a request (the item info screens put it here);
    // without it a request is dropped with a log line.
    std::function<void(const TSubControllerItemInfoDTO&)> itemInfoPresenter;
    // Opens the recommended info pop-up for a request; `onClosed` reads its results
    // (RecommendedInfoPopup.h); without it a request is dropped with a log line.
    std::function<void(const TSubControllerRecommendedInfoDTO& request,
                       std::function<void(const TSubControllerRecommendedInfoDTO& result)> onClosed)>
        recommendedInfoPresenter;
    // The makers of the item info and recommended info pop-ups that the exit checklist
    // opens over itself (the item info screens put them here); without them its
    // "Item Info..." opens nothing.
    TExitChecklistPopupMakers checklistPopupMakers;
    // The recommended info request of the last recommendation added, opened when the
    // count dialog has closed (unless the new item is complete).
    std::unique_ptr<TAutomationDataRecommended> automationDataRecommended;
    // Opens the recommended info pop-up for a request made by a recommendation added
    // in the add-items tab (the recommended info screens put it here); without it a
    // request is dropped with a log line.
    std::function<void(const TAutomationDataRecommended&)> recommendedInfoRequestPresenter;
    // The rows of the search list: one per file row of the lookup, in its order, then
    // the catalogue rows; what they were built for.
    std::vector<listview::TKOListViewItem*> searchFileRows;
    std::vector<listview::TKOListViewItem*> searchCatalogueRows;
    // What each catalogue row shows: the item, its kind and the class it was coloured
    // for.
    struct TSearchCatalogueRowKey {
        rtl::TGUID itemID;
        bool recommended = false;
        QString existingClass;
        bool written = false;
        bool operator==(const TSearchCatalogueRowKey&) const = default;
    };
    std::vector<TSearchCatalogueRowKey> searchCatalogueItems;
    uint64_t searchRowsGeneration = 0;
    bool searchRowsRecommend = false;
    // What each file row of the search list shows (a refill rewrites only the rows
    // whose look changed).
    struct TSearchRowLooks;
    std::shared_ptr<TSearchRowLooks> searchFileLooks;
    // Whether an item's history says it was deleted, by the history's text: the file
    // rows of the search read each distinct text once, not on every refill. Holds the
    // texts of the last refill only.
    QHash<QString, bool> historyDeletedByText;
    // The additional-measure mode ("Add Measure" pressed).
    bool modeAddItemAddAdditionalRecommendation = false;

    // The open photos pop-up and the open pop-up of the screen.
    std::unique_ptr<TSubController> tempSubControllerUsesUNSAFE;
    std::unique_ptr<TSubController> tempSubControllerUsesARC;
    // Pop-ups closed and waiting for their deferred release.
    std::vector<std::unique_ptr<TSubController>> releasingPopups;

    int selectionIndex = -1;

    // How the file stood when the visit began; whether the user changed it here since;
    // the items whose history was written here (compared by address with the file's
    // items on leaving, so one removed meanwhile is not touched).
    TFileChangeMark visitMark;
    bool fileChanged = false;
    std::vector<const TIBF_AreaItem*> historyWrittenItems;
    // The control item of the open controlled-items pop-up and its stored state then.
    const TIBF_AreaItem* watchedControlItem = nullptr;
    QString watchedControlState;

    // The file-kind and program flags (ComputeFileKindFlags).
    bool IsInstallationFile = false;
    bool UseFundingSourceFilter = false;
    bool IsMultiInstallerMode = false;
    bool IsInstallationFileNoTransformations = false;
    bool EnableRecommendations = false;
    bool IsInspectionFile = false;
    bool IsMonitorInspectionFile = false;
    bool IsInspectionFileNoTransformations = false;
    bool UseInstallationTimeRecords = false;
    bool IsFlatFile = false;
    bool IsCallbackFile = false;
    bool IsSiteAssessmentFile = false;
    bool IsForceInstallerMode = false;
    bool IsTransformationFile = false;

private:
    // Reads the 14 switches from the current file's state row.
    void ReadUISwitches();
    // What leaving stores: the proposals equalised, the measures written back, the
    // visit stamped and the anchor saved.
    void StoreVisit();
    // Leaving: stamps the items of historyWrittenItems still in the file, then the file
    // when it was changed here (else only what is unsaved in it).
    void StampVisit(TIBF_File* file);
    // The file's history and configuration documents with their current entries.
    void ReadFileDocuments();
    // AfterEnterView's steps from the list's refresh to the layout.
    void EnterSteps();
    // The switch bar, the check box and the add-tab list for the file's kind.
    void LayoutForFileKind();
    // The list set-up of lvAddItemsInArea with the given buttons.
    void SetUpAreaItemsList(bool checkbox, bool middleRight, bool checkboxIsText);
    // The hide check box of the progress views.
    void SetUpHideCheckBox();
    // Frees a pop-up held in `slot` and resets the control mover (the deferred tick).
    void ReleasePopup(std::unique_ptr<TSubController>& slot);
    void DoCloseItemCountDialogTimer();
    void FreePerFileObjects();

    // The add-items tab's helpers (AddItemsTab.cpp).
    // Runs the catalogue search (false, logged, while the catalogue is not available);
    // `funding`: with the file's selected funding sources.
    bool FilterCatalogue(const QString& text, const QString& module, bool existing, bool recommended,
                         const QString& classIdentifier, bool funding);
    // The catalogue's filtered rows (none while it is not available).
    std::vector<const TBOSearchItem*> CatalogueRows() const;
    // Any of the six file-kind flags that have the catalogue filtered by funding source.
    bool UsesFileKindFundingFilter() const;
    // The area of a pick, by the field's name: found, recovered when deleted, or made.
    TIBF_Area* AreaOfPick();
    // A new replacement row for a recommended catalogue row.
    std::shared_ptr<TViewModelReplacementTableData> NewCatalogueReplacement(const TBOSearchItem& row) const;
    // The catalogue row of a search-list index past the file rows, after the guards
    // against a list that changed under the tap; null when none is left (the tab was
    // left).
    const TBOSearchItem* GuardedCatalogueRow(int index);
    // Step 13 of an add: saved, the lists refreshed, the dialog closed.
    void FinishItemAdd(TIBF_Area* area, TIBF_AreaItem* item);
    // The item info request for an item just added.
    void RequestItemInfo(const TIBF_AreaItem* item, bool forceRecommendations);
    // The search list for the add-existing mode or the recommend modes (see
    // AddItemsTab.cpp), and its rows dropped.
    void FillSearchList(bool recommend);
    void ForgetSearchRows();
    // Builds the file rows of the add-existing and recommend modes.
    void AddExistingFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows,
                             std::shared_ptr<const TUniqueFileItems>& groups);
    void AddRecommendFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows);
    void AddAutomaticItemRows(std::vector<std::shared_ptr<rtl::TObject>>& rows, TIBF_AreaItem* item, TIBF_Area* area);

    // The all-items tab's helpers (AllItemsTab.cpp).
    struct TProgress {
        int32_t done = 0;
        int32_t total = 0;
    };
    // The transformation's planned and finished counts over its targets.
    TProgress TransformationProgress(const TransformationV1* transformation) const;
    // The progress of an entry's transformation (none found: 0 of 0).
    TProgress EntryProgress(const TExistingAndRecommendedDTO& entry, bool firstOptionOfExisting) const;
    // Writes the progress label ("%d / %d\r\n (%f%% complete)").
    void WriteProgressLabel(int32_t done, int32_t total);
    // The file's done and total counts of every item hash (what CountItemsWithHash
    // gives for each), read in one pass over the file's items.
    QHash<QString, TProgress> CountItemsByHash() const;
    // The progress views' check box hides complete rows.
    bool HideCompleteRows() const;
    // Building a rendering's rows: the list emptied for the lookup's entries, one row
    // added for an entry (its place in the lookup's unfiltered list). With
    // `reuseRows`, the rows of the last rendering stay as spares and a row written
    // from a look takes the spare written from the same look, in their order; the
    // others are freed (EndRows). After a change of a few entries (an item removed
    // from every area), the list is built again without freeing and making thousands
    // of rows.
    void BeginRows(const TItemLookup& lookup, const QString& emptyText, bool reuseRows = false);
    listview::TKOListViewItem* AddRow(int entry, const QString& text, ui::TAlphaColor color);
    listview::TKOListViewItem* AddRow(int entry, const TAllItemsRowLook& look);
    void EndRows();
    // Instead of freeing the rows built before entries are built again: the rows are
    // kept as spares for the next rendering (any spares left unused before are
    // freed); the rows are forgotten.
    void KeepRowsAsSpares();
    // Frees the spare rows.
    void ReleaseSpareRows();
    // The filter text applied to the lookup, the count, the rows shown and their Tags.
    void ApplyAllItemsFilter();
    // The rows built are gone (or about to go).
    void ForgetRows();

    // What the rows of lvAllItems were built for; they are built again when the
    // switches, the hide box or the entries change, and only filtered otherwise.
    enum class TAllItemsRendering { None, Areas, ItemsWithOptions, RecommendedItems, Items };
    TAllItemsRendering shownRendering = TAllItemsRendering::None;
    bool shownHiding = false;
    bool rowsStale = true;
    const TItemLookup* shownLookup = nullptr;
    std::vector<listview::TKOListViewItem*> shownRows;
    std::vector<int> shownRowEntries;                           // the entry of each row
    std::vector<listview::TKOListViewItem*> shownRowOfEntry;    // the row of each entry, null when hidden
    // Where the next row's spare is looked for among the list's spares.
    size_t nextSpare = 0;
    // While held (AfterEnterView), rebuilding the entries and the list waits for the
    // release, which does what was asked for once.
    int holdListUpdates = 0;
    bool entriesStale = false;
    bool listStale = false;

    // The buttons of the set-up last applied to lvAllItems.
    std::optional<listview::TGenericListViewSetupButtons> allItemsSetUp;

    // What the rows of the items renderings are written from, besides their entry.
    struct TRowLookContext {
        TAllItemsRendering rendering = TAllItemsRendering::Items;
        bool countView = false;
        bool progressView = false;
        bool hide = false;
        bool withReplace = false;
        QString stateWord;
        QHash<QString, TProgress> counts;
    };
    // The context of the Items or ItemsWithOptions rendering as the file and the
    // screen stand.
    TRowLookContext RowLookContext(TAllItemsRendering rendering) const;
    // The look of an entry's row in that rendering; false when the hide box hides it.
    bool EntryRowLook(const TExistingAndRecommendedDTO& entry, const TRowLookContext& context,
                      TAllItemsRowLook& look) const;
    // What the entries were last built for: the existing items (not the recommended
    // items alone), with their options or without.
    bool entriesOfItems = false;
    bool entriesWithOptions = false;
    // The lists brought up to date after the items of one hash changed in the given
    // areas and nothing else in the file did (see RefreshFileItemsForHash); false,
    // with nothing shown changed, when that cannot be done in place.
    bool UpdateFileItemsForHash(const QString& hash, const QStringList& changedAreas);
};
