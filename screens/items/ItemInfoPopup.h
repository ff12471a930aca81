#pragma once
// The item info pop-up: one object of the open project file on generated editors. The
// object is an existing area item (an options row of the item list, or a hash looked
// up in a list of areas) or the file's building or client info. Under the existing
// object's editor panel come one panel for the current replacement and one for each
// associated (additional) item; "Recommend" and "Additional Measure" add them from the
// catalogue (ItemInfoRecommend.cpp). The notes strip at the top holds the item's notes.
//
// Done (the button, or a tap on the grey overlay) runs the program's close hooks for
// the existing item, the replacement and each associated item, writes the item's
// history and the recommendations into the measures, and, when the edit changed the
// item's hash, carries the change into the item's copies in other areas (after asking
// "Do you want to make this change in all areas?"), its notes and the measure filters.
// A copy takes what the user changed here and what the hash is made of; it keeps its
// count, operating schedules, history, area, costs and notes. Then OnClose; the opener
// persists what was changed and releases the pop-up.
//
// A look changes nothing: the item is rehashed (which stamps it and marks the file
// changed) only once it changed here, and a recommendation the area already had is
// written back only when it changed here, with only the costs that changed. What the
// program's open hooks write counts as changed here, as the user's typing does: the
// values are taken before they run.
//
// A panel's editors are enabled only when the lock rule allows it: an area item of a
// file that is not done, generic (MustBeChanged), not under a read-only measure, and
// not shown read-only by the opener; a building or client info of a file that is not
// done. A replacement or associated panel is enabled when the first target of its
// transformation is not read-only.
//
// A Present that fails (the item is not found, the editors cannot be generated)
// removes the overlay and the frame again before the error reaches the opener.
// Main thread only.

#include "casefile/AreaItemLookup.h"
#include "platform/meta/Value.h"
#include "screens/frames/SubController.h"
#include "screens/items/ItemInfoDTO.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TKOApplication;
class TKelvaneButton;
class TAreaItemNoteHelper;
class IItemNotesStore;
class TItemNotes;
class TItemNotesPanel;
class TBOBaseObject;
class TDefaultViewController;
class TIBF_Area;
class TIBF_AreaItem;
class TIBF_File;
class TMeasuresEngine;
class TransformationV1;
class Measure;
class TFundingSourceHelper;
class JSONDynamicUIConfiguration;
namespace orm {
class TRttiOptimization;
}
namespace listview {
class TKOListView;
class TKOListViewItem;
}  // namespace listview
namespace ui {
class ComboBox;
class Control;
class Edit;
class Label;
class Layout;
class Rectangle;
class Text;
class Timer;
class VertScrollBox;
}  // namespace ui

// The frame, 560 by 776 as designed, top to bottom: the title strip, the notes strip
// (its content is the notes section's), the group drop-down, the editor panels, the
// hidden recommendation list and the bottom bar.
class TSubViewFrmItemInfo : public TSubViewFrame {
public:
    explicit TSubViewFrmItemInfo(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmItemInfo"); }

    ui::Layout* layTitle = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Label* lblExplanation = nullptr;
    // The notes section; rectNote holds its grid (the editors' scripts show and hide it).
    TItemNotesPanel* layNotes = nullptr;
    ui::Rectangle* rectNote = nullptr;
    ui::Layout* Layout2 = nullptr;
    ui::Label* lblSearchGlyph = nullptr;
    ui::ComboBox* cbInventory = nullptr;
    ui::VertScrollBox* VertScrollBox1 = nullptr;
    ui::Rectangle* layRecommendations = nullptr;
    ui::Edit* edtSearch = nullptr;
    TKelvaneButton* btnRecommendationCancel = nullptr;
    listview::TKOListView* lvItems = nullptr;
    ui::Layout* layBottom = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnRecommendations = nullptr;
    TKelvaneButton* btnRecommend = nullptr;
    TKelvaneButton* btnAdditionalMeasure = nullptr;
};

// One editor panel: the existing object, the replacement, or one associated item.
class TSubControllerRecommendationObject {
public:
    // `transformation` is looked up in `measureEngine` when one is given.
    TSubControllerRecommendationObject(TBOBaseObject* areaItem, bool isAssociated, const QString& measureID,
                                       const QString& transformationID, TIBF_AreaItem* existingItem,
                                       TMeasuresEngine* measureEngine);
    ~TSubControllerRecommendationObject();
    TSubControllerRecommendationObject(const TSubControllerRecommendationObject&) = delete;
    TSubControllerRecommendationObject& operator=(const TSubControllerRecommendationObject&) = delete;

