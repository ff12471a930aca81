// The view item data of the measures engine: the inventory of a file's area groups
// and the application of measures to it, transformation by transformation.

#include "engine/proposal/ViewItemData.h"

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/UniqueViewItems.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/PooledBlocks.h"
#include "engine/proposal/internal/NewItemCache.h"
#include "engine/proposal/internal/ViewItemIndex.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/StageHelpers.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

using proposal_detail::ObjectDetailValues;
using proposal_detail::ViewTransportItem;

namespace {

// Stands as the savings percentage of inventory controls and of controls made by an add
// transformation, where other items get 0. The savings themselves are worked out from the
// percentage of each control target, not from this value.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// values[i] += add, for an index the array holds.
void AddAt(TFuelConsumptionKeyValuePairArray& values, size_t i, double add) {
    if (i < values.size()) values[i].value += add;
}

// Reading past the end gives 0, so arrays of different lengths can be combined without a check at
// each use.
double At(const TFuelConsumptionKeyValuePairArray& values, size_t i) {
    return i < values.size() ? values[i].value : 0;
}

// The comparison is exact and case-sensitive. Any other text, an empty one included, gives
// original, so a clone made with an unknown operation counts as unchanged.
TProposalViewItemType TypeOfOperation(const QString& operation) {
    if (operation == QLatin1String("remove")) return TProposalViewItemType::removed;
    if (operation == QLatin1String("add")) return TProposalViewItemType::added;
    if (operation == QLatin1String("exchange")) return TProposalViewItemType::exchanged;
    if (operation == QLatin1String("changeCount")) return TProposalViewItemType::changeCount;
    if (operation == QLatin1String("associated")) return TProposalViewItemType::associated;
    return TProposalViewItemType::original;
}

// Each pair is copied as an object of its own, because a changeCount transformation writes a new
// count into an item's last pair and must not reach the pairs of another item.
TOperatingScheduleAndCountPairs ClonePairs(const TOperatingScheduleAndCountPairs& pairs) {
    TOperatingScheduleAndCountPairs copies;
    copies.reserve(pairs.size());
    for (const auto& pair : pairs) copies.push_back(TOperatingScheduleAndCountPair::CreateClone(*pair));
    return copies;
}

// The energy totals of one schedule pair: per energy index of the rate array, the
// non-peak share (schedule minus in-peak schedule) and the in-peak share, times the
// pair's count; with deemed savings, the deemed value times the count, non-peak only.
void AddPairTotals(TCostAndSavingsValueAfterMeasure& record, const TOperatingScheduleAndCountPair& pair,
                   bool withDeemedSavings) {
    const TFuelConsumptionKeyValuePairArray& rate = record.energyConsumptionRatePerItem;
    // With a rate of 0.1, a schedule of 3000 of which 500 in peak, and a count of 4, the non-peak
    // total grows by 0.1 * 2500 * 4 = 1000 and the in-peak total by 0.1 * 500 * 4 = 200. The rate
    // array sets the number of steps in both branches, so an empty one adds nothing.
    for (size_t i = 0; i < rate.size(); ++i) {
        // Both conditions are needed: the inventory passes false, so its energy comes from rate
        // and schedule even for an item that uses deemed savings.
        if (withDeemedSavings && record.useDeemedSavings) {
            AddAt(record.energyConsumptionTotalPerSingleAreaNonPeak, i, At(record.deemedSavings, i) * pair.count);
        } else {
            const double r = rate[i].value;
            AddAt(record.energyConsumptionTotalPerSingleAreaNonPeak, i,
                  r * (pair.operatingSchedule - pair.operatingScheduleInPeak) * pair.count);
            AddAt(record.energyConsumptionTotalPerSingleAreaInPeak, i, r * pair.operatingScheduleInPeak * pair.count);
        }
    }
}

// The after-control values start as the totals.
void StartAfterControl(TCostAndSavingsValueAfterMeasure& record) {
    // These are copies, so controls can later reduce the after-control values while the plain
    // totals keep the energy before controls.
    record.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak =
        record.energyConsumptionTotalPerSingleAreaNonPeak;
    record.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak = record.energyConsumptionTotalPerSingleAreaInPeak;
}

}  // namespace

// ---- the classes ------------------------------------------------------------------------

TFuelConsumptionKeyValuePairArray ZeroFuelConsumptionArray() {
    const TFuelConsumptionKeyValuePairs pairs = CreateFuelConsumptionKeyValuePairs();
    return TFuelConsumptionKeyValuePairArray(pairs.begin(), pairs.end());
}

namespace {

// The six zero entries every record starts with, made once: a calculation makes a
// record per item and measure.
const TFuelConsumptionKeyValuePairArray& ZeroEntries() {
    // A function-local static is built on first use, and the language makes that safe across
    // threads. The constructor below copies from it, so changing a record never changes the shared
    // zeros.
    static const TFuelConsumptionKeyValuePairArray zero = ZeroFuelConsumptionArray();
    return zero;
}

}  // namespace

// Each array starts with its entries in place because AddAt ignores an index the array does not
// hold: totals that started empty would stay empty. Code that fills a record replaces the rate
// array with the item's own, whose length then drives the loops over it.
TCostAndSavingsValueAfterMeasure::TCostAndSavingsValueAfterMeasure()
    : energyConsumptionRatePerItem(ZeroEntries()),
      energyConsumptionTotalPerSingleAreaNonPeak(ZeroEntries()),
      energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak(ZeroEntries()),
      energySavingsTotalForControlNonPeak(ZeroEntries()),
      energyConsumptionTotalPerSingleAreaInPeak(ZeroEntries()),
      energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak(ZeroEntries()),
      energySavingsTotalForControlInPeak(ZeroEntries()),
      deemedSavings(ZeroEntries()) {}

