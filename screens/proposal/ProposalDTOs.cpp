/*
 * Flattens two sources into the rows a proposal shows: file items with their options
 * (BuildItemRows) and collections per area (SetAreaCollections, then CreateAreaCollectionByRow).
 * Text and prices are copied into the rows, while raw pointers lead back to the source objects,
 * which therefore have to outlive the rows. Filters never remove rows; they produce a cached list
 * of indexes through which the getters translate a shown row number. Every rebuild marks the
 * matching cache invalid. Item rows are numbered from 0, area rows from 1.
 */
#include "screens/proposal/ProposalDTOs.h"

#include <algorithm>

namespace {

// Compares whole entries, not parts of them: "pump" matches "Pump" but not "PumpMotor".
bool ContainsIgnoringCase(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& entry) { return entry.compare(text, Qt::CaseInsensitive) == 0; });
}

// The row of one option of a file item, its usage summed over the instances.
std::unique_ptr<TProposalItemCostDTO> OptionRow(const TFileItemWithOptions& item, int index, bool hasOptions) {
    // The index is used unchecked here, so it has to be a valid position in the similarity group.
    // The same index then addresses the matching entry in each instance.
    const TOptionalFileReplacementSimilarityItem& option = *item.similarityGroup->items[size_t(index)];
    auto row = std::make_unique<TProposalItemCostDTO>();
    row->proposedItemName = option.title;
    row->classIdentifier = option.classIdentifier;
    row->costMaterial = option.costMaterial;
    row->costLabor = option.costLabor;
    row->priceMaterial = option.priceMaterial;
    row->priceLabor = option.priceLabor;
    row->materialTax = option.taxMaterial;
    row->installationTax = option.taxInstallation;
    row->fundingSourceName = option.fundingSourceName;
    row->hasOptions = hasOptions;
    // Only the option at position 0 of a real choice is marked; a lone option gets neither this
    // flag nor hasOptions.
    row->isFirstOption = index == 0 && hasOptions;
    row->isAssociatedToExisting = option.itemType == TProposalViewItemType::associated;
    for (const auto& instance : item.similarityInstances) {
        // An instance may hold fewer items than the group. It then adds nothing, so an option that
        // no instance reaches ends with both use and useNot false and is not ambiguous.
        if (size_t(index) >= instance->items.size()) continue;
        TOptionalFileReplacementSimilarityInstanceItem* instanceItem = instance->items[size_t(index)].get();
        // The row borrows this pointer and does not own it; it stays usable only while the file
        // item's instances exist.
        row->instances.push_back(instanceItem);
        if (instanceItem->usedInProposal) row->use = true;
        else row->useNot = true;
    }
    // Keeps the state found at building time beside the current flags, so that a later change of
    // use or useNot can be told from it. With three instances, two used and one not, all four
    // flags are true.
    row->wasUsed = row->use;
    row->wasNotUsed = row->useNot;
    // An option used in some areas and not in others counts only where it is used.
    row->quantity = item.GetTotalInstanceCount(index, row->use && row->useNot);
    return row;
}

// The row of one item associated with the option at `index`.
std::unique_ptr<TProposalItemCostDTO> AssociatedRow(const TFileItemWithOptions& item, int index,
                                                    const TAssociationSimilarityItem& associated) {
    // Neither hasOptions nor isFirstOption is set here, since an associated item is not one of the
    // choices of its group.
    auto row = std::make_unique<TProposalItemCostDTO>();
    row->isAssociatedItem = true;
    row->quantity = item.GetAssociateTotalInstanceCount(index, associated.measureID, associated.transformationID);
    row->proposedItemName = associated.title;
    row->classIdentifier = associated.classIdentifier;
    row->costMaterial = associated.costMaterial;
    row->costLabor = associated.costLabor;
    row->priceMaterial = associated.priceMaterial;
    row->priceLabor = associated.priceLabor;
    // The taxes are shown too: a write-back would otherwise clear the stored ones.
    row->materialTax = associated.taxMaterial;
    row->installationTax = associated.taxInstallation;
    row->fundingSourceName = associated.fundingSourceName;
    for (const auto& instance : item.similarityInstances) {
        if (size_t(index) >= instance->items.size()) continue;
        // The associated item is looked up by measure and transformation id within the instance's
        // item, not by position. Both ids have to agree.
        for (const auto& candidate : instance->items[size_t(index)]->associatedItems) {
            if (candidate->responsibleMeasureID != associated.measureID ||
                candidate->transformationID != associated.transformationID)
                continue;
            row->associatedInstances.push_back(candidate.get());
            if (candidate->usedInProposal) row->use = true;
            else row->useNot = true;
            // The first match ends the search, so an instance contributes at most one entry to
            // associatedInstances even if the ids occur twice.
            break;
        }
    }
    row->wasUsed = row->use;
    row->wasNotUsed = row->useNot;
    return row;
}

