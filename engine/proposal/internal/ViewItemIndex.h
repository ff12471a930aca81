#pragma once
// Where the view item data's collections and inventory items are found without
// walking every collection: the collection of an area id (exactly, and ignoring
// case; the first one of an id), its position, and within it the inventory's view
// items of a content hash in item order. Built with the collections
// (InitializeViewItemData); items appended later are added or associated items,
// which carry no hash and are never searched by one, so the index stays whole
// until the next initialisation.

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ViewItemData.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <vector>

class TMeasuresEngine::ViewItemIndex {
public:
    // Indexes a collection appended to the view item data, with its items.
    void AddCollection(TAreaViewItemDataCollection* collection) {
        const int position = int(entries.size());
        if (!byArea.contains(collection->areaID)) byArea.insert(collection->areaID, position);
        const QString folded = rtl::AsciiLowerCase(collection->areaID);
        if (!byFoldedArea.contains(folded)) byFoldedArea.insert(folded, position);
        entries.push_back({collection, {}});
        for (const auto& item : collection->items) entries.back().itemsByHash[item->originalItemHash].push_back(item.get());
    }
    TAreaViewItemDataCollection* Collection(const QString& areaID) const {
        const int position = Position(areaID);
        return position < 0 ? nullptr : entries[size_t(position)].collection;
    }
    TAreaViewItemDataCollection* CollectionIgnoringCase(const QString& areaID) const {
        const int position = byFoldedArea.value(rtl::AsciiLowerCase(areaID), -1);
        return position < 0 ? nullptr : entries[size_t(position)].collection;
    }
    // The position of the collection of exactly that id in the view item data; -1 for none.
    int Position(const QString& areaID) const { return byArea.value(areaID, -1); }
    // The inventory's view items of the hash (of any type now) in the collection at
    // `position`, in item order; null for none.
    const std::vector<TProposalViewItemData*>* ItemsOfHash(int position, const QString& hash) const {
        const auto& byHash = entries[size_t(position)].itemsByHash;
        const auto it = byHash.constFind(hash);
        return it == byHash.constEnd() ? nullptr : &it.value();
    }

private:
    struct Entry {
        TAreaViewItemDataCollection* collection;
        QHash<QString, std::vector<TProposalViewItemData*>> itemsByHash;
    };
    std::vector<Entry> entries;
    QHash<QString, int> byArea;
    QHash<QString, int> byFoldedArea;
};