// The title is stored twice so that originalTitle survives when an exchange overwrites title. The
// modified energy and the proposal's savings percentage likewise start equal to the original
// values, and a transformation changes only the modified side. The schedule pairs are moved in and
// belong to the item.
TProposalViewItemData::TProposalViewItemData(int32_t _itemCount, TProposalViewItemType _itemType,
                                             const QString& _title, const QString& _detail1, const QString& _detail2,
                                             const QString& _originalItemHash, const QString& _transformationID,
                                             const QString& _Tag,
                                             const TFuelConsumptionKeyValuePairArray& _originalEnergyConsumption,
                                             TOperatingScheduleAndCountPairs _osAndCountPairs, bool _hasPhotos,
                                             double _multiplier, bool _isControl, double _controlSavingsPercentage)
    : itemCount(_itemCount),
      itemType(_itemType),
      title(_title),
      detail1(_detail1),
      detail2(_detail2),
      originalItemHash(_originalItemHash),
      originalTitle(_title),
      transformationID(_transformationID),
      Tag(_Tag),
      originalEnergyConsumption(_originalEnergyConsumption),
      modifiedEnergyConsumption(_originalEnergyConsumption),
      multiplier(_multiplier),
      hasPhotos(_hasPhotos),
      osAndCountPairs(std::move(_osAndCountPairs)),
      isControl(_isControl),
      controlSavingsPercentageOriginal(_controlSavingsPercentage),
      controlSavingsPercentageProposal(_controlSavingsPercentage) {}

// Copies what describes the item, with its own schedule pairs, and takes the type from the
// operation text. Cost-and-savings records, modified costs, control targets, class identifier and
// area multiplicity are not carried over and keep their defaults. The clone's originalTitle is the
// current title of the source, which may already be that of an exchanged item.
std::unique_ptr<TProposalViewItemData> TProposalViewItemData::CreateClone(const TProposalViewItemData& original,
                                                                          const QString& newTransformationID,
                                                                          const QString& operation,
                                                                          const QString& newMeasureID) {
    (void)newMeasureID;  // not kept: the caller sets the measure it needs
    auto clone = std::make_unique<TProposalViewItemData>(
        original.itemCount, TypeOfOperation(operation), original.title, original.detail1, original.detail2,
        original.originalItemHash, newTransformationID, original.Tag, original.originalEnergyConsumption,
        ClonePairs(original.osAndCountPairs), original.hasPhotos, original.multiplier, original.isControl,
        original.controlSavingsPercentageOriginal);
    clone->associatedMeasureID = original.associatedMeasureID;
    clone->associatedTransformationID = original.associatedTransformationID;
    return clone;
}

namespace {

// Compares the energy per piece in the last record with that in the first, as last minus first, so
// lower consumption gives a negative value. A first record of 1200 for 4 pieces and a last one of
// 500 for 5 give 100 - 300 = -200.
TFuelConsumptionKeyValuePairArray EnergySavings(const TProposalViewItemData& item, bool inPeak) {
    TFuelConsumptionKeyValuePairArray result;
    // Unchanged items and items without records give an empty array, not zeros.
    if (item.itemType == TProposalViewItemType::original || item.measureCostAndSavings.empty()) return result;
    const TCostAndSavingsValueAfterMeasure& first = *item.measureCostAndSavings.front();
    const TCostAndSavingsValueAfterMeasure& last = *item.measureCostAndSavings.back();
    const auto& lastTotals =
        inPeak ? last.energyConsumptionTotalPerSingleAreaInPeak : last.energyConsumptionTotalPerSingleAreaNonPeak;
    const auto& firstTotals =
        inPeak ? first.energyConsumptionTotalPerSingleAreaInPeak : first.energyConsumptionTotalPerSingleAreaNonPeak;
    result.resize(lastTotals.size());
    for (size_t i = 0; i < lastTotals.size(); ++i) {
        // A deemed value already is a saving, so nothing is subtracted from it. AddPairTotals
        // books it as non-peak only, which is why the in-peak part is 0 here.
        if (last.useDeemedSavings)
            result[i].value = inPeak ? 0 : lastTotals[i].value / last.itemCount;
        else
            result[i].value = lastTotals[i].value / last.itemCount - At(firstTotals, i) / first.itemCount;
    }
    return result;
}

}  // namespace

TFuelConsumptionKeyValuePairArray TProposalViewItemData::GetEnergySavingsKWh() const {
    return EnergySavings(*this, false);
}

TFuelConsumptionKeyValuePairArray TProposalViewItemData::GetEnergySavingsKWhInPeak() const {
    return EnergySavings(*this, true);
}

// The returned pointer refers to the item itself, not to its slot in the list, so it stays valid
// when the list grows. The view item index is not told about the new item; code that has to see
// added items must walk the list.
TProposalViewItemData* TAreaViewItemDataCollection::AddItem(std::unique_ptr<TProposalViewItemData> item) {
    items.push_back(std::move(item));
    return items.back().get();
}

// ---- the application of one measure ------------------------------------------------------

