#pragma once
// Items with the options the measures offer for them (TMeasuresEngine::
// CollectItemsAndReplacementOptionsForArea and the operations beside it): per area
// every existing item with its replacements ("exchange" transformations of its
// hash) and its associated items, then the items measures add; display rows of one
// area; file-wide groups of similar items with per-area counts; the new items of
// the transformations with their total counts. Snapshots: later edits of the
// measures do not change them. Each object owns its lists and their elements.

#include "engine/proposal/ViewItemData.h"

#include <QString>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

class TIBF_AreaItem;
class TMeasuresEngine;

// An item a measure associates with an exchange option.
class TAssociatedItem {
public:
    QString title;
    int32_t count = 0;
    TProposalViewItemType itemType = TProposalViewItemType::associated;
    QString itemHash;
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    QString fundingSourceName;
    QString responsibleMeasureID;
    QString transformationID;
    bool usedInProposal = false;
    QString associatedMeasureID;
    QString associatedTransformationID;
    QString classIdentifier;
};

// One option of an item: a replacement, an associated item or an added item.
class TOptionalReplacement {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    QString title;
    int32_t count = 0;
    TProposalViewItemType itemType = TProposalViewItemType::exchanged;
    QString itemHash;
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    QString fundingSourceName;
    QString responsibleMeasureID;
    QString transformationID;
    bool usedInProposal = false;
    std::vector<std::unique_ptr<TAssociatedItem>> associatedItems;
    QString classIdentifier;
};

// One existing item of an area (areaItem set) or one added item (no areaItem, one
// option: the added item itself).
class TAreaItemWithOptions {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    TIBF_AreaItem* areaItem = nullptr;  // belongs to its area
    int32_t areaMultiplicity = 1;
    QString areaID;
    QString itemHash;
    std::vector<std::unique_ptr<TOptionalReplacement>> optionalReplacements;
};

class TAreaItemsAndOptions {
public:
    QString areaID;
    std::vector<std::unique_ptr<TAreaItemWithOptions>> itemsAndOptions;
};

enum class TFlattenedAreaItemsAndOptionsType : int32_t {
    isExisting,
    isExistingWithRecommendation,
    isAssociated,
    isAdded,
    isAssociatedToExisting
};

// One display row of an area's items.
class TFlattenedAreaItemsAndOptions {
public:
    TFlattenedAreaItemsAndOptionsType kind = TFlattenedAreaItemsAndOptionsType::isExisting;
    QString name;
    QString detail;
    int32_t itemCount = 0;
    double operatingSchedule = 0;
    double operatingScheduleInPeak = 0;
    QString recommendationName;
    int32_t recommendationCount = 0;
    const TAreaItemWithOptions* itemLink = nullptr;  // the item the row shows
    int32_t optionIndex = 0;
    int32_t associationIndex = 0;
    QString originalName;
    bool hasOriginalName = false;
    QString classIdentifier;
};

class TAssociationSimilarityItem {
public:
    QString title;
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    QString fundingSourceName;
    double taxMaterial = 0;
    double taxInstallation = 0;
    QString measureID;
    QString transformationID;
    QString classIdentifier;
};

// One option of a file item.
class TOptionalFileReplacementSimilarityItem {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    QString title;
    TProposalViewItemType itemType = TProposalViewItemType::exchanged;
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    QString fundingSourceName;
    QString replacementHash;
    QString measureID;
    QString transformationID;
    std::vector<std::unique_ptr<TAssociationSimilarityItem>> associatedItems;
    QString classIdentifier;
};

class TOptionalFileReplacementSimilarityGroup {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    std::vector<std::unique_ptr<TOptionalFileReplacementSimilarityItem>> items;
};

class TAssociationSimilarityInstance {
public:
    QString areaID;
    int32_t areaMultiplicity = 1;
    int32_t count = 0;
    bool usedInProposal = false;
    QString responsibleMeasureID;
    QString transformationID;
};

// The counts of one option in one area.
class TOptionalFileReplacementSimilarityInstanceItem {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    QString areaID;
    int32_t areaMultiplicity = 1;
    int32_t count = 0;
    int32_t existingItemCount = 0;
    QString responsibleMeasureID;
    QString transformationID;
    bool usedInProposal = false;
    std::vector<std::unique_ptr<TAssociationSimilarityInstance>> associatedItems;
};

// One area of a file item: one instance item per option of that area's item.
class TOptionalFileReplacementSimilarityInstance {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    QString areaID;
    std::vector<std::unique_ptr<TOptionalFileReplacementSimilarityInstanceItem>> items;
};

// One file-wide group of similar items.
class TFileItemWithOptions {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    TFileItemWithOptions() : similarityGroup(std::make_unique<TOptionalFileReplacementSimilarityGroup>()) {}

    // Sums over the areas of the option at `index` (instances without it are skipped).
    int32_t GetInstanceCount(int32_t index) const;
    // ... of count x area multiplicity, without the unused ones when asked.
    int32_t GetTotalInstanceCount(int32_t index, bool doNotCountNotUsedItems) const;
    // Existing items (of the first option's entry), and times area multiplicity.
    int32_t GetExistingInstanceCount() const;
    int32_t GetTotalExistingInstanceCount() const;
    // The associated items of one measure's transformation (ignoring case) on the
    // option at `replacementIndex`, times area multiplicity; in all areas or one.
    int32_t GetAssociateTotalInstanceCount(int32_t replacementIndex, const QString& measureID,
                                           const QString& transformationID) const;
    int32_t GetAssociateInstanceCountForArea(const QString& areaID, int32_t replacementIndex, const QString& measureID,
                                             const QString& transformationID) const;

    QString areaItemTitle;
    QString areaItemDetail;
    QString areaItemHash;
    std::unique_ptr<TOptionalFileReplacementSimilarityGroup> similarityGroup;
    std::vector<std::unique_ptr<TOptionalFileReplacementSimilarityInstance>> similarityInstances;
};

class TFileItemsAndOptionsForProposal {
public:
    QString proposalID;
    std::vector<std::unique_ptr<TFileItemWithOptions>> itemsAndOptions;
};

// The file items of one item hash among those the engine's
// CollectItemsAndReplacementOptionsForFile(false, QString(), true) gives, in their
// order there: the file's items of that hash with their options, and the added items
// whose new item has that hash. Only the items of that hash are read.
std::unique_ptr<TFileItemsAndOptionsForProposal> CollectItemsAndReplacementOptionsForHash(const TMeasuresEngine& engine,
                                                                                         const QString& hash);

class TFileTransformationItem {
public:
    QString title;
    int32_t totalCount = 0;
    QString measureID;
    QString transformationID;
};

class TFileTransformationItems {
public:
    std::vector<std::unique_ptr<TFileTransformationItem>> items;
};