// The option is taken by non-const reference because the row keeps its address in replacementItem.
// The other fields are copies: changing them in the row leaves the option untouched.
TGroupedByAreaItem AreaOptionRow(const QString& areaID, TOptionalReplacement& option) {
    TGroupedByAreaItem row;
    row.isValidRow = true;
    row.areaCompareID = areaID;
    row.itemName = option.title;
    row.transformationID = option.transformationID;
    row.measureID = option.responsibleMeasureID;
    row.isAdded = option.itemType == TProposalViewItemType::added;
    row.isReplaced = option.itemType == TProposalViewItemType::exchanged;
    row.isAssociated = option.itemType == TProposalViewItemType::associated;
    row.count = option.count;
    row.costMaterial = option.costMaterial;
    row.costLabor = option.costLabor;
    row.priceMaterial = option.priceMaterial;
    row.priceLabor = option.priceLabor;
    row.taxMaterial = option.taxMaterial;
    row.taxInstallation = option.taxInstallation;
    row.usedInProposal = option.usedInProposal;
    row.wasUsedInProposal = option.usedInProposal;
    row.fundingSourceName = option.fundingSourceName;
    row.classIdentifier = option.classIdentifier;
    row.replacementItem = &option;
    return row;
}

// Takes its ids from the associated item's own associated fields and links back through
// associatedItem; replacementItem is not set. An associated row is thus distinguished from an
// option row of associated type by which pointer was filled.
TGroupedByAreaItem AreaAssociatedRow(const QString& areaID, TAssociatedItem& associated) {
    TGroupedByAreaItem row;
    row.isValidRow = true;
    row.areaCompareID = areaID;
    row.itemName = associated.title;
    row.transformationID = associated.associatedTransformationID;
    row.measureID = associated.associatedMeasureID;
    row.isAssociated = true;
    row.count = associated.count;
    row.costMaterial = associated.costMaterial;
    row.costLabor = associated.costLabor;
    row.priceMaterial = associated.priceMaterial;
    row.priceLabor = associated.priceLabor;
    row.taxMaterial = associated.taxMaterial;
    row.taxInstallation = associated.taxInstallation;
    row.usedInProposal = associated.usedInProposal;
    row.wasUsedInProposal = associated.usedInProposal;
    row.fundingSourceName = associated.fundingSourceName;
    row.classIdentifier = associated.classIdentifier;
    row.associatedItem = &associated;
    return row;
}

}  // namespace

// ---- building --------------------------------------------------------------------------------

void TProposalDTOs::BuildItemRows(const TFileItemsAndOptionsForProposal& fileItems) {
    // This destroys the previous rows, so pointers handed out earlier, including those in
    // m_itemRows, are dead from here on. m_itemRows is refilled at the end, before the function
    // returns.
    proposedItemCostOptionsDTO.clear();
    isAmbiguous = false;
    for (const auto& item : fileItems.itemsAndOptions) {
        auto group = std::make_unique<TProposedItemCostOptionsDTO>();
        std::vector<std::unique_ptr<TProposedItemCostOptionsDTO>> associatedGroups;
        const auto& options = item->similarityGroup->items;
        // A choice exists only with at least two exchanged options; other types do not count.
        // Exchanged, exchanged and added gives 2, so all three rows get hasOptions; exchanged and
        // added gives 1, so none does.
        const bool hasOptions = std::count_if(options.begin(), options.end(), [](const auto& option) {
                                    return option->itemType == TProposalViewItemType::exchanged;
                                }) > 1;
        for (int j = 0; j < int(options.size()); ++j) {
            std::unique_ptr<TProposalItemCostDTO> row = OptionRow(*item, j, hasOptions);
            if (row->use && row->useNot) isAmbiguous = true;
            group->options.push_back(std::move(row));
            for (const auto& associated : options[size_t(j)]->associatedItems) {
                // Each associated item gets a group of its own with a single row. They are
                // collected aside until the item's options are complete: options A and B, with a1
                // and a2 under A and b1 under B, give the order A, B, a1, a2, b1.
                auto associatedGroup = std::make_unique<TProposedItemCostOptionsDTO>();
                std::unique_ptr<TProposalItemCostDTO> associatedRow = AssociatedRow(*item, j, *associated);
                if (associatedRow->use && associatedRow->useNot) isAmbiguous = true;
                associatedGroup->options.push_back(std::move(associatedRow));
                associatedGroups.push_back(std::move(associatedGroup));
            }
        }
        // Each associated item's row comes right after the group of its item.
        proposedItemCostOptionsDTO.push_back(std::move(group));
        for (auto& associatedGroup : associatedGroups) proposedItemCostOptionsDTO.push_back(std::move(associatedGroup));
    }
    // Two parallel lists over the finished groups: position i holds a row and the group that owns
    // it. They must be filled together, or GetOptionsGroupByOption returns the wrong group.
    m_itemRows.clear();
    m_itemRowGroups.clear();
    for (const auto& group : proposedItemCostOptionsDTO)
        for (const auto& row : group->options) {
            m_itemRows.push_back(row.get());
            m_itemRowGroups.push_back(group.get());
        }
    m_itemShown.valid = false;
}

