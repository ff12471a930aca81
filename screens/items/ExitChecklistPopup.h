#pragma once
// The exit checklist ("Check List"), opened from the item list before the user leaves
// a project file. Three tabs:
// - "Missing Building Objects": the item classes that the pre-condition scopes of the
//   program's measure templates name but no item of the file has;
// - "Missing Detail Data": the item groups, recommended items, building info and
//   client info that fail the program's validators, each with "Item Info..." to
//   complete it (the item info or the recommended info pop-up over the checklist);
// - "Qualification Details": every measure template of the program (or only the
//   pre-qualified ones) with how it qualifies for the file, searchable, at most 200
//   rows, each with "Details" (the measure info).
// When a pop-up opened from it closes, the missing detail rows and the qualification
// are computed again (the missing objects are not). The checklist writes nothing
// itself; the recommended info's edited item and notes go back into the measures
// engine's transformation. Done, or a tap on the grey overlay, closes it; the opener
// frees it later.
//
// The item info and recommended info pop-ups belong to their own screens: the opener
// hands their makers in with the DTO. Without a maker, "Item Info..." on such a row
// opens nothing (logged). Main thread only.

#include "casefile/ItemLookup.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Measure;
class TBOBaseObject;
class TFileTransformationItems;
class TIBF_AreaItem;
class TKOApplication;
class TKelvaneButton;
class TKelvaneImageButton;
class TMeasureQualificationResult;
class TMeasureTemplates;
class TMeasuresEngine;
class TSearchInfoHeader;
class TUniqueFileItems;
namespace listview {
class TKOListView;
class TKOListViewItem;
}  // namespace listview
namespace ui {
class CheckBox;
class Edit;
class Label;
class Rectangle;
class StringColumn;
class StringGrid;
class TabControl;
class TabItem;
class Timer;
}  // namespace ui

// One row of "Missing Detail Data".
enum class TControllerControllerExitChecklistDTOItemType : int32_t {
    itExisting = 0,
    itRecommended = 1,
    itBuildingInfo = 2,
    itClientInfo = 3
};

class TControllerControllerExitChecklistDTO {
public:
    TControllerControllerExitChecklistDTOItemType itemType = TControllerControllerExitChecklistDTOItemType::itExisting;
    // An existing row: every item of the group (not owned).
    std::vector<TIBF_AreaItem*> areaItems;
    // A recommended row: its transformation.
    QString measureID;
    QString transformationID;
    QString name;
    // Existing: the group's total item count; recommended: the transformation's total
    // count; building and client info: 1.
    int32_t totalCount = 0;
    // A recommended row: the new item's transport text and the recommendation's notes.
    QString jsonString;
    QString note;
    // A building or client info row: that record (not owned).
    TBOBaseObject* otherObject = nullptr;
};

// What the item info is opened with from the checklist: an item group by its hash
// and the compare ids of its items' areas, or the building or client info record.
struct TExitChecklistItemInfoRequest {
    QStringList areaIDs;
    QString areaItemHash;
    bool isAllowRecommendation = false;
    TBOBaseObject* otherObject = nullptr;  // not owned
};

// What the recommended info is opened with from the checklist, and, read back when it
// has closed, the edited item and notes.
struct TExitChecklistRecommendedInfoRequest {
    QString measureID;
    QString tranformationID;
    bool isFlattened = false;
    QString jsonString;  // the new item's transport text
    QString note;        // the recommendation's notes (JSON text)
    bool doNotEvaluateExpressions = true;
};

// The makers of the pop-ups that other screens build. Each returns a new pop-up,
// filled from the request and not yet presented (null: nothing to open).
// `recommendedInfoResult` reads a closed recommended info's measure, transformation,
// item and notes into the request.
struct TExitChecklistPopupMakers {
    std::function<std::unique_ptr<TSubController>(const TExitChecklistItemInfoRequest&)> itemInfo;
    std::function<std::unique_ptr<TSubController>(const TExitChecklistRecommendedInfoRequest&)> recommendedInfo;
    std::function<void(TSubController& popup, TExitChecklistRecommendedInfoRequest& result)> recommendedInfoResult;
};

class TSubControllerExitChecklistDTO {
public:
    // The item list's engine (not owned); null: the checklist binds one of its own to
    // the current file.
    TMeasuresEngine* measureEngine = nullptr;
    TExitChecklistPopupMakers popups;
};

