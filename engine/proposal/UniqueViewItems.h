#pragma once
// The items of a whole file as a proposal leaves them (TMeasuresEngine::
// GetUniqueViewItemData): the view items of all areas merged into unique items, one
// per transformation for changed items and one per content hash for unchanged
// ones, each listing its occurrences per area and, for changed items, the
// cost-and-savings records summed over all areas and area copies.
//
// A unique item refers to a view item of the engine's view item data (the first
// one merged into it), so a projection is freed before that data is rebuilt. A
// unique item that made its own view item (items of transformations not applied,
// the display copies of unchanged occurrences) owns it.

#include "engine/proposal/ViewItemData.h"

#include <QString>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

class ControlTarget;

// One area in which a unique item occurs.
class TUniqueItemOccurence {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    QString areaID;
    int32_t count = 0;         // the existing item's count in one copy of the area
    int32_t replaceCount = 0;  // changed items: the target's count; unchanged ones: count
    std::vector<ControlTarget*> controlTargets;  // belong to the measures document
    int32_t availableIndicator = 0;
    QString installationDateTime;
    bool hasOperatingSchedule = false;
    double originalOperatingSchedule = 0;
    double originalOperatingScheduleInPeak = 0;
};

class TUniqueVIDItem {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Makes `made` the unique item's view item and keeps it.
    void TakeItem(std::unique_ptr<TProposalViewItemData> made) {
        ownedItem = std::move(made);
        item = ownedItem.get();
    }

    TProposalViewItemData* item = nullptr;  // the first view item merged into it
    std::vector<std::unique_ptr<TUniqueItemOccurence>> occurences;  // in merge order
    TCostAndSavingsValues totalMeasureCostAndSavings;              // changed items only

private:
    std::unique_ptr<TProposalViewItemData> ownedItem;
};

class TFileVIDProjection {
public:
    std::vector<std::unique_ptr<TUniqueVIDItem>> items;
};