    // The new item of a recommendation, read from its transport text: the panel keeps
    // it (the existing object belongs to the store).
    void TakeItem(std::unique_ptr<TIBF_AreaItem> item);
    TIBF_AreaItem* Item() const;

    TIBF_AreaItem* existingItem = nullptr;  // the item a recommendation belongs to; null for the existing panel
    TBOBaseObject* areaItem = nullptr;      // the object shown and edited
    bool isAssociated = false;
    QString measureID;
    QString transFormationID;
    std::unique_ptr<TDefaultViewController> generatedViewController;
    ui::Layout* layoutGeneratedContent = nullptr;  // header and editors; in the scroll box
    ui::Control* headerControl = nullptr;
    TransformationV1* transformation = nullptr;  // in the engine's measures
    // A recommendation the area already had, as its measure holds it (before the
    // open hook): Done writes it back only when it changed here, and of its costs
    // only those that changed.
    struct TShown {
        QString text;
        rtl::Nullable<double> labor, material, maintenance;
    };
    std::optional<TShown> shown;

private:
    std::unique_ptr<TIBF_AreaItem> ownedItem;
};

class TSubControllerItemInfo : public TSubController {
public:
    static constexpr const char* kItemNotFound = "Item info: item not found";
    static constexpr const char* kCreateViewError = "Exception in CreateView: ";
    static constexpr const char* kNameUsed =
        "An item with the same name already exists in the area.\r\nPlease change the name of this item.";
    static constexpr const char* kGenericExplanation =
        "This is a generic item and MUST be changed. It also must have a unique name.";
    static constexpr const char* kSpecificExplanation = "This Item is specific and cannot be edited (read-only)";
    static constexpr const char* kAllAreasQuestion = "Do you want to make this change in all areas?";
    static constexpr ui::TAlphaColor kGenericColor = 0xFFCC0000;
    static constexpr ui::TAlphaColor kSpecificColor = 0xFF009900;
    static constexpr ui::TAlphaColor kHeaderFill = 0xFFD6EFD5;
    static constexpr ui::TAlphaColor kButtonFill = 0xFFCCCCCC;
    // Recommendations (ItemInfoRecommend.cpp).
    static constexpr const char* kIncomplete =
        "The recommendation cannot be made. Please enter the missing data for the existing item.";
    static constexpr const char* kNoRecommendations = "There are no recommendations for this item";
    static constexpr const char* kNoAdditionalMeasures = "There are no additional measures for this item";
    static constexpr const char* kReplaceQuestion =
        "Do you want to replace the current recommendation (Yes)? Or add a new recommendation (No)?";
    static constexpr const char* kCatalogueItemMissing = "The catalogue item could not be found.";
    // The option list shows the filtered entries 0 to 200.
    static constexpr int kMaxRecommendationRows = 201;

    explicit TSubControllerItemInfo(TKOApplication& application);
    ~TSubControllerItemInfo() override;

    TSubViewFrmItemInfo* Frame() const { return static_cast<TSubViewFrmItemInfo*>(view); }
    // DoDone.
    void Done() override;
    // Closes without Done's writes: the existing item gets back the values it was
    // shown with (what was typed into its editors and what the open hooks wrote goes),
    // the recommendation panels are not written back. The pop-up offers no Cancel of
    // its own; the program's end cancels it so.
    void Cancel() override;