// What one CalculateViewItemDataForMeasure works with: the engine's view item data,
// the measure id text it was given (the records carry that text), the measure, and
// the detail values of the transformation's new item.
class ViewItemApplication {
public:
    // Engine and measure are held by reference, so the object must not outlive the call that
    // creates it. The id text is copied.
    ViewItemApplication(TMeasuresEngine& engine, const QString& measureIDText, const Measure& measure)
        : engine(engine), measureIDText(measureIDText), measure(measure) {}

    // The operation texts match those of TypeOfOperation. An unknown operation changes nothing.
    // Associated items are made the same way as added ones and differ only in their type and in
    // the link to the transformation they belong to.
    void ApplyTransformation(const TransformationV1& t) {
        const QString& operation = t.operation;
        if (operation == QLatin1String("remove"))
            ApplyRemoveTransformation(t);
        else if (operation == QLatin1String("add"))
            ApplyAddTransformation(t, TProposalViewItemType::added);
        else if (operation == QLatin1String("exchange"))
            ApplyExchangeTransformation(t);
        else if (operation == QLatin1String("changeCount"))
            ApplyChangeCountTransformation(t);
        else if (operation == QLatin1String("associated"))
            ApplyAddTransformation(t, TProposalViewItemType::associated);
    }

private:
    // The areas of the transformation's live targets used in the proposal (the
    // first such target of each area id, compared exactly; its count is not tested,
    // a count of 0 applies too), in collection order, each with its inventory items
    // of the hash still unchanged. Items already changed by an earlier
    // transformation are not found again; areas without such items are left out.
    struct TargetedProjection {
        // The area's position among the collections, used to remove duplicate areas and to sort.
        int position;
        TAreaVIDProjection projection;
        AreaTarget* target;
    };
    // The way in for remove, exchange and changeCount, which work on inventory items. Add and
    // associated do not use it, as they make items of their own.
    std::vector<TargetedProjection> BuildAreaVIDProjections(const TransformationActionV1& action,
                                                            const QString& hash) const {
        std::vector<TargetedProjection> found;
        const TMeasuresEngine::ViewItemIndex* index = engine.viewItemIndex.get();
        if (!index) return found;
        std::vector<int> seen;  // a transformation has a few targets
        for (AreaTarget* target : action.targets) {
            if (!target || target->isDeleted || !target->usedInProposal) continue;
            const int position = index->Position(target->areaCompareID);
            // A negative position means the area has no collection. The position is marked as seen
            // before its items are looked at, so a second target of the same area is ignored even
            // if the first one found nothing to change.
            if (position < 0 || std::find(seen.begin(), seen.end(), position) != seen.end()) continue;
            seen.push_back(position);
            const TMeasuresEngine::ViewItemIndex::Items items = index->ItemsOfHash(position, hash);
            if (items.empty()) continue;
            TargetedProjection entry{position, {}, target};
            // The index still lists items that an earlier transformation changed, so the type has
            // to be tested here. This is what lets the first transformation that reaches an item
            // win.
            for (const TMeasuresEngine::ViewItemIndex::Entry& e : items)
                if (e.item->itemType == TProposalViewItemType::original) entry.projection.items.push_back(e.item);
            if (entry.projection.items.empty()) continue;
            entry.projection.areaID = target->areaCompareID;
            found.push_back(std::move(entry));
        }
        // Targets come in the order of the action, while the items are changed in collection
        // order. No position occurs twice, so it does not matter that std::sort is not stable.
        std::sort(found.begin(), found.end(),
                  [](const TargetedProjection& a, const TargetedProjection& b) { return a.position < b.position; });
        return found;
    }

    // Null when no index exists or it has no collection for the area; callers then pass over the
    // target.
    TAreaViewItemDataCollection* FindAreaCollection(const QString& areaID) const {
        return engine.viewItemIndex ? engine.viewItemIndex->Collection(areaID) : nullptr;
    }

    // The new item of the transformation; null when its text holds none.
    const TNewItemFacts* ReadNewItem(const TransformationV1& t) {
        // The cache belongs to the engine and is made on first use. Because it outlives this
        // object, later measures can use what earlier ones read. The caller must have checked
        // actionV1, which is dereferenced below.
        if (!engine.newItemCache) engine.newItemCache = std::make_unique<TMeasuresEngine::NewItemCache>();
        const TNewItemFacts& facts =
            engine.newItemCache->Of(t.actionV1->jsonObject, "CalculateViewItemDataForMeasure");
        return facts.read ? &facts : nullptr;
    }

    // The action's unit values change names here: installation becomes labor and item becomes
    // material. ApplyControlTargets later copies them from the view item into the record, so this
    // has to run before it.
    static void TakeActionCosts(TProposalViewItemData& v, const TransformationActionV1& a) {
        v.modifiedLaborCost = a.unitInstallationCost;
        v.modifiedLaborPrice = a.unitInstallationPrice;
        v.modifiedMaterialCost = a.unitItemCost;
        v.modifiedMaterialPrice = a.unitItemPrice;
        v.modifiedMaintenanceItemCost = a.unitMaintenanceItemCost;
        v.modifiedMaintenanceLaborCost = a.unitMaintenanceLaborCost;
        v.modifiedMaintenanceOtherCost = a.unitMaintenanceOtherCost;
        v.modifiedMaterialTax = a.unitMaterialTax;
        v.modifiedInstallationTax = a.unitInstallationTax;
        v.estimatedLifetimeYears = a.estimatedUnitLifetimeYears;
    }

