#pragma once
// Where the view item data's collections and inventory items are found without
// walking every collection: the first collection of an area id (exactly, and
// ignoring case) and, per content hash, the inventory's view items in collection
// and item order. Built with the collections (InitializeViewItemData); items
// appended later are added or associated items, which carry no hash and are never
// searched by one, so the index stays whole until the next initialisation.

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ViewItemData.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <utility>

class TMeasuresEngine::ViewItemIndex {
public:
    struct Entry {
        TAreaViewItemDataCollection* collection;
        TProposalViewItemData* item;
    };

    // Indexes a collection appended to the view item data, with its items.
    void AddCollection(TAreaViewItemDataCollection* collection) {
        if (!byArea.contains(collection->areaID)) byArea.insert(collection->areaID, collection);
        const QString folded = rtl::AsciiLowerCase(collection->areaID);
        if (!byFoldedArea.contains(folded)) byFoldedArea.insert(folded, collection);
        for (const auto& item : collection->items) byHash[item->originalItemHash].push_back({collection, item.get()});
    }
    TAreaViewItemDataCollection* Collection(const QString& areaID) const { return byArea.value(areaID, nullptr); }
    TAreaViewItemDataCollection* CollectionIgnoringCase(const QString& areaID) const {
        return byFoldedArea.value(rtl::AsciiLowerCase(areaID), nullptr);
    }
    // The inventory's view items of the hash (of any type now), in collection order.
    const std::vector<Entry>* ItemsOfHash(const QString& hash) const {
        const auto it = byHash.constFind(hash);
        return it == byHash.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QString, TAreaViewItemDataCollection*> byArea;
    QHash<QString, TAreaViewItemDataCollection*> byFoldedArea;
    QHash<QString, std::vector<Entry>> byHash;
};
