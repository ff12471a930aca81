// The view item data of all areas merged into the unique items of the file.

#include "engine/proposal/UniqueViewItems.h"

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/PooledBlocks.h"
#include "engine/proposal/internal/FoldedText.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/StageHelpers.h"

#include <QHash>
#include <QSet>

using proposal_detail::RoundHalfEven;

namespace {

// Each type other than original counts as changed, so removed, added and associated items are
// merged by transformation just like exchanged ones.
bool IsOriginal(const TProposalViewItemData* item) { return item->itemType == TProposalViewItemType::original; }

// The occurrence of a view item in its collection's area (replaceCount left to the caller).
std::unique_ptr<TUniqueItemOccurence> NewOccurrence(const TProposalViewItemData& x, const QString& areaID) {
    // itemCount covers all copies of the area, so the division below gives the count in one copy:
    // 12 items in an area that exists 3 times give 4. Items made by an add transformation have
    // itemCount 0 and so a count of 0.
    auto o = std::make_unique<TUniqueItemOccurence>();
    o->areaID = areaID;
    // View items of the collections carry at least 1; a clone's 0 counts as 1.
    o->count = x.itemCount / (x.areaMultiplicty > 0 ? x.areaMultiplicty : 1);
    o->availableIndicator = x.availableIndicator;
    o->installationDateTime = x.installationDateTime;
    o->hasOperatingSchedule = !x.osAndCountPairs.empty();
    // Only the first schedule pair is reported, even when the group has several. The flag tells a
    // missing schedule from a real schedule of 0.
    if (o->hasOperatingSchedule) {
        o->originalOperatingSchedule = x.osAndCountPairs.front()->operatingSchedule;
        o->originalOperatingScheduleInPeak = x.osAndCountPairs.front()->operatingScheduleInPeak;
    }
    if (x.isControl) o->controlTargets = x.controlTargets;
    return o;
}

void AddScaled(TFuelConsumptionKeyValuePairArray& total, const TFuelConsumptionKeyValuePairArray& add, size_t i,
               int32_t m) {
    // The index is checked against both arrays because MergeTotals walks all its arrays by the
    // length of one of them.
    if (i < total.size() && i < add.size()) total[i].value += add[i].value * m;
}

// Adds one changed view item's records into the unique item's totals: the first view
// item merged fixes the unit values, every one adds its counts and energy.
void MergeTotals(TUniqueVIDItem& u, const TProposalViewItemData& x, const TUniqueItemOccurence& o) {
    // Records pair up by position: record k of each view item goes into total k. A later item with
    // more records than those merged before appends further totals, whose unit values then come
    // from its own records.
    TCostAndSavingsValues& totals = u.totalMeasureCostAndSavings;
    while (totals.size() < x.measureCostAndSavings.size()) {
        const TCostAndSavingsValueAfterMeasure& from = *x.measureCostAndSavings[totals.size()];
        auto total = std::make_unique<TCostAndSavingsValueAfterMeasure>();
        total->responsibleMeasureID = from.responsibleMeasureID;
        total->itemCost = from.itemCost;
        total->itemPrice = from.itemPrice;
        total->installationCost = from.installationCost;
        total->installationPrice = from.installationPrice;
        total->maintenanceItemCost = from.maintenanceItemCost;
        total->maintenanceLaborCost = from.maintenanceLaborCost;
        total->maintenanceOtherCost = from.maintenanceOtherCost;
        total->energyConsumptionRatePerItem = from.energyConsumptionRatePerItem;
        total->deemedSavings = from.deemedSavings;
        total->useDeemedSavings = from.useDeemedSavings;
        totals.push_back(std::move(total));
    }
    // Counts and energy are taken times the copies of the area, so the PerSingleArea fields of a
    // total hold the sum over all areas and copies, not the value of one area.
    const int32_t m = x.areaMultiplicty;
    for (size_t k = 0; k < x.measureCostAndSavings.size(); ++k) {
        // An empty responsibleMeasureID marks the inventory record. With 4 existing items, 5 new
        // ones and 3 copies, the inventory total grows by 12 and the measure's total by 15. The
        // product is formed in 64 bits, so it cannot overflow before AddCount gets it.
        const TCostAndSavingsValueAfterMeasure& record = *x.measureCostAndSavings[k];
        TCostAndSavingsValueAfterMeasure& total = *totals[k];
        // The inventory record counts the existing items, a measure's record the new ones.
        total.itemCount =
            AddCount(total.itemCount, int64_t(record.responsibleMeasureID.isEmpty() ? o.count : o.replaceCount) * m);
        for (size_t l = 0; l < record.energyConsumptionTotalPerSingleAreaNonPeak.size(); ++l) {
            AddScaled(total.energyConsumptionTotalPerSingleAreaNonPeak, record.energyConsumptionTotalPerSingleAreaNonPeak,
                      l, m);
            AddScaled(total.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak,
                      record.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak, l, m);
            AddScaled(total.energySavingsTotalForControlNonPeak, record.energySavingsTotalForControlNonPeak, l, m);
            AddScaled(total.energyConsumptionTotalPerSingleAreaInPeak, record.energyConsumptionTotalPerSingleAreaInPeak, l,
                      m);
            AddScaled(total.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak,
                      record.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak, l, m);
            AddScaled(total.energySavingsTotalForControlInPeak, record.energySavingsTotalForControlInPeak, l, m);
        }
    }
}

}  // namespace