    void ApplyRemoveTransformation(const TransformationV1& t) {
        if (!t.filter || !t.actionV1) return;
        for (TargetedProjection& targeted : BuildAreaVIDProjections(*t.actionV1, t.filter->filterHash)) {
            // The whole group of the area goes, whatever the target's count; no record.
            for (TProposalViewItemData* v : targeted.projection.items) {
                // Changing the type also hides the item from later transformations, as
                // BuildAreaVIDProjections takes only original ones.
                v->itemType = TProposalViewItemType::removed;
                v->transformationID = t.id;
                v->modifiedEnergyConsumption.clear();
                v->controlSavingsPercentageProposal = 0;
                v->optionalDeinstallationCost = t.optionalDeinstallationCost;
                // View items carry the id of the measure object, while their records carry the id
                // text passed by the caller.
                v->responsibleMeasureID = measure.id;
            }
        }
    }

    // Applies the schedule of the last pair to the whole new count. Pairs of 2 items at 3000 and 3
    // items at 2000 with a count of 5 give one pair of 5 at 2000. Without pairs the schedule is 0,
    // which leads to zero energy unless deemed savings apply.
    static TOperatingScheduleAndCountPair LastPair(const TProposalViewItemData& v, int32_t count) {
        if (v.osAndCountPairs.empty()) return TOperatingScheduleAndCountPair(0, 0, count);
        const TOperatingScheduleAndCountPair& last = *v.osAndCountPairs.back();
        return TOperatingScheduleAndCountPair(last.operatingSchedule, last.operatingScheduleInPeak, count);
    }

    void ApplyExchangeTransformation(const TransformationV1& t) {
        if (!t.filter || !t.actionV1 || t.actionV1->jsonObject.isEmpty()) return;
        // Looked up before the new item is read, so a transformation that reaches no area costs no
        // reading of its text.
        std::vector<TargetedProjection> projections = BuildAreaVIDProjections(*t.actionV1, t.filter->filterHash);
        if (projections.empty()) return;
        const TNewItemFacts* n = ReadNewItem(t);
        // If the new item cannot be read, the inventory items stay original and a later
        // transformation can still change them.
        if (!n) return;
        const bool newIsControl = TAreaItemClassMappingHelper::IsControl(n->classIdentifier);
        for (TargetedProjection& targeted : projections) {
            AreaTarget* target = targeted.target;
            const int32_t count = target->count;
            for (TProposalViewItemData* v : targeted.projection.items) {
                // Set from the new item's class before the records are made, because both the
                // control targets and the savings calculation below depend on it.
                v->isControl = newIsControl;
                v->itemType = TProposalViewItemType::exchanged;
                v->transformationID = t.id;
                v->title = n->name;
                v->detail1 = n->detail1;
                v->detail2 = n->detail2;
                TakeActionCosts(*v, *t.actionV1);
                // The target's count goes into multiplier, from where GetUniqueViewItemData takes
                // the replacement count. itemCount is left alone and still gives the number of
                // existing items.
                v->multiplier = count;
                v->measureID = n->measureID;
                v->ClassIdentifier = n->classIdentifier;
                v->responsibleMeasureID = measure.id;
                v->availableIndicator = target->availableIndicator;
                v->installationDateTime = target->installationDateTime;
                // Only the new record uses this pair. The item's own pairs are not replaced, so
                // its occurrences still report the schedule of the existing items.
                const TOperatingScheduleAndCountPair pair =
                    target->isOperatingScheduleChanged
                        ? TOperatingScheduleAndCountPair(target->newOperatingSchedule,
                                                         target->newOperatingScheduleInPeak, count)
                        : LastPair(*v, count);
                // The control targets have to be on the item before ApplyControlTargets runs, as
                // it walks them to find the controlled items.
                if (v->isControl) AddTargetControlTargets(*target, *v);
                ApplyControlTargets(count, *v, pair);
            }
        }
    }

    void ApplyChangeCountTransformation(const TransformationV1& t) {
        if (!t.filter || !t.actionV1) return;
        for (TargetedProjection& targeted : BuildAreaVIDProjections(*t.actionV1, t.filter->filterHash)) {
            AreaTarget* target = targeted.target;
            const int32_t count = target->count;
            for (TProposalViewItemData* v : targeted.projection.items) {
                // The target's count is compared with the group's count in all copies
                // of the area, as stored proposals were calculated.
                if (count == v->itemCount) {
                    // An item whose count does not change stays original: it gets no record,
                    // counts as unchanged in the projection and can still be taken by a later
                    // transformation.
                    v->multiplier = count;
                    continue;
                }
                v->itemType = TProposalViewItemType::changeCount;
                v->transformationID = t.id;
                // The pieces themselves stay the same and only their number changes, so the new
                // record uses the energy rates of the existing item.
                v->modifiedEnergyConsumption = v->originalEnergyConsumption;
                TakeActionCosts(*v, *t.actionV1);
                v->multiplier = count;
                v->responsibleMeasureID = measure.id;
                if (!v->osAndCountPairs.empty()) v->osAndCountPairs.back()->count = count;
                ApplyControlTargets(count, *v, LastPair(*v, count));
                if (v->isControl) AddTargetControlTargets(*target, *v);
            }
        }
    }

