#pragma once
// The view models of the item list's add-items tab: the rows of the search list that
// come from the file (groups of its items, and the new items of its measures, which
// the recommend modes also offer), the pick of an existing item waiting for the count
// dialog's Done, and the request to open the item info pop-up once the count dialog
// has closed. TControllerListViewDisplay (AddItemsTab.cpp) fills and reads them.

#include "casefile/ItemLookup.h"
#include "platform/rtl/Object.h"
#include "screens/items/ItemInfoDTO.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIBF_Area;
class TIBF_AreaItem;
class TUniqueAreaItem;
class TUniqueFileItems;
class TMeasuresEngine;
class TAreaItemWithOptions;

// Where a replacement row comes from.
enum class TViewModelReplacementTableDataType {
    fromCatalog,
    fromExistingMeasureWithSameHash,  // a file measure already exchanges this existing item
    fromExistingMeasureAutoItem,      // an automatic replacement item of a file measure
    fromProgramMeasureAutoItem,       // an automatic replacement item of a measure template
    fromUsedInOtherMeasure,           // the new item of a file measure used elsewhere
    fromFile
};

// One replacement row: a new item a measure of the file (or of the program) brings,
// or a recommended catalogue item.
class TViewModelReplacementTableData : public rtl::TObject {
public:
    QString title;
    bool isUsed = false;
    bool isSame = false;
    bool isMatch = false;
    double UnitCost = 0;
    double InstallationCost = 0;
    double UnitPrice = 0;
    double InstallationPrice = 0;
    double MaintananceItemCost = 0;
    double MaintananceInstalationCost = 0;
    double MaintananceOtherCost = 0;
    double LifetimeYears = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    TViewModelReplacementTableDataType itemType = TViewModelReplacementTableDataType::fromCatalog;
    QString measureID;
    QString transformationID;
    rtl::TGUID catalogID;
    QString classIdentifier;
    int32_t autoItemIndex = 0;
    bool needsManualDelete = false;
    TIBF_AreaItem* reference = nullptr;  // not owned
    QString hash;
    int32_t useCount = 0;
    bool mustBeChanged = false;
    bool isReadOnly = false;
    QStringList occurenceAreas;          // compare ids of the areas of the targets
    std::vector<int32_t> occurenceCount;  // the targets' counts, parallel

    // Copies the title, the flags, the eight costs, the origin, the ids, the class,
    // the automatic item index, needsManualDelete, useCount and mustBeChanged; the
    // taxes, reference, hash, isReadOnly and the occurrences stay at their defaults.
    void Clone(const TViewModelReplacementTableData& source);
};

// A group of identical items of the file (TUniqueFileItems) as a row of the search.
class TExistingFileItemRow : public rtl::TObject {
public:
    explicit TExistingFileItemRow(const TUniqueAreaItem* group) : group(group) {}
    const TUniqueAreaItem* group;  // not owned
};

enum class TViewModelNewItemOriginalType {
    newItemOriginalFromCatalog,
    newItemOriginalFromFile,
    newItemOriginalFromRecentlyUsed
};

// The existing item picked in the search, waiting for the count dialog's Done.
class TViewModelNewItemOriginal {
public:
    bool needsManualDelete = false;
    TViewModelNewItemOriginalType itemType = TViewModelNewItemOriginalType::newItemOriginalFromCatalog;
    TIBF_AreaItem* reference = nullptr;  // the file item to copy (not owned)
    QString id;                          // the catalogue item's GUID text
    QString name;
    QString _className;  // the class identifier, which names the catalogue file
};

// The file rows of the search list while the add-items tab is shown: the lookup that
// filters them as the user types, and the rows themselves (kept alive by shared
// ownership, so a replacement row picked from them outlives a refill).
class TViewModelAddItems {
public:
    TViewModelAddItems();
    ~TViewModelAddItems();
    TViewModelAddItems(const TViewModelAddItems&) = delete;
    TViewModelAddItems& operator=(const TViewModelAddItems&) = delete;

    // Replaces the rows: the lookup lists them with these captions, unfiltered. The
    // groups are those the rows of existing items point into.
    void SetRows(std::vector<std::shared_ptr<rtl::TObject>> rows, std::function<QString(rtl::TObject*)> caption,
                 std::shared_ptr<const TUniqueFileItems> groups = nullptr);
    void Clear();
    // Changes with every SetRows and Clear (never 0).
    uint64_t Generation() const { return generation; }
    // The shared row behind a lookup entry's object (null when it is none of ours).
    std::shared_ptr<TViewModelReplacementTableData> ReplacementRow(rtl::TObject* object) const;

    // Captions: a group by its first item's name and class; a replacement row by its
    // title and class, in the recommend modes followed by " used", " same", " match".
    static QString DoItemLookupObjectToStringAddItemSearchExisting(rtl::TObject* object);
    static QString DoItemLookupObjectToStringAddItemSearchRecommendation(rtl::TObject* object);

    QString originalItemHash;
    TIBF_Area* currentArea = nullptr;  // not owned
    TItemLookup addItemSearchLookup;

private:
    std::vector<std::shared_ptr<rtl::TObject>> rows;
    std::shared_ptr<const TUniqueFileItems> groups;
    uint64_t generation = 1;
};

// What the add-items tab says when a measure is to be added without an area: the
// measure needs one, and the tab stays usable to choose or create it.
inline constexpr const char* kAddMeasureNeedsArea = "Please choose or create an area before adding a measure.";

// The request to open the item info pop-up for an item just added, when the count
// dialog has closed: a TSubControllerItemInfoDTO (ItemInfoDTO.h).

struct TAutomationData {
    std::unique_ptr<TSubControllerItemInfoDTO> addItemItemInfo;
};