    TSubControllerItemInfoDTO dto;

    // ---- what the pop-up shows (read by its tests) ----------------------------------------

    TIBF_AreaItem* areaItemObject = nullptr;  // the existing area item (null for building or client info)
    // The copy of the item in each listed area (hash case only).
    std::vector<TIBF_AreaItem*> affectedItems;
    // The item's hash when the pop-up opened: the notes stay keyed by it until Done.
    QString originalHash;
    // The item came with its options row and was found among the area's rows.
    bool isExtendedMode = false;
    std::unique_ptr<TSubControllerRecommendationObject> existingItem;
    std::unique_ptr<TSubControllerRecommendationObject> replacementItem;
    std::vector<std::unique_ptr<TSubControllerRecommendationObject>> associatedItems;
    // The option list serves "Recommend" (same class) rather than "Additional Measure".
    bool replaceOnly = false;
    QString aiClassName;

    // The buttons' handlers, as the frame's buttons call them.
    void DoRecommendClick();
    void DoAdditionalMeasureClick();
    void DoRecommendationCancelClick();
    void FillRecommendationList();
    void DoRecommendationButtonClick(listview::TKOListViewItem* row, const QString& objectName);

    // The name check of the note, recommendation and Done actions: the item rehashed
    // when it changed since the pop-up was shown, then false with the error dialog
    // when another item of its area in the current stage has the same name and class.
    // Always true for building or client info.
    bool CheckName();

    // The existing item's members that changed since the pop-up was opened, the open
    // hooks' writes included (its own bookkeeping left aside: hash, dates, history,
    // configuration).
    std::vector<const orm::TRttiOptimization*> ChangedSinceShown() const;

    // The notes section (null before Present).
    TItemNotes* Notes() const { return itemNotes.get(); }

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void PresentSteps();
    // Takes the half-built pop-up off its host again (a failed Present).
    void RemoveFromHost();
    void FindObject();
    void TakeExistingRecommendations();
    ui::Control* CreateObjectEditor(TSubControllerRecommendationObject& panel, ui::Control* parent,
                                    const QString& headerText, bool isRecommendation, ui::Rectangle* notesRect);
    ui::Control* CreateEditorHeader(const QString& headerText, ui::Layout* parent);
    // Generates the editors of a panel whose layout exists; `enabled` decides its lock
    // and whether its groups start collapsed.
    void GenerateEditors(TSubControllerRecommendationObject& panel, bool enabled, bool isRecommendation);
    void AddScrollSpacer();
    void ApplyDynamicUIConfiguration();
    void ShowExplanation();
    TIBF_Area* FindAreaByCompareID(const QString& compareID) const;
    bool IsNameUsedInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const;
    bool IsInStage(const TIBF_AreaItem* item) const;
    void ShowNameUsedError();
    void DoScrollboxUpdateTimer();
    void DoAllAreasDialogClose(int result);
    void AskAllAreas();
    void ApplyChangesToAllAreas();
    void ApplyChangesToAffectedItems();
    // Carries into each copy what the user changed here and what the item's hash is
    // made of; the copy keeps its count, schedules, history, area, costs and notes.
    void CopyInto(const std::vector<TIBF_AreaItem*>& items);
    std::vector<const orm::TRttiOptimization*> CarriedMembers() const;
    // The item's members and the area's recommendations as found, before the open
    // hooks run.
    void TakeShownValues();
    // Whether the item changed since shown (or did so before).
    bool ChangedHere();
    // Rehashes the item with the file's changed mark, only when it changed here: a
    // look changes nothing.
    void RehashIfChanged();
    // The notes and the measure filters of the item's earlier hashes (the one it opened
    // with, and the one Done moved them to before a rename) go to `newHash`.
    void RekeyNotes(const QString& newHash);
    void ChangeFilters(const QString& newHash, bool allAreas);
    void CloseSteps();
    void ReleaseNoteGrids();
    void RunCloseHooks();
    // Writes the recommendations' items and costs into their transformations; true
    // when it wrote anything.
    bool WriteBackRecommendations();
    // The file's dynamic UI configuration (defaults without state row or text).
    std::unique_ptr<JSONDynamicUIConfiguration> DynamicUIConfiguration() const;
    // A missing transformation, action or target counts as not read-only.
    static bool IsFirstTargetReadOnly(const TransformationV1* transformation);
    void FreePanelViews();
    // A disabled panel shows only its group headers: its user could not unfold them.
    static void CollapseGroups(ui::Control* layout);