    void ApplyAddTransformation(const TransformationV1& t, TProposalViewItemType type) {
        // Unlike the other operations, this one needs no filter, since it makes new items instead
        // of looking for existing ones.
        if (!t.actionV1 || t.actionV1->jsonObject.isEmpty() || t.actionV1->targets.IsEmpty()) return;
        const TNewItemFacts* n = ReadNewItem(t);
        if (!n) return;
        const bool newIsControl = TAreaItemClassMappingHelper::IsControl(n->classIdentifier);
        const TIBF_File* file = engine.fileRef;
        // A new item has no inventory schedule to take over, so the file's defaults are used, or 0
        // without a file or a stored value.
        const double schedule = file ? file->Default_Operating_Schedule().ValueOrDefault(0) : 0;
        const double scheduleInPeak = file ? file->Default_Operating_ScheduleInPeak().ValueOrDefault(0) : 0;
        for (AreaTarget* target : t.actionV1->targets) {
            // Areas are not checked for duplicates here: two live targets of the same area make
            // two view items.
            if (!target || target->isDeleted || !target->usedInProposal) continue;
            TAreaViewItemDataCollection* collection = FindAreaCollection(target->areaCompareID);
            if (!collection) continue;
            TOperatingScheduleAndCountPairs pairs;
            pairs.push_back(std::make_unique<TOperatingScheduleAndCountPair>(schedule, scheduleInPeak, target->count));
            // The reference stays valid after the list is moved into the view item, because the
            // move hands over the pointers and leaves the pair object where it is.
            const TOperatingScheduleAndCountPair& pair = *pairs.back();
            // The item count is 0 because nothing existed before; the target's count goes into the
            // multiplier. There is no content hash either, as the item stems from no inventory
            // group.
            auto v = std::make_unique<TProposalViewItemData>(0, type, n->name, n->detail1, n->detail2, QString(), t.id,
                                                             QString(), TFuelConsumptionKeyValuePairArray(),
                                                             std::move(pairs), false, target->count, newIsControl, 0);
            v->isNetworkControl = t.actionV1->isNetworkControl;
            v->networkControlLocation = t.actionV1->networkControlLocation;
            TakeActionCosts(*v, *t.actionV1);
            v->controlSavingsPercentageProposal = newIsControl ? kInfinity : 0;
            v->ClassIdentifier = n->classIdentifier;
            v->measureID = n->measureID;
            v->responsibleMeasureID = measure.id;
            // Needed by the projection, which multiplies the item's counts and energy by the
            // copies of the area.
            v->areaMultiplicty = collection->areaMultiplicity;
            v->availableIndicator = target->availableIndicator;
            v->installationDateTime = target->installationDateTime;
            // Links the item to the transformation named by the filter. The measure is taken to be
            // the current one.
            if (type == TProposalViewItemType::associated && t.filter) {
                v->associatedTransformationID = t.filter->transformationID;
                v->associatedMeasureID = measure.id;
            }
            if (v->isControl) AddTargetControlTargets(*target, *v);
            ApplyControlTargets(target->count, *v, pair);
            // Comes last because v is empty after the move. Until then the item is not in the
            // area's list, so its own control targets cannot find it there.
            collection->AddItem(std::move(v));
        }
    }

    // The target's control targets go to the view item, each re-pointed at the
    // target's area (written into the measures document).
    static void AddTargetControlTargets(AreaTarget& target, TProposalViewItemData& v) {
        for (ControlTarget* control : target.controlTargets) {
            if (!control) continue;
            v.controlTargets.push_back(control);
            // ApplyControlTargets looks up the controlled item in this area, so the id must be
            // written before it runs.
            control->areaCompareID = target.areaCompareID;
        }
    }

    // The view item a control target controls: in the target's area (exactly), the
    // first with the filter's hash, or made by the filter's transformation.
    TProposalViewItemData* FindViewItemsForFilter(const Filter* filter, const QString& areaID) const {
        if (!filter) return nullptr;
        const TProposalViewItemDataList* items = engine.GetAreaViewItemData(areaID);
        if (!items) return nullptr;
        const bool byHash = filter->filterMode == QLatin1String("hash");
        const bool byTransformation = filter->filterMode == QLatin1String("transformation");
        if (!byHash && !byTransformation) return nullptr;
        for (const auto& item : *items) {
            // The type is not tested: an exchanged item keeps its hash, so a control can also act
            // on an item that was exchanged before it.
            if (byHash && item->originalItemHash == filter->filterHash) return item.get();
            if (byTransformation && item->transformationID == filter->transformationID) return item.get();
        }
        return nullptr;
    }

    // The controlled item's record for this measure, made (with the control's count
    // and the item's energy over its schedule pairs) when it has none yet.
    TCostAndSavingsValueAfterMeasure& CreateCostAndSavingsAfterMeasure(TProposalViewItemData& x, int32_t count) {
        // When the item was already exchanged in this measure, or another control has acted on it,
        // that record is taken again and reduced further. Making a second one would start from the
        // full energy once more.
        for (const auto& record : x.measureCostAndSavings)
            if (record->responsibleMeasureID == measureIDText) return *record;
        auto record = std::make_unique<TCostAndSavingsValueAfterMeasure>();
        record->responsibleMeasureID = measureIDText;
        record->itemCount = count;
        record->energyConsumptionRatePerItem = x.originalEnergyConsumption;
        record->useDeemedSavings = x.useDeemedSavings;
        record->deemedSavings = x.modifiedDeemedSavings;
        // Sums over all schedule pairs of the item, whereas a changed item's own record in
        // ApplyControlTargets is calculated with a single pair.
        for (const auto& pair : x.osAndCountPairs) AddPairTotals(*record, *pair, true);
        StartAfterControl(*record);
        x.measureCostAndSavings.push_back(std::move(record));
        return *x.measureCostAndSavings.back();
    }