class TSubViewFrmExitChecklist : public TSubViewFrame {
public:
    explicit TSubViewFrmExitChecklist(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmExitChecklist"); }

    ui::Label* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    ui::TabControl* tcExitChecklist = nullptr;

    ui::TabItem* TIMissingBuildingObjects = nullptr;
    ui::Rectangle* rectMissingBuildingObjectsDescription = nullptr;
    ui::Label* lblMissingBuildingObjectsDescription = nullptr;
    ui::StringGrid* sgMissingBuildingObjects = nullptr;
    ui::StringColumn* scMissingBuildingObjects = nullptr;

    ui::TabItem* TIMissingDetailData = nullptr;
    ui::Rectangle* rectMissingDetailDataDescription = nullptr;
    ui::Label* lblMissingDetailDataDescription = nullptr;
    listview::TKOListView* lvMissingDetailData = nullptr;

    ui::TabItem* TIQualificationDetails = nullptr;
    TSearchInfoHeader* SearchInfoHeader1 = nullptr;
    ui::Rectangle* rectSearchHeader = nullptr;
    ui::Edit* edtSearch = nullptr;
    TKelvaneButton* btnClear = nullptr;
    TKelvaneImageButton* btnSearchIcon = nullptr;
    ui::CheckBox* chbApplicableMeasuresOnly = nullptr;
    listview::TKOListView* lvQualificationDetails = nullptr;
};

class TSubControllerExitCheckList : public TSubController {
public:
    // At most this many measures are listed.
    static constexpr int kMaxQualificationRows = 200;

    explicit TSubControllerExitCheckList(TKOApplication& application);
    ~TSubControllerExitCheckList() override;

    TSubViewFrmExitChecklist* Frame() const { return static_cast<TSubViewFrmExitChecklist*>(view); }
    // DoDone: the overlay disabled, then OnClose.
    void Done() override;

    // The measures to list into itemLookup: the pre-qualified ones while "Show only
    // qualified Measures" is ticked, else all, sorted by title.
    void InitializeMeasureLookup();

    // What the lists were built from, for the opener and tests.
    const QStringList& MissingBuildingObjects() const { return missingBuildingObjects; }
    const std::vector<std::unique_ptr<TControllerControllerExitChecklistDTO>>& MissingDetailDataObjects() const {
        return missingDetailDataObjects;
    }
    const TItemLookup& ItemLookup() const { return itemLookup; }
    // The pop-up open over the checklist (or closed and waiting for its release).
    TSubController* TempSubController() const { return tempSubController.get(); }

    TSubControllerExitChecklistDTO dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void CollectMissingBuildingObjects();
    void CheckExistingItems();
    void CheckRecommendedItems();
    void CheckBuildingInfo();
    void CheckClientInfo();
    void QualifyMeasures();
    void FillMissingObjectsGrid();
    void FillMissingDetailList();
    void FillQualificationList();
    void RefreshChecklist();
    void ReleaseTempSubController();

    void DoSearchChange();
    void DoClearSearch();
    void DoApplicableMeasuresOnlyChange();
    void DoMissingDetailButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    void DoQualificationButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    void DoRecommendedInfoClose(TSubController& popup);
    // Presents a pop-up made from this one over the checklist's frame and keeps it.
    void PresentTempSubController(std::unique_ptr<TSubController> popup, std::function<void(TSubController&)> onClose);
    const TMeasureQualificationResult* ResultOf(
        const std::vector<std::unique_ptr<TMeasureQualificationResult>>& results, const Measure* measure) const;

    TKOApplication& application;
    bool searchCatalog = false;
    std::unique_ptr<TMeasureTemplates> measureTemplates;
    // Every measure of every template set, in order, and the pre-qualified ones (the
    // sets own them).
    std::vector<Measure*> programMeasures;
    std::vector<Measure*> qualifiedMeasures;
    TItemLookup itemLookup;
    TMeasuresEngine* measureEngine = nullptr;
    std::unique_ptr<TMeasuresEngine> ownMeasureEngine;
    std::unique_ptr<ui::Timer> deferredPresentTimer;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> preQualificationResults;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> postQualificationResults;
    std::unique_ptr<TUniqueFileItems> fileItems;
    QStringList missingBuildingObjects;
    std::vector<std::unique_ptr<TControllerControllerExitChecklistDTO>> missingDetailDataObjects;
    std::unique_ptr<TSubController> tempSubController;
    // Pop-ups closed and waiting for the deferred release.
    std::vector<std::unique_ptr<TSubController>> releasingSubControllers;
    // The request of the open recommended info, read back when it closes.
    TExitChecklistRecommendedInfoRequest recommendedInfoRequest;
    std::unique_ptr<TFileTransformationItems> fileTransformationItems;
};
