#pragma once
// The view model of the proposal workspace: the rows of the proposed item cost grid
// for the proposal shown, in two groupings, and the rows of the other cost and savings
// grids.
//
// Ungrouped, one row per option of a file-wide item (its exchanged, added and
// associated replacements), each followed by the rows of the items associated with
// it; a row lists the per-area instances of its option, whose usage it sums up (used
// somewhere, unused somewhere). By area, a header row per area, then a row per option
// of each item in it and a row per associated item. Rows refer into the engine's
// option structures (the ungrouped rows to its instance items, the area rows to its
// options), which the view model keeps: the view model is rebuilt whenever they are.
//
// Rows are addressed under two filters: a class filter (class identifiers, letter case
// ignored; empty lets every row through) and a name filter (lower-cased words that
// must all occur in the lower-cased name; empty lets every row through). The rows
// shown under the last filters asked for are kept, so addressing a row is constant
// time while the filters stay.

#include "engine/proposal/ReplacementOptions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class FundingSourceCost;

enum class TProposalDTOGrouping : uint8_t { grpnone, grpByArea, grpByName };

// One row of the ungrouped grid; money values per unit of the item.
class TProposalItemCostDTO {
public:
    bool use = false;         // used in at least one instance
    bool useNot = false;      // unused in at least one instance
    bool wasUsed = false;     // use when built
    bool wasNotUsed = false;  // useNot when built
    QString proposedItemName;
    int32_t quantity = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double materialTax = 0;
    double installationTax = 0;
    double costMaterial = 0;
    double costLabor = 0;
    bool hasOptions = false;     // the item has more than one exchanged option
    bool isFirstOption = false;  // the first option of such an item
    FundingSourceCost* fundingSourceItem = nullptr;  // not owned
    QString fundingSourceName;
    // The option's instance item per area (not owned).
    std::vector<TOptionalFileReplacementSimilarityInstanceItem*> instances;
    bool isAssociatedItem = false;        // an item associated with an option
    bool isAssociatedToExisting = false;  // the option itself is of type associated
    // The associated item's instance per area (not owned).
    std::vector<TAssociationSimilarityInstance*> associatedInstances;
    QString classIdentifier;
};

// One file-wide item's options, or one associated item's single row.
class TProposedItemCostOptionsDTO {
public:
    std::vector<std::unique_ptr<TProposalItemCostDTO>> options;
};

// Declared for the grouping by name, which is never filled.
class TProposalItemCostDTOGroupedByName {
public:
    QString proposedItemName;
    int32_t quantity = 0;
    bool isSeparated = false;
    bool use = false;
    bool differentUse = false;
    std::vector<TProposalItemCostDTO*> items;
};

// A row of the other cost grid, and of the savings grid.
class TAdditionalCostDTO {
public:
    QString costTypeName;
    double cost = 0;
    QString proposalID;
    QString itemID;
};
class TAdditionalIncentiveDTO {
public:
    QString costTypeName;
    double cost = 0;
    QString proposalID;
    QString itemID;
};

// One row of the area grouping.
struct TGroupedByAreaItem {
    bool isValidRow = false;
    bool isArea = false;
    QString areaCompareID;
    QString areaName;  // header rows
    QString itemName;
    bool isReplaced = false;
    bool isAdded = false;
    bool isAssociated = false;
    QString transformationID;
    QString measureID;
    int32_t count = 0;
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    QString fundingSourceName;
    bool usedInProposal = false;
    bool wasUsedInProposal = false;
    TOptionalReplacement* replacementItem = nullptr;  // the engine's option, or null
    TAssociatedItem* associatedItem = nullptr;        // the engine's associated item, or null
    QString classIdentifier;
};

class TProposalDTOs {
public:
    TProposalDTOs() = default;
    TProposalDTOs(const TProposalDTOs&) = delete;
    TProposalDTOs& operator=(const TProposalDTOs&) = delete;

    // ---- building -----------------------------------------------------------------------