    // Recommendations (ItemInfoRecommend.cpp).
    bool PrepareRecommendationSearch(const QString& hash, bool replace);
    bool FilterCatalogue(const QString& searchText, bool replace, bool withFunding, bool itemFound);
    std::vector<const TBOSearchItem*> CatalogueRows() const;
    // The catalogue item as a rehashed transport text run through the add hooks;
    // empty (with a message) when the catalogue does not hold it.
    QString LoadCatalogueItemText(const TBOSearchItem& entry, const TransformationV1* transformation,
                                  const QString& measureID);
    bool RunItemAddScripts(QString& text, const TransformationV1* transformation, const QString& measureID);
    Measure* GetRecommendationMeasure();
    void NewReplacement(const QString& text);
    void AppendReplacement(TSubControllerRecommendationObject& panel);
    void NewAssociatedItem(const QString& text);
    void RemoveRecommendation(TSubControllerRecommendationObject& panel);
    ui::Control* RecreateObjectEditor(TSubControllerRecommendationObject& panel, const QString& headerText);
    void ReplaceRecommendationDialogClosed(int result, const TBOSearchItem& entry, bool fromList);
    void ShowRecommendationPanel(ui::Control* header);
    void ShowRecommendationList();

    TKOApplication& application;
    std::unique_ptr<TFundingSourceHelper> fundingSourceHelper;
    // The file's item notes, the store of the shown item's notes and the section.
    std::unique_ptr<TAreaItemNoteHelper> noteHelper;
    std::unique_ptr<IItemNotesStore> notesStore;
    std::unique_ptr<TItemNotes> itemNotes;
    ui::Control* scrollboxControl = nullptr;
    ui::Control* scrollSpacer = nullptr;
    int panelsMade = 0;
    std::unique_ptr<ui::Timer> scrollboxUpdateTimer;
    // Held by the pop-up only: a dialog answered after the pop-up went does nothing.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    bool closing = false;
    // The catalogue entries the option list shows, row by row.
    std::vector<TBOSearchItem> shownEntries;
    // The hash Done moved the notes and filters to before the all-areas question.
    QString movedToHash;
    // The existing item's compared members with their values before the open hooks.
    std::vector<std::pair<const orm::TRttiOptimization*, meta::TValue>> shownValues;
    bool changedHere = false;
    // The measures were changed here (a recommendation made, replaced or removed):
    // Done writes them into the file.
    bool measuresChanged = false;
};

class TControllerListViewDisplay;

// Presents the pop-up over `host`. A Present that fails (the pop-up took itself off
// the screen) is logged and its message shown to the user; false then, and the
// opener lets the pop-up go.
bool PresentItemInfoOrReport(TSubControllerItemInfo& popup, ui::Control* host);
// The item list's add-items tab opens the pop-up for its requests (an item just added
// that must be completed): the pop-up is held as the screen's open pop-up, and its
// close stores the file, refreshes the tab and releases it. A pop-up that cannot be
// presented shows its error and is released at once.
void InstallItemInfoPresenter(TControllerListViewDisplay& list, TKOApplication& application);
// The exit checklist's "Item Info..." opens the item info pop-up over the checklist: an
// item group by its hash and areas, or the building or client info, on the screen's
// measures engine. The pop-up saves what it changed on Done; the checklist rebuilds
// its rows.
void InstallChecklistItemInfoMaker(TControllerListViewDisplay& list, TKOApplication& application);
