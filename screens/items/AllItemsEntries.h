#pragma once
// The entries of the item list's all-items tab in its existing-item renderings: one
// per group of existing items, per replacement or added option of a file item and per
// item associated with an option, with the counts the row shows and the areas where
// the entry occurs. TControllerListViewDisplay::BuildAllItemsEntries fills them; the
// row actions find an entry through the row's Tag.

#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TFileItemWithOptions;
class TFileTransformationItem;

class TExistingAndRecommendedDTO : public rtl::TObject {
public:
    QString name;        // the row's title
    QString mainDetail;  // the item's detail text (existing entries)
    bool isExistingItem = false;
    bool hasRecommendation = false;       // an existing entry whose file item has options
    bool isAddedItem = false;             // an option of a file item without existing instance
    bool isAssociatedItem = false;        // an item associated with an option
    bool isAssociatedToExisting = false;  // an option of kind "associated"
    int32_t optionCount = 0;       // options of the file item (1 for associated entries, 0 for item groups)
    int32_t optionIndex = 0;       // the option the entry stands for (0 for existing entries)
    int32_t associationIndex = 0;  // the associated item within its option
    int32_t itemCount = 0;         // the count on the row's "Items" button
    QString itemHash;              // the existing item's content hash (existing entries)
    const TFileItemWithOptions* optionItem = nullptr;  // not owned; null for item groups
    QStringList occurenceAreas;                        // compare ids of the areas
    std::vector<int32_t> occurenceCount;               // count per area, parallel
};

class TExistingAndRecommendedDTOs {
public:
    std::vector<std::unique_ptr<TExistingAndRecommendedDTO>> items;
};

// A recommended item of the file (the new item of a transformation, with its total
// count) as an entry of the all-items list in its recommended-only rendering.
class TRecommendedItemEntry : public rtl::TObject {
public:
    explicit TRecommendedItemEntry(const TFileTransformationItem* item) : item(item) {}
    const TFileTransformationItem* item;  // not owned
};