    // The record of this measure for the view item; a control takes its savings out
    // of the energy of the items it controls.
    void ApplyControlTargets(int32_t count, TProposalViewItemData& v, const TOperatingScheduleAndCountPair& pair) {
        auto record = std::make_unique<TCostAndSavingsValueAfterMeasure>();
        TCostAndSavingsValueAfterMeasure& r = *record;
        r.responsibleMeasureID = measureIDText;
        r.itemCount = count;
        r.itemCost = v.modifiedMaterialCost;
        r.itemPrice = v.modifiedMaterialPrice;
        r.installationCost = v.modifiedLaborCost;
        r.installationPrice = v.modifiedLaborPrice;
        r.maintenanceItemCost = v.modifiedMaintenanceItemCost;
        r.maintenanceLaborCost = v.modifiedMaintenanceLaborCost;
        r.maintenanceOtherCost = v.modifiedMaintenanceOtherCost;
        r.itemTaxMaterial = v.modifiedMaterialTax;
        r.itemTaxInstallation = v.modifiedInstallationTax;
        r.useDeemedSavings = v.useDeemedSavings;
        r.deemedSavings = v.modifiedDeemedSavings;
        r.energyConsumptionRatePerItem = v.modifiedEnergyConsumption;
        AddPairTotals(r, pair, true);
        // Like StartAfterControl, but entry by entry of the rate array, and with deemed savings
        // the in-peak part keeps its zeros.
        for (size_t i = 0; i < r.energyConsumptionRatePerItem.size(); ++i) {
            if (i < r.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak.size())
                r.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak[i].value =
                    At(r.energyConsumptionTotalPerSingleAreaNonPeak, i);
            if (!r.useDeemedSavings && i < r.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak.size())
                r.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak[i].value =
                    At(r.energyConsumptionTotalPerSingleAreaInPeak, i);
        }
        if (v.isControl) {
            for (const ControlTarget* control : v.controlTargets) {
                TProposalViewItemData* x = control ? FindViewItemsForFilter(control->filter.get(), control->areaCompareID)
                                                   : nullptr;
                if (!x) continue;
                // The controlled item's record takes the control's count only if it has to be made
                // here; a record that already exists keeps its own count.
                TCostAndSavingsValueAfterMeasure& controlled = CreateCostAndSavingsAfterMeasure(*x, count);
                // The percentage becomes a fraction, so 20 gives 0.2.
                const double f = control->controlSavingsPercentage / 100;
                // The saving is read before the controlled value is reduced. With 1000 left and a
                // control of 20 percent, the control gains 200 and the item keeps 800; a second
                // control of 10 percent then gains 80 and leaves 720. Controls thus act one after
                // another on what is left, and their percentages are not added up.
                for (size_t i = 0; i < r.energySavingsTotalForControlNonPeak.size(); ++i) {
                    r.energySavingsTotalForControlNonPeak[i].value +=
                        At(controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak, i) * f;
                    if (i < controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak.size())
                        controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak[i].value *= 1 - f;
                }
                // The in-peak energy is treated the same way, with the same fraction.
                for (size_t i = 0; i < r.energySavingsTotalForControlInPeak.size(); ++i) {
                    r.energySavingsTotalForControlInPeak[i].value +=
                        At(controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak, i) * f;
                    if (i < controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak.size())
                        controlled.energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak[i].value *= 1 - f;
                }
            }
        }
        // The record goes to the end of the list, where EnergySavings takes the last one as the
        // state after the measures.
        v.measureCostAndSavings.push_back(std::move(record));
    }

    TMeasuresEngine& engine;
    const QString measureIDText;
    const Measure& measure;
};

// ---- the engine's operations ---------------------------------------------------------------