void TProposalDTOs::SetAreaCollections(std::vector<std::unique_ptr<TAreaItemsAndOptions>> collections) {
    for (auto& collection : collections) {
        auto& items = collection->itemsAndOptions;
        // Items go before collections, because a collection may become empty only through this
        // step and is then dropped by the next one.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const auto& item) { return !item || item->optionalReplacements.empty(); }),
                    items.end());
    }
    collections.erase(std::remove_if(collections.begin(), collections.end(),
                                     [](const auto& collection) { return !collection || collection->itemsAndOptions.empty(); }),
                      collections.end());
    areaCollections = std::move(collections);
    // The old rows point into the collections just replaced, so they cannot stay. No area rows
    // exist until CreateAreaCollectionByRow is called.
    areaCollectionItems.clear();
    m_areaShown.valid = false;
}

// Here an associated row directly follows its own option, unlike in the item rows. An area with
// option X, its associated x1, and option Y gives four rows: header, X, x1, Y.
void TProposalDTOs::CreateAreaCollectionByRow(const QHash<QString, QString>& areaNames) {
    areaCollectionItems.clear();
    for (const auto& collection : areaCollections) {
        TGroupedByAreaItem header;
        header.isValidRow = true;
        header.isArea = true;
        header.areaCompareID = collection->areaID;
        // An id missing from the hash yields an empty name; the header is still added.
        header.areaName = areaNames.value(collection->areaID);
        areaCollectionItems.push_back(header);
        for (const auto& item : collection->itemsAndOptions)
            for (const auto& option : item->optionalReplacements) {
                areaCollectionItems.push_back(AreaOptionRow(collection->areaID, *option));
                for (const auto& associated : option->associatedItems)
                    areaCollectionItems.push_back(AreaAssociatedRow(collection->areaID, *associated));
            }
    }
    m_areaShown.valid = false;
}

// ---- filters ---------------------------------------------------------------------------------

bool TProposalDTOs::PassesFilters(const QString& classIdentifier, const QString& name, const QStringList& filterItems,
                                  const QStringList& searchFilterItems) {
    // An empty class list lets every class through; otherwise one equal entry is enough.
    if (!filterItems.isEmpty() && !ContainsIgnoringCase(filterItems, classIdentifier)) return false;
    if (searchFilterItems.isEmpty()) return true;
    // Only the name is lowered, so the search words must arrive in lower case. All of them have to
    // occur, in whatever order: "tube" and "led" both match "LED Tube".
    const QString lowered = name.toLower();
    return std::all_of(searchFilterItems.begin(), searchFilterItems.end(),
                       [&](const QString& word) { return lowered.contains(word); });
}

const TProposalDTOs::ShownRows& TProposalDTOs::ItemRowsShown(const QStringList& filterItems,
                                                            const QStringList& searchFilterItems) const {
    // Only the last pair of filters is remembered. The cache does not notice a changed class or
    // name in a row, so code altering those has to reset valid. The returned reference is
    // overwritten by a call with other filters.
    if (m_itemShown.valid && m_itemShown.filterItems == filterItems && m_itemShown.searchFilterItems == searchFilterItems)
        return m_itemShown;
    m_itemShown.valid = true;
    m_itemShown.filterItems = filterItems;
    m_itemShown.searchFilterItems = searchFilterItems;
    m_itemShown.rows.clear();
    // Stores indexes into m_itemRows, in ascending order. If rows 1 and 3 of five pass, the list
    // is {1, 3} and shown row 1 means m_itemRows[3].
    for (int i = 0; i < int(m_itemRows.size()); ++i)
        if (PassesFilters(m_itemRows[size_t(i)]->classIdentifier, m_itemRows[size_t(i)]->proposedItemName, filterItems,
                          searchFilterItems))
            m_itemShown.rows.push_back(i);
    return m_itemShown;
}

