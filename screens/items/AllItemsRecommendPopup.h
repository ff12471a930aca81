#pragma once
// Recommendations for an existing item in every area where it occurs at once, opened
// from the all-items tab. The upper list shows the replacements the item has across
// the file and those added here; the lower list offers candidates: the file's
// measures that fit the item, then the catalogue items of its class. Tapping a
// candidate adds it as an option, "Delete" drops an option (an existing one is only
// marked until Done). Done, or a tap on the grey overlay, applies the options once:
// each added option becomes an exchange with a target in every area of the item
// (counting the item there), each dropped option loses its occurrences; then the
// pop-up reports OnClose. Main thread only.

#include "platform/rtl/Guid.h"
#include "screens/frames/SubController.h"
#include "screens/items/AddItemsTab.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TKOApplication;
class TKelvaneButton;
class TExistingAndRecommendedDTO;
class TMeasuresEngine;
class TFundingSourceHelper;
class TIBF_Area;
class Measure;
namespace listview {
class TKOListView;
class TKOListViewItem;
}  // namespace listview
namespace ui {
class Text;
class Edit;
class Timer;
}  // namespace ui

struct TSubControllerAllItemsExistingRecommendDTO {
    const TExistingAndRecommendedDTO* existingItem = nullptr;  // the all-items entry (not owned)
    TMeasuresEngine* measureEngine = nullptr;                  // not owned
    const TFundingSourceHelper* fundingSourceHelper = nullptr;  // not owned
    QString selectedFundingSources;
    QString classModuleName;
};

enum class TSCRecommendedItemType { ritExisting, ritAdded, ritRemoved };

// One option of the item.
class TSCRecommendedItem {
public:
    TSCRecommendedItemType itemType = TSCRecommendedItemType::ritExisting;
    QString title;
    int32_t count = 0;                 // the item's instances that have this option
    int32_t similiarityItemIndex = 0;  // the option in the entry's similarity group
    TViewModelReplacementTableDataType originType = TViewModelReplacementTableDataType::fromCatalog;
    QString catalogID;  // GUID text
    QString catalogClassName;
    bool needsManualDelete = false;
    double UnitCost = 0;
    double InstallationCost = 0;
    QString measureID;
    QString transformationID;
    int32_t autoItemIndex = 0;
    double LifetimeYears = 0;
};

class TSubViewFrmAllItemsExistingRecommend : public TSubViewFrame {
public:
    explicit TSubViewFrmAllItemsExistingRecommend(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmAllItemsExistingRecommend"); }

    ui::Text* lblTitle = nullptr;
    listview::TKOListView* lvOptions = nullptr;
    ui::Edit* edtSearch = nullptr;
    listview::TKOListView* lvItems = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerAllItemsExistingRecommend : public TSubController {
public:
    static constexpr int kCatalogueRowsMax = 201;
    static constexpr ui::TAlphaColor kMatchColor = 0x9BEEEEEE;

    explicit TSubControllerAllItemsExistingRecommend(TKOApplication& application);
    ~TSubControllerAllItemsExistingRecommend() override;

    TSubViewFrmAllItemsExistingRecommend* Frame() const {
        return static_cast<TSubViewFrmAllItemsExistingRecommend*>(view);
    }
    // Applies the options (once) and reports OnClose.
    void Done() override;

    TSubControllerAllItemsExistingRecommendDTO dto;
    // The options, in display order.
    std::vector<std::unique_ptr<TSCRecommendedItem>> recommendedItems;
    // The class identifier of the existing item.
    QString aiClassName;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void FillOptionsList();
    void BuildRecommendationLookup();
    void FillItemsList();
    void DoItemsButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    void DoOptionsButtonClick(listview::TKOListViewItem* item, const QString& objectName);
    void DoDeferredRefresh();
    // Applies one added option to every area of the item (nothing when its source is
    // gone).
    void ApplyAddedOption(const TSCRecommendedItem& option, const QString& itemHash);
    void RemoveOption(const TSCRecommendedItem& option);
    int32_t GetItemCountInArea(const QString& itemHash, const QString& areaID) const;
    TIBF_Area* GetAreaByCompareID(const QString& areaID) const;
    ui::TAlphaColor GetRowBackgroundColor(bool match);
    void AddFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows);

    TKOApplication& application;
    TViewModelAddItems vmAddItem;
    // The captions of the file's candidates, which the catalogue rows leave out.
    QStringList excludedCaptions;
    std::unique_ptr<ui::Timer> deferTimer;
    int rowColorIndex = 0;
    // The file's areas by compare id while Done applies the options.
    QHash<QString, TIBF_Area*> areaIndex;
    bool applied = false;
};