    // The ungrouped rows of the file-wide options (not owned; they must outlive the
    // rows): one group per item with a row per option, each followed by a group per
    // associated item of that option. Sets isAmbiguous when some row is used in some
    // instances and not in others.
    void BuildItemRows(const TFileItemsAndOptionsForProposal& fileItems);
    // The per-area options of the proposal, taken over: items without options and
    // areas left without items are dropped.
    void SetAreaCollections(std::vector<std::unique_ptr<TAreaItemsAndOptions>> collections);
    // Flattens the area collections into areaCollectionItems, header rows named from
    // `areaNames` (compare id text to the area's name; a missing one gives no name).
    void CreateAreaCollectionByRow(const QHash<QString, QString>& areaNames);

    // ---- the ungrouped rows ---------------------------------------------------------------

    // The number of rows shown (0 for the area grouping, the by-name rows for that one).
    int GetTotalItemCostOptionsCount(const QStringList& filterItems, const QStringList& searchFilterItems) const;
    // The shown row at the 0-based `row`, or null (always null for the area grouping).
    TProposalItemCostDTO* GetProposalItemCostDTOByRow(int row, const QStringList& filterItems,
                                                      const QStringList& searchFilterItems) const;
    // The group whose options hold the row, or null.
    TProposedItemCostOptionsDTO* GetOptionsGroupByOption(const TProposalItemCostDTO* row) const;
    // Every ungrouped row, shown or not, in order.
    std::vector<TProposalItemCostDTO*> AllItemRows() const;

    // ---- the area rows ---------------------------------------------------------------------

    // All flattened rows, unfiltered; `row` from 1. An invalid row outside.
    int GetAreaCollectionItemCountInt() const;
    TGroupedByAreaItem GetAreaCollectionItemByRowInt(int row) const;
    // The rows shown: every header, and the item rows that pass both filters.
    int GetAreaCollectionItemCount(const QStringList& filterItems, const QStringList& searchFilterItems) const;
    // The shown row at the 1-based `row`, as the stored row itself (changes stay), or null.
    TGroupedByAreaItem* GetAreaCollectionItemByRow(int row, const QStringList& filterItems,
                                                   const QStringList& searchFilterItems);

    // A row passes the filters by its class identifier and name.
    static bool PassesFilters(const QString& classIdentifier, const QString& name, const QStringList& filterItems,
                              const QStringList& searchFilterItems);

    std::vector<std::unique_ptr<TProposedItemCostOptionsDTO>> proposedItemCostOptionsDTO;
    std::vector<std::unique_ptr<TProposalItemCostDTOGroupedByName>> prepproposedItemCostOptionsDTOGroupedByName;
    std::vector<std::unique_ptr<TAdditionalCostDTO>> additionalCostDTO;
    std::vector<std::unique_ptr<TAdditionalIncentiveDTO>> additionalIncentiveDTO;
    QString fundingSourceName;
    TProposalDTOGrouping grouping = TProposalDTOGrouping::grpnone;
    bool isAmbiguous = false;
    std::vector<std::unique_ptr<TAreaItemsAndOptions>> areaCollections;
    std::vector<TGroupedByAreaItem> areaCollectionItems;

private:
    // The rows shown under the filters, kept until the filters or the rows change.
    struct ShownRows {
        bool valid = false;
        QStringList filterItems;
        QStringList searchFilterItems;
        std::vector<int> rows;  // indexes into the flattened list
    };
    const ShownRows& ItemRowsShown(const QStringList& filterItems, const QStringList& searchFilterItems) const;
    const ShownRows& AreaRowsShown(const QStringList& filterItems, const QStringList& searchFilterItems) const;

    std::vector<TProposalItemCostDTO*> m_itemRows;                 // every ungrouped row, in order
    std::vector<TProposedItemCostOptionsDTO*> m_itemRowGroups;     // the group of each
    mutable ShownRows m_itemShown;
    mutable ShownRows m_areaShown;
};