const TProposalDTOs::ShownRows& TProposalDTOs::AreaRowsShown(const QStringList& filterItems,
                                                            const QStringList& searchFilterItems) const {
    if (m_areaShown.valid && m_areaShown.filterItems == filterItems && m_areaShown.searchFilterItems == searchFilterItems)
        return m_areaShown;
    m_areaShown.valid = true;
    m_areaShown.filterItems = filterItems;
    m_areaShown.searchFilterItems = searchFilterItems;
    m_areaShown.rows.clear();
    // The indexes stored are 0-based even though callers number area rows from 1.
    for (int i = 0; i < int(areaCollectionItems.size()); ++i) {
        const TGroupedByAreaItem& row = areaCollectionItems[size_t(i)];
        // Headers always show, even when none of their items does.
        if (row.isArea || PassesFilters(row.classIdentifier, row.itemName, filterItems, searchFilterItems))
            m_areaShown.rows.push_back(i);
    }
    return m_areaShown;
}

// ---- the ungrouped rows ----------------------------------------------------------------------

int TProposalDTOs::GetTotalItemCostOptionsCount(const QStringList& filterItems,
                                                const QStringList& searchFilterItems) const {
    // Area rows are counted by GetAreaCollectionItemCount, hence 0 here. The by-name count ignores
    // both filters.
    switch (grouping) {
    case TProposalDTOGrouping::grpByArea: return 0;
    case TProposalDTOGrouping::grpByName: return int(prepproposedItemCostOptionsDTOGroupedByName.size());
    case TProposalDTOGrouping::grpnone: break;
    }
    return int(ItemRowsShown(filterItems, searchFilterItems).rows.size());
}

TProposalItemCostDTO* TProposalDTOs::GetProposalItemCostDTOByRow(int row, const QStringList& filterItems,
                                                                 const QStringList& searchFilterItems) const {
    // The by-name grouping has no rows of this kind (its list is never filled).
    if (grouping != TProposalDTOGrouping::grpnone || row < 0) return nullptr;
    // The same filters as for the count must be passed, or the row number refers to a different
    // list. The returned row stays owned by its group and lives until the next BuildItemRows.
    const ShownRows& shown = ItemRowsShown(filterItems, searchFilterItems);
    if (row >= int(shown.rows.size())) return nullptr;
    return m_itemRows[size_t(shown.rows[size_t(row)])];
}

// Searches by address, so a null row simply finds nothing. For an associated item the group found
// contains just that row.
TProposedItemCostOptionsDTO* TProposalDTOs::GetOptionsGroupByOption(const TProposalItemCostDTO* row) const {
    for (size_t i = 0; i < m_itemRows.size(); ++i)
        if (m_itemRows[i] == row) return m_itemRowGroups[i];
    return nullptr;
}

// Returns the unfiltered list whatever the grouping; the vector is a copy, but its pointers lead
// to the live rows.
std::vector<TProposalItemCostDTO*> TProposalDTOs::AllItemRows() const { return m_itemRows; }

// ---- the area rows ----------------------------------------------------------------------------

int TProposalDTOs::GetAreaCollectionItemCountInt() const { return int(areaCollectionItems.size()); }

// Counts from 1 over all area rows, ignoring filters, and returns a copy. Outside the range a
// default row comes back instead of an error.
TGroupedByAreaItem TProposalDTOs::GetAreaCollectionItemByRowInt(int row) const {
    if (row < 1 || row > int(areaCollectionItems.size())) return TGroupedByAreaItem{};
    return areaCollectionItems[size_t(row - 1)];
}

int TProposalDTOs::GetAreaCollectionItemCount(const QStringList& filterItems,
                                              const QStringList& searchFilterItems) const {
    return int(AreaRowsShown(filterItems, searchFilterItems).rows.size());
}

// Gives access to the stored row itself, so edits persist. The rows lie by value in the vector, so
// the pointer ends with the next SetAreaCollections or CreateAreaCollectionByRow.
TGroupedByAreaItem* TProposalDTOs::GetAreaCollectionItemByRow(int row, const QStringList& filterItems,
                                                              const QStringList& searchFilterItems) {
    const ShownRows& shown = AreaRowsShown(filterItems, searchFilterItems);
    if (row < 1 || row > int(shown.rows.size())) return nullptr;
    // Two steps lead to the row: with shown indexes {0, 2, 3}, row 2 reads position 1 and returns
    // areaCollectionItems[2].
    return &areaCollectionItems[size_t(shown.rows[size_t(row - 1)])];
}