void TMeasuresEngine::InitializeViewItemData() {
    // Starts a calculation afresh from the inventory. Clearing the collections frees all view
    // items, so pointers to them, in a projection or in the old index, are no longer valid; the
    // index is therefore made new right after. The cache of new items is not cleared here.
    analyzedMeasures.clear();
    areaViewItemDataCollections.clear();
    viewItemIndex = std::make_unique<ViewItemIndex>();
    // The index exists even without areas, so lookups find nothing and measures applied afterwards
    // change nothing.
    if (!uniqueAreas) return;
    // Read once per file for all its areas: the current stage (its configuration does
    // not change during a calculation) and the detail properties of each class.
    const TIBF_File* stageFile = nullptr;
    int32_t stageID = 0;
    bool stageRead = false;
    std::optional<TAreaItemStageTest> inStage;  // one per file: each history text read once
    proposal_detail::DetailValuesOfObjects detailValues;
    QString controlClass;
    bool controlClassKnown = false;
    bool controlClassIsControl = false;
    for (const auto& group : uniqueAreas->Items) {
        if (group->areas.empty()) continue;
        // The first area stands for the whole group: its id, its number of copies and its items
        // are the ones used.
        const TIBF_Area* area = group->areas.front();
        if (!area->CompareID().HasValue()) {
            // Stored data can hold such an area; it cannot be targeted, so it is left out.
            LogFormat(ltExcept,
                      QStringLiteral("TMeasuresEngine.InitializeViewItemData: area \"%s\" has no CompareID and is left "
                                     "out of the calculation"),
                      {area->Name()});
            continue;
        }
        // A missing, zero or negative count becomes 1, because the value is used later as a
        // divisor and as a factor.
        int32_t multiplicity = area->AreaCount().ValueOrDefault(0);
        if (multiplicity <= 0) multiplicity = 1;
        auto collection = std::make_unique<TAreaViewItemDataCollection>(CompareIDText(area), multiplicity);
        // The stage is read again only when the file changes. stageRead is needed because
        // stageFile starts as null, and a first area without a file would otherwise look as if its
        // stage had been read.
        if (!stageRead || area->_File() != stageFile) {
            stageFile = area->_File();
            stageID = GetFileStageID(stageFile);
            stageRead = true;
            inStage.emplace(stageFile ? stageFile->FileType() : TEnumFileType{}, stageID);
        }
        const TUniqueAreaItems itemGroups(area, *inStage);
        for (const auto& itemGroup : itemGroups.Items) {
            if (itemGroup->areaItems.empty()) continue;
            const TIBF_AreaItem* first = itemGroup->areaItems.front();
            const QStringList details = detailValues.Of(first);
            // Items of one class follow each other: its mapping is looked up once for them.
            const QString classIdentifier = first->ClassIdentifier();
            // The flag covers the very first item: without it, a class identifier that is empty
            // would match the initial text and skip the lookup.
            if (!controlClassKnown || classIdentifier != controlClass) {
                controlClass = classIdentifier;
                controlClassIsControl = TAreaItemClassMappingHelper::IsControl(classIdentifier);
                controlClassKnown = true;
            }
            const bool isControl = controlClassIsControl;
            auto v = std::make_unique<TProposalViewItemData>(
                itemGroup->GetCount(), TProposalViewItemType::original, first->Name(), details.value(0),
                details.value(1), itemGroup->hash, QString(), QString(), TFuelConsumptionKeyValuePairArray(),
                TUniqueAreaItems::GetOperatingScheduleCountPairs(itemGroup.get()), false, 1.0, isControl,
                isControl ? kInfinity : 0);
            v->ClassIdentifier = classIdentifier;
            v->originalMeasureID = first->MeasureID().ValueOrDefault();
            v->areaMultiplicty = itemGroup->areaMultiplicity;

            // The inventory record: the existing items and their energy.
            auto record = std::make_unique<TCostAndSavingsValueAfterMeasure>();
            // responsibleMeasureID is left unset, which is how MergeTotals tells this record from
            // those of the measures. It is the first record of the item and so the starting point
            // for EnergySavings.
            record->itemCount = v->itemCount;
            record->energyConsumptionRatePerItem = v->originalEnergyConsumption;
            record->deemedSavings = v->modifiedDeemedSavings;
            record->useDeemedSavings = v->useDeemedSavings;
            for (const auto& pair : v->osAndCountPairs) AddPairTotals(*record, *pair, false);
            StartAfterControl(*record);
            v->measureCostAndSavings.push_back(std::move(record));
            collection->AddItem(std::move(v));
        }
        // Registered only after all items are in the collection. The index gets a plain pointer,
        // which stays valid because the next line moves the ownership and not the collection
        // itself.
        viewItemIndex->AddCollection(collection.get());
        areaViewItemDataCollections.push_back(std::move(collection));
    }
}

// Adds to the current state without resetting it, so several measures build on each other. Their
// order counts: an inventory item changed by one measure is not found by the next. An unknown id
// changes nothing.
void TMeasuresEngine::CalculateViewItemDataForMeasure(const QString& measureID) {
    Measure* measure = GetMeasure(measureID);
    if (!measure) return;
    // Without a preceding InitializeViewItemData the index is empty, so the lookups below run but
    // reach no area.
    if (!viewItemIndex) viewItemIndex = std::make_unique<ViewItemIndex>();
    ViewItemApplication application(*this, measureID, *measure);
    for (const TransformationV1* t : measure->transformations)
        if (t) application.ApplyTransformation(*t);
    // The measure is listed even if none of its transformations found anything to change.
    analyzedMeasures.push_back(measure);
}

// Does not reset the view item data, unlike the calculation for a proposal. The caller decides
// whether to call InitializeViewItemData first.
void TMeasuresEngine::CalculateViewItemDataForMeasureRecursively(const QString& measureID) {
    for (const Measure* measure : GetMeasureDependencyList(measureID)) CalculateViewItemDataForMeasure(measure->id);
}

void TMeasuresEngine::CalculateViewItemDataForProposal(const QString& proposalID) {
    InitializeViewItemData();
    for (const Measure* measure : GetMeasuresForProposal(proposalID)) CalculateViewItemDataForMeasure(measure->id);
}

// Compares the id exactly, as the calculation does for its targets. The list belongs to the engine
// and goes away with the next InitializeViewItemData; null means the area has no collection.
const TProposalViewItemDataList* TMeasuresEngine::GetAreaViewItemData(const QString& areaID) const {
    const TAreaViewItemDataCollection* collection = viewItemIndex ? viewItemIndex->Collection(areaID) : nullptr;
    return collection ? &collection->items : nullptr;
}

// The same lookup, but the case of the id does not matter.
const TProposalViewItemDataList* TMeasuresEngine::FindAreaViewItems(const QString& areaID) const {
    const TAreaViewItemDataCollection* collection =
        viewItemIndex ? viewItemIndex->CollectionIgnoringCase(areaID) : nullptr;
    return collection ? &collection->items : nullptr;
}

// There is no early exit, so if several areas share the id, the last one is returned. Case does
// not matter.
TIBF_Area* TMeasuresEngine::GetAreaForID(const QString& areaID) const {
    if (!fileRef) return nullptr;
    TIBF_Area* found = nullptr;
    for (TIBF_Area* area : *fileRef->Areas())
        if (area && rtl::SameText(CompareIDText(area), areaID)) found = area;
    return found;
}