// Two passes over the same collections put the changed items first and the unchanged ones after
// them, each in order of first appearance.
std::unique_ptr<TFileVIDProjection> TMeasuresEngine::GetUniqueViewItemData(bool onlyModifiedItems) const {
    auto projection = std::make_unique<TFileVIDProjection>();
    // The first unique item of each transformation (ids folded) and of each hash: the
    // merge takes the first match in list order, which these keep without a scan.
    QHash<proposal_detail::FoldedText, TUniqueVIDItem*> byTransformation;
    for (const auto& collection : areaViewItemDataCollections) {
        for (const auto& viewItem : collection->items) {
            TProposalViewItemData* x = viewItem.get();
            if (IsOriginal(x)) continue;
            // Looking up a new id inserts a null pointer, so a null u means the first view item of
            // this transformation. As u is a reference, setting it also fills the hash entry;
            // nothing may be inserted into the hash while u is in use.
            TUniqueVIDItem*& u = byTransformation[{x->transformationID}];
            if (!u) {
                projection->items.push_back(std::make_unique<TUniqueVIDItem>());
                u = projection->items.back().get();
                u->item = x;
            }
            auto o = NewOccurrence(*x, collection->areaID);
            // For exchanged, recounted and added items the multiplier holds the target's count. It
            // has to be set before MergeTotals, which reads replaceCount for the measures'
            // records.
            o->replaceCount = RoundHalfEven(x->multiplier);
            MergeTotals(*u, *x, *o);
            u->occurences.push_back(std::move(o));
        }
    }
    if (onlyModifiedItems) return projection;
    QHash<QString, TUniqueVIDItem*> byHash;
    for (const auto& collection : areaViewItemDataCollections) {
        for (const auto& viewItem : collection->items) {
            TProposalViewItemData* s = viewItem.get();
            if (!IsOriginal(s)) continue;
            // Content hashes are compared exactly, while the transformation ids above are folded.
            TUniqueVIDItem*& u = byHash[s->originalItemHash];
            if (!u) {
                projection->items.push_back(std::make_unique<TUniqueVIDItem>());
                u = projection->items.back().get();
                u->item = s;
            }
            auto o = NewOccurrence(*s, collection->areaID);
            // An unchanged item is replaced by itself, so both counts agree. Its records are not
            // merged, which leaves the unique item's totals empty.
            o->replaceCount = o->count;
            u->occurences.push_back(std::move(o));
        }
    }
    return projection;
}

// Extends the transformation's unique item, inside the given projection, by the areas where the
// same inventory group was left unchanged. This finds nothing to add in a projection made with
// onlyModifiedItems. The returned pointer belongs to the projection; it is null when no changed
// item has the id.
TUniqueVIDItem* TMeasuresEngine::GetUniqueVIDItemsForTransformationAndHash(TFileVIDProjection& items,
                                                                           const QString& transformationID) const {
    TUniqueVIDItem* u = nullptr;
    for (const auto& candidate : items.items) {
        if (candidate->item && !IsOriginal(candidate->item) &&
            rtl::SameText(candidate->item->transformationID, transformationID)) {
            u = candidate.get();
            break;
        }
    }
    if (!u) return nullptr;
    // Exchanged, recounted and removed items keep the hash of their inventory group, which is what
    // links them to its unchanged occurrences elsewhere.
    const QString hash = u->item->originalItemHash;
    QSet<QString> areas;
    for (const auto& o : u->occurences) areas.insert(rtl::AsciiLowerCase(o->areaID));
    for (const auto& w : items.items) {
        if (!w->item || !IsOriginal(w->item) || w->item->originalItemHash != hash) continue;
        for (const auto& wo : w->occurences) {
            const QString folded = rtl::AsciiLowerCase(wo->areaID);
            // Areas the item already lists are passed over, so a second call for the same
            // transformation adds nothing more.
            if (areas.contains(folded)) continue;
            auto o = std::make_unique<TUniqueItemOccurence>();
            o->areaID = wo->areaID;
            o->count = wo->count;
            o->availableIndicator = wo->availableIndicator;
            o->installationDateTime = wo->installationDateTime;
            // Nothing is replaced in this area: the occurrence only shows the existing count.
            o->replaceCount = 0;
            if (w->item->isControl) o->controlTargets = w->item->controlTargets;
            u->occurences.push_back(std::move(o));
            areas.insert(folded);
        }
    }
    return u;
}

// ---- blocks of the calculation's objects --------------------------------------------------

PROPOSAL_POOLED_BLOCKS(TUniqueItemOccurence)
PROPOSAL_POOLED_BLOCKS(TUniqueVIDItem)
