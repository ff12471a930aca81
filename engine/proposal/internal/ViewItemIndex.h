#pragma once
// Where the view item data's collections and inventory items are found without
// walking every collection: the collection of an area id (exactly, and ignoring
// case; the first one of an id), its position, and within it the inventory's view
// items of a content hash in item order. Built with the collections
// (InitializeViewItemData); items appended later are added or associated items,
// which carry no hash and are never searched by one, so the index stays whole
// until the next initialisation.
//
// The items of a hash are kept in one list for all collections, in collection and
// item order, so the index needs a few allocations per hash rather than a table per
// collection; a collection's share of the list is found by binary search.

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ViewItemData.h"
#include "engine/proposal/internal/FoldedText.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <algorithm>
#include <vector>

class TMeasuresEngine::ViewItemIndex {
public:
    struct Entry {
        int position;  // of the item's collection
        TProposalViewItemData* item;
    };
    // The inventory items of one hash in one collection, in item order.
    struct Items {
        const Entry* first = nullptr;
        const Entry* last = nullptr;
        bool empty() const { return first == last; }
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
    };

    // Indexes a collection appended to the view item data, with its items.
    void AddCollection(TAreaViewItemDataCollection* collection) {
        const int position = int(collections.size());
        collections.push_back(collection);
        if (!byArea.contains(collection->areaID)) byArea.insert(collection->areaID, position);
        const proposal_detail::FoldedText folded{collection->areaID};
        if (!byFoldedArea.contains(folded)) byFoldedArea.insert(folded, position);
        for (const auto& item : collection->items) byHash[item->originalItemHash].push_back({position, item.get()});
    }
    TAreaViewItemDataCollection* Collection(const QString& areaID) const {
        const int position = Position(areaID);
        return position < 0 ? nullptr : collections[size_t(position)];
    }
    TAreaViewItemDataCollection* CollectionIgnoringCase(const QString& areaID) const {
        const int position = byFoldedArea.value({areaID}, -1);
        return position < 0 ? nullptr : collections[size_t(position)];
    }
    // The position of the collection of exactly that id in the view item data; -1 for none.
    int Position(const QString& areaID) const { return byArea.value(areaID, -1); }
    // The inventory's view items of the hash (of any type now) in the collection at
    // `position`, in item order; empty for none.
    Items ItemsOfHash(int position, const QString& hash) const {
        const auto it = byHash.constFind(hash);
        if (it == byHash.constEnd()) return {};
        const std::vector<Entry>& entries = it.value();
        const auto before = [](const Entry& e, int p) { return e.position < p; };
        const auto after = [](int p, const Entry& e) { return p < e.position; };
        const auto first = std::lower_bound(entries.begin(), entries.end(), position, before);
        const auto last = std::upper_bound(first, entries.end(), position, after);
        return {entries.data() + (first - entries.begin()), entries.data() + (last - entries.begin())};
    }

private:
    std::vector<TAreaViewItemDataCollection*> collections;
    QHash<QString, int> byArea;
    QHash<proposal_detail::FoldedText, int> byFoldedArea;
    QHash<QString, std::vector<Entry>> byHash;  // entries in collection and item order
};