// ---- items of transformations not applied ----------------------------------------------------

void TMeasuresEngine::CalculateUnresolvedMeasureItems(TFileVIDProjection& items, const QString& measureID) const {
    const Measure* measure = GetMeasure(measureID);
    if (!measure) return;
    QSet<QString> present;
    for (const auto& unique : items.items)
        if (unique->item) present.insert(unique->item->transformationID);

    // The first view item of all collections carrying the hash of a "hash" filter.
    const auto findExisting = [this](const TransformationV1& t) -> const TProposalViewItemData* {
        if (!t.filter || t.filter->filterMode != QLatin1String("hash")) return nullptr;
        for (const auto& collection : areaViewItemDataCollections)
            for (const auto& item : collection->items)
                if (item->originalItemHash == t.filter->filterHash) return item.get();
        return nullptr;
    };
    // Fills in the same costs as TakeActionCosts and also the network control values.
    const auto takeAction = [](TProposalViewItemData& v, const TransformationActionV1& a) {
        v.isNetworkControl = a.isNetworkControl;
        v.networkControlLocation = a.networkControlLocation;
        v.modifiedLaborCost = a.unitInstallationCost;
        v.modifiedLaborPrice = a.unitInstallationPrice;
        v.modifiedMaterialCost = a.unitItemCost;
        v.modifiedMaterialPrice = a.unitItemPrice;
        v.modifiedMaintenanceItemCost = a.unitMaintenanceItemCost;
        v.modifiedMaintenanceLaborCost = a.unitMaintenanceLaborCost;
        v.modifiedMaintenanceOtherCost = a.unitMaintenanceOtherCost;
        v.modifiedMaterialTax = a.unitMaterialTax;
        v.modifiedInstallationTax = a.unitInstallationTax;
        v.estimatedLifetimeYears = a.estimatedUnitLifetimeYears;
    };

    for (const TransformationV1* t : measure->transformations) {
        if (!t) continue;
        std::unique_ptr<TProposalViewItemData> made;
        if (!present.contains(t->id)) {
            const QString& operation = t->operation;
            // Only exchange and add bring a new item, so its text is read for these two alone. The
            // shared pointer keeps the item alive while its name and details are used below.
            const std::shared_ptr<const TIBF_AreaItem> n =
                (operation == QLatin1String("exchange") || operation == QLatin1String("add")) && t->actionV1
                    ? ViewTransportItem(t->actionV1->jsonObject, "CalculateUnresolvedMeasureItems")
                    : nullptr;
            const QStringList details = n ? ObjectDetailValues(n.get()) : QStringList();
            if (operation == QLatin1String("exchange")) {
                const TProposalViewItemData* found = findExisting(*t);
                // An exchange needs both sides, the existing item to clone and the new item to
                // describe it.
                if (found && n) {
                    made = TProposalViewItemData::CreateClone(*found, t->id, operation, measureID);
                    made->itemType = TProposalViewItemType::exchanged;
                    made->isControl = TAreaItemClassMappingHelper::IsControl(n.get());
                    takeAction(*made, *t->actionV1);
                    made->title = n->Name();
                    made->detail1 = details.value(0);
                    made->detail2 = details.value(1);
                    // Nothing was exchanged, so the count of new items is 0, while the clone still
                    // carries the number of existing ones.
                    made->multiplier = 0;
                }
            } else if (operation == QLatin1String("add")) {
                if (n) {
                    TOperatingScheduleAndCountPairs pairs;
                    // The file's default schedule is kept for display with a count of 0, as no
                    // area received the item.
                    pairs.push_back(std::make_unique<TOperatingScheduleAndCountPair>(
                        fileRef ? fileRef->Default_Operating_Schedule().ValueOrDefault(0) : 0,
                        fileRef ? fileRef->Default_Operating_ScheduleInPeak().ValueOrDefault(0) : 0, 0));
                    made = std::make_unique<TProposalViewItemData>(
                        0, TProposalViewItemType::added, n->Name(), details.value(0), details.value(1), QString(), t->id,
                        QString(), TFuelConsumptionKeyValuePairArray(), std::move(pairs), false, 0,
                        TAreaItemClassMappingHelper::IsControl(n.get()), 0);
                    takeAction(*made, *t->actionV1);
                    made->multiplier = 0;
                }
            } else if (operation == QLatin1String("remove") || operation == QLatin1String("changeCount")) {
                // Without a new item the clone keeps the title and details of the existing one,
                // and the operation text alone decides its type.
                if (const TProposalViewItemData* found = findExisting(*t))
                    made = TProposalViewItemData::CreateClone(*found, t->id, operation, measureID);
            }
        }
        if (!made) {
            LogMessage(ltInfo, QStringLiteral("Invalid Transformation: "));
            continue;
        }
        made->transformationID = t->id;
        made->responsibleMeasureID = measureID;
        auto unique = std::make_unique<TUniqueVIDItem>();
        // The item is in none of the engine's collections, so the unique item has to own it. It
        // gets no occurrences and no totals.
        unique->TakeItem(std::move(made));
        // Prevents a second display item if the same transformation id comes again in this
        // measure.
        present.insert(t->id);
        items.items.push_back(std::move(unique));
    }
}

// ---- blocks of the calculation's objects --------------------------------------------------

PROPOSAL_POOLED_BLOCKS(TCostAndSavingsValueAfterMeasure)
PROPOSAL_POOLED_BLOCKS(TProposalViewItemData)
