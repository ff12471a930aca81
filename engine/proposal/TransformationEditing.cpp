// Transformation editing of the measures engine: creating transformations, their area
// targets, splitting one area off, retiring occurrences, following hash changes, and
// costs and lifetimes.

#include "engine/proposal/MeasuresEngine.h"

#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/ItemCostTexts.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <unordered_map>

using proposal_detail::CopyByJson;
using proposal_detail::IsFirstTargetDeleted;
using proposal_detail::NewIDText;
using proposal_detail::ReadTransportItem;

namespace {

// The first two are filter modes and the third is an operation. All three are compared exactly,
// case included, so a filter mode in other letter case matches none of the tests below.
const QString kHash = QStringLiteral("hash");
const QString kTransformation = QStringLiteral("transformation");
const QString kAssociated = QStringLiteral("associated");

// The hash is compared with its case. A transformation without a filter does not match, so
// additions and accessories of other transformations pass through the hash operations untouched.
bool IsHashFilter(const TransformationV1* t, const QString& areaItemHash) {
    return t->filter && t->filter->filterMode == kHash && t->filter->filterHash == areaItemHash;
}

// An accessory following the transformation (ids ignoring case, or exactly).
bool Follows(const TransformationV1* t, const QString& baseID, bool exactly) {
    // Operation and filter mode are both tested because an accessory can also hang on an existing
    // item by its hash (AppendAssociateItemToExistingItem). Such an accessory follows no
    // transformation and must not be moved or retired along with one.
    if (t->operation != kAssociated || !t->filter || t->filter->filterMode != kTransformation) return false;
    return exactly ? t->filter->transformationID == baseID : rtl::SameText(t->filter->transformationID, baseID);
}

// The flag of the first target speaks for the whole transformation. One without an action, without
// targets or with a null first entry counts as not read-only.
bool IsFirstTargetReadOnly(const TransformationV1* t) {
    if (!t->actionV1 || t->actionV1->targets.IsEmpty()) return false;
    const AreaTarget* first = t->actionV1->targets.First();
    return first && first->isReadOnly;
}

// The first transformation of the measure whose id matches ignoring case, deleted or not.
TransformationV1* FindAnyTransformation(const Measure* measure, const QString& id) {
    // Used by the cost, lifetime and target updates, which therefore still reach a transformation
    // whose occurrences were retired; FindLiveTransformation would skip it.
    if (!measure) return nullptr;
    for (TransformationV1* t : measure->transformations)
        if (t && rtl::SameText(t->id, id)) return t;
    return nullptr;
}

// Here the case of the id counts. Appending uses it to refuse an id already taken, and
// DeleteTransformation uses it to hit one transformation precisely. Retired ones are found too.
TransformationV1* FindTransformationExactly(const Measure* measure, const QString& id) {
    if (!measure) return nullptr;
    for (TransformationV1* t : measure->transformations)
        if (t && t->id == id) return t;
    return nullptr;
}

// The first target of the area (ignoring case), deleted or not.
AreaTarget* FindAnyTarget(const TransformationV1* t, const QString& areaID) {
    // Deleted targets are included on purpose of the look-up: a split moves them, and count or
    // schedule updates write to them without bringing them back.
    if (!t || !t->actionV1) return nullptr;
    for (AreaTarget* target : t->actionV1->targets)
        if (target && rtl::SameText(target->areaCompareID, areaID)) return target;
    return nullptr;
}

// The costs of the new item: labour, material and maintenance per unit (0 when empty).
void TakeItemCosts(TransformationActionV1& action, const TIBF_AreaItem* item) {
    // A null item sets the three costs to 0 instead of leaving them as they are, so after an
    // exchange for an item that gave no object the action does not keep the costs of the item
    // before.
    action.unitInstallationCost = item ? item->LaborCost().ValueOrDefault() : 0;
    action.unitItemCost = item ? item->MaterialCost().ValueOrDefault() : 0;
    action.unitMaintenanceItemCost = item ? item->MaintenanceCostPerYear().ValueOrDefault() : 0;
}

// A cost the item holds already: the same value, or none where the value is 0 (every
// reader takes a missing cost as 0).
bool HoldsCost(const rtl::Nullable<double>& held, double value) { return held.ValueOrDefault(0) == value; }

// Sets the costs the item does not hold yet (the maintenance cost only when given),
// through its setters; true when one was set. A new item keeps its text while its
// content stays: the text the file came with is what the server sent, and a
// write-back of the costs it holds leaves the file as it was.
bool TakeCosts(TIBF_AreaItem& item, double labor, double material, const double* maintenance) {
    // The result tells the caller whether the item needs to be serialized again. For example, an
    // item with no labour cost and a material cost of 20, given labour 0 and material 20, gives
    // false and its text stays; given labour 5 it gives true.
    bool changed = false;
    if (!HoldsCost(item.LaborCost(), labor)) {
        item.SetLaborCost(labor);
        changed = true;
    }
    if (!HoldsCost(item.MaterialCost(), material)) {
        item.SetMaterialCost(material);
        changed = true;
    }
    // A null pointer means that the caller has no maintenance cost to give, which is different
    // from giving 0: null leaves the item's value alone, while 0 replaces a held value such as 15.
    if (maintenance && !HoldsCost(item.MaintenanceCostPerYear(), *maintenance)) {
        item.SetMaintenanceCostPerYear(*maintenance);
        changed = true;
    }
    return changed;
}

}  // namespace

// ---- look-ups -----------------------------------------------------------------------------

TransformationV1* TMeasuresEngine::FindLiveTransformation(const Measure* measure, const QString& transformationID) {
    // Whether a transformation is live hangs on its first target. One with a retired first target
    // is passed over even if later targets are live, and the search goes on to the next
    // transformation with the same id.
    if (!measure) return nullptr;
    for (TransformationV1* t : measure->transformations)
        if (t && rtl::SameText(t->id, transformationID) && !IsFirstTargetDeleted(t)) return t;
    return nullptr;
}

// Here the flag of the target itself decides, unlike the look-up of the transformation. If the
// first target of the area is retired and a later one for the same area is live, the later one is
// returned.
AreaTarget* TMeasuresEngine::FindLiveTarget(const TransformationV1* transformation, const QString& areaID) {
    if (!transformation || !transformation->actionV1) return nullptr;
    for (AreaTarget* target : transformation->actionV1->targets)
        if (target && !target->isDeleted && rtl::SameText(target->areaCompareID, areaID)) return target;
    return nullptr;
}

// Methods that start from this look-up do nothing for a retired transformation, since they receive
// null for it.
TransformationV1* TMeasuresEngine::GetTransformation(const QString& measureID, const QString& transformationID) const {
    return FindLiveTransformation(GetMeasure(measureID), transformationID);
}

// An unknown measure, an unknown or retired transformation and an unknown or retired target all
// end as null, because both helpers accept null from the step before.
AreaTarget* TMeasuresEngine::GetOccurence(const QString& transformationID, const QString& measureID,
                                          const QString& areaID) const {
    return FindLiveTarget(GetTransformation(measureID, transformationID), areaID);
}

// The copy carries the id of its source. It needs a new id before it goes to AppendTransformation
// for the same measure, which refuses an id that is already there.
std::unique_ptr<TransformationV1> TMeasuresEngine::CloneTransformation(const TransformationV1* transformation) {
    return CopyByJson(transformation);
}

// ---- creating transformations ----------------------------------------------------------------

TransformationV1* TMeasuresEngine::AppendTransformation(Measure* measure,
                                                        std::unique_ptr<TransformationV1> transformation) {
    // The method owns the transformation from the call on: when it returns null, the unique_ptr
    // destroys the object, so a caller must not keep a raw pointer from before the call.
    if (!measure || !transformation) return nullptr;
    if (FindTransformationExactly(measure, transformation->id)) return nullptr;
    // The current user is entered for copies too, replacing the user that a clone brought along
    // from its source.
    transformation->userID = CurrentUserID();
    // From here the measure's list holds the object, and the returned pointer is merely a view of
    // it.
    TransformationV1* appended = transformation.release();
    measure->transformations.Add(appended);
    return appended;
}

// Builds the common shape of a new transformation: a fresh id, a filter and an action, both
// non-null, so callers can fill in the filter's hash or transformation id without testing. The
// result belongs to no measure until it is appended.
std::unique_ptr<TransformationV1> TMeasuresEngine::NewTransformation(const QString& operation,
                                                                     const QString& filterMode,
                                                                     const QString& itemJSON, bool withItem) const {
    auto t = std::make_unique<TransformationV1>();
    t->id = NewIDText();
    t->operation = operation;
    t->filter = std::make_unique<Filter>();
    t->filter->filterMode = filterMode;
    t->actionV1 = std::make_unique<TransformationActionV1>();
    // Without an item the action stays at its defaults, with no JSON, costs or lifetime. It still
    // has to exist because area targets are stored in it.
    if (!withItem) return t;
    TransformationActionV1& action = *t->actionV1;
    action.jsonObject = itemJSON;
    const std::unique_ptr<TIBF_AreaItem> item = ReadTransportItem(itemJSON, "AppendTransformation");
    // When the JSON gives no item, the transformation is returned with that JSON but without
    // costs, lifetime, class identifier or control flags, as they all depend on the item.
    if (!item) return t;
    TakeItemCosts(action, item.get());
    action.unitInstallationPrice = 0;
    action.unitItemPrice = 0;
    action.estimatedUnitLifetimeYears = DefaultLifetimeYears();
    // The class identifier comes from the new item, even where the filter's hash names an existing
    // one, as in an exchange.
    t->filter->classIdentifier = item->ClassIdentifier();
    action.isControl = TAreaItemClassMappingHelper::IsControl(item.get());
    action.isNetworkControl = action.isControl;
    return t;
}

QString TMeasuresEngine::AppendNewTransformation(std::unique_ptr<TransformationV1> transformation,
                                                 const QString& measureID) {
    // The id is copied before the move, as the transformation is no longer reachable through the
    // parameter afterwards. The parameter must not be null.
    const QString id = transformation->id;
    AppendTransformation(GetMeasure(measureID), std::move(transformation));
    return id;
}

QString TMeasuresEngine::AppendExchangeItem(const QString& itemHash, const QString& itemJSON,
                                            const QString& measureID) {
    auto t = NewTransformation(QStringLiteral("exchange"), kHash, itemJSON, true);
    // The hash is that of the item to be replaced, while the JSON describes its replacement. Later
    // hash changes and removals find the transformation by this hash.
    t->filter->filterHash = itemHash;
    return AppendNewTransformation(std::move(t), measureID);
}

QString TMeasuresEngine::AppendAddItem(const QString& itemJSON, const QString& measureID) {
    // An addition refers to nothing that exists, so its filter mode is empty and neither
    // IsHashFilter nor Follows matches it.
    return AppendNewTransformation(NewTransformation(QStringLiteral("add"), QString(), itemJSON, true), measureID);
}

QString TMeasuresEngine::AppendAssociateItem(const QString& associatedItemTransformationID, const QString& itemJSON,
                                             const QString& measureID) {
    auto t = NewTransformation(kAssociated, kTransformation, itemJSON, true);
    // This id is the link that splitting and retiring follow from a transformation to its
    // accessories, so it has to be re-pointed when the accessory moves to a copy.
    t->filter->transformationID = associatedItemTransformationID;
    return AppendNewTransformation(std::move(t), measureID);
}

QString TMeasuresEngine::AppendAssociateItemToExistingItem(const QString& itemHash, const QString& itemJSON,
                                                           const QString& measureID) {
    auto t = NewTransformation(kAssociated, kHash, itemJSON, true);
    // This accessory is tied to an item by hash and not to a transformation. It moves with
    // ChangeHashInAllTransformations, and retiring a transformation leaves it alone.
    t->filter->filterHash = itemHash;
    return AppendNewTransformation(std::move(t), measureID);
}

QString TMeasuresEngine::AppendChangeCountItem(const QString& itemHash, const QString& measureID) {
    // A change of count brings no new item. The counts themselves come later as area targets.
    auto t = NewTransformation(QStringLiteral("changeCount"), kHash, QString(), false);
    t->filter->filterHash = itemHash;
    return AppendNewTransformation(std::move(t), measureID);
}

// ---- targets of one area ------------------------------------------------------------------------

void TMeasuresEngine::AppendAreaTargetCount(TransformationV1* transformation, const QString& areaID, int newCOunt) {
    if (!transformation || !transformation->actionV1) return;
    for (AreaTarget* target : transformation->actionV1->targets) {
        // An existing target of the area is reused, and brought back if it was retired, so the
        // area does not get a second one. A retired target with count 4, given 6, becomes live
        // with count 6 and keeps its operating schedule values.
        if (target && target->areaCompareID == areaID) {
            target->isDeleted = false;
            target->count = newCOunt;
            return;
        }
    }
    auto* target = new AreaTarget();
    target->areaCompareID = areaID;
    target->count = newCOunt;
    // A new target goes to the end, so the first target, which decides whether the transformation
    // is live or read-only, stays the same unless the list was empty.
    transformation->actionV1->targets.Add(target);
}

void TMeasuresEngine::AppendAreaTargetCount(const QString& transformationID, const QString& measureID,
                                            const QString& areaID, int newCOunt) {
    // The transformation has to be live. For a retired one the look-up gives null and the other
    // overload returns at once, so this call cannot bring it back.
    AppendAreaTargetCount(GetTransformation(measureID, transformationID), areaID, newCOunt);
}

void TMeasuresEngine::UpdateSpecificItemAreaTargetCount(const QString& itemID, const QString& measureID,
                                                        const QString& areaID, int newCOunt) {
    // The count of a retired target changes too, but its deleted flag stays, unlike in
    // AppendAreaTargetCount.
    if (AreaTarget* target = FindAnyTarget(GetTransformation(measureID, itemID), areaID)) target->count = newCOunt;
}

void TMeasuresEngine::UpdateOperatingScheduleInOccurence(const QString& transformationID, const QString& measureID,
                                                         const QString& areaID, bool useOperatingSchedule,
                                                         double newOperatingSchedule,
                                                         double newOperatingScheduleInPeak) {
    AreaTarget* target = FindAnyTarget(GetTransformation(measureID, transformationID), areaID);
    if (!target) return;
    // The two schedule values are stored even when the flag is false, so a reader has to look at
    // the flag before using them.
    target->isOperatingScheduleChanged = useOperatingSchedule;
    target->newOperatingSchedule = newOperatingSchedule;
    target->newOperatingScheduleInPeak = newOperatingScheduleInPeak;
}

// ---- splitting ----------------------------------------------------------------------------------

QString TMeasuresEngine::SplitTransformation(const QString& originalTransformationID, const QString& measureID,
                                             const QString& areaID, const QString& itemJSON) {
    // The area's occurrence moves from the original into a copy that has its own id and item JSON,
    // then the accessories of that area are made to follow the copy. The result is the id of the
    // copy, or an empty string when the measure or a live original is not found.
    Measure* m = GetMeasure(measureID);
    TransformationV1* t = GetTransformation(measureID, originalTransformationID);
    if (!m || !t) return QString();

    std::unique_ptr<TransformationV1> copy = CloneTransformation(t);
    copy->id = NewIDText();
    TransformationV1* c = AppendTransformation(m, std::move(copy));
    if (!c) return QString();
    if (c->actionV1) {
        // The cloned targets are dropped because the copy is to stand for one area, whose real
        // target is moved in below. Costs, prices and lifetime stay as cloned; of the item, only
        // the JSON is replaced.
        c->actionV1->targets.Clear();
        c->actionV1->jsonObject = itemJSON;
    }
    if (t->actionV1 && c->actionV1) {
        if (AreaTarget* moving = FindAnyTarget(t, areaID)) {
            // Extract takes the target out without destroying it, so the same object, with its
            // count, schedule and flags, passes to the copy. An area without a target leaves the
            // copy with an empty list.
            t->actionV1->targets.Extract(moving);
            c->actionV1->targets.Add(moving);
        }
    }

    // Accessories of the original in that area follow the copy: one whose only target
    // is there is re-pointed, others leave a copy for that area and retire their own.
    const int before = m->transformations.Count();
    // The bound is the count from before the loop, because accessory copies are appended to this
    // same list on the way and are not to be visited.
    for (int i = 0; i < before; ++i) {
        TransformationV1* u = m->transformations[i];
        if (!u || !Follows(u, originalTransformationID, false) || !u->actionV1) continue;
        auto& targets = u->actionV1->targets;
        int found = -1;
        // Searched from the end, so with several targets for the area the last one is taken.
        // LastTargetOfArea keeps to the same choice.
        for (int j = targets.Count() - 1; j >= 0; --j) {
            if (targets[j] && rtl::SameText(targets[j]->areaCompareID, areaID)) {
                found = j;
                break;
            }
        }
        if (found < 0) continue;
        if (targets.Count() == 1) {
            u->filter->transformationID = c->id;
            continue;
        }
        // With targets in areas A and B and a split of A, the clone keeps A alone and follows the
        // new transformation, while the accessory itself keeps B live and has A marked deleted.
        std::unique_ptr<TransformationV1> w = CloneTransformation(u);
        w->id = NewIDText();
        // The index found in the accessory is used on its clone, which relies on the clone holding
        // its targets in the same positions. The target is extracted before Clear so that it
        // outlasts the clearing.
        AreaTarget* kept = w->actionV1->targets[found];
        w->actionV1->targets.Extract(kept);
        w->actionV1->targets.Clear();
        w->actionV1->targets.Add(kept);
        w->filter->transformationID = c->id;
        AppendTransformation(m, std::move(w));
        targets[found]->isDeleted = true;
    }
    return c->id;
}

// ---- retiring occurrences ------------------------------------------------------------------------

namespace {

// The targets of transformations by area, found as FindAnyTarget (the first) and the
// accessories' loop (the last) find them, ids compared as SameText compares them, so
// that retiring many areas of one transformation reads its targets once. Retiring only
// sets flags, so an index stays right while the transformations and their lists of
// targets stay.
class TargetsByArea {
public:
    // An area without a target gives null, the default value of the hash look-up, just as the
    // plain search does.
    AreaTarget* First(const TransformationV1* t, const QString& areaID) {
        return t && t->actionV1 ? Of(t).first.value(rtl::AsciiUpperCase(areaID)) : nullptr;
    }
    AreaTarget* Last(const TransformationV1* t, const QString& areaID) {
        return t && t->actionV1 ? Of(t).last.value(rtl::AsciiUpperCase(areaID)) : nullptr;
    }

private:
    struct Index {
        QHash<QString, AreaTarget*> first, last;
    };
    // The index of a transformation is built on the first question about it. The reference stays
    // valid when others are added, since unordered_map does not move its elements. The key is the
    // address, so an index must not be used once a transformation may have been destroyed.
    const Index& Of(const TransformationV1* t) {
        auto found = m_indexes.find(t);
        if (found != m_indexes.end()) return found->second;
        Index& index = m_indexes[t];
        for (AreaTarget* target : t->actionV1->targets) {
            if (!target) continue;
            const QString key = rtl::AsciiUpperCase(target->areaCompareID);
            // The first map accepts one entry per area, the second overwrites. Targets at
            // positions 0 and 3 with ids "a1" and "A1" share a key: first gives position 0, last
            // gives position 3.
            if (!index.first.contains(key)) index.first.insert(key, target);
            index.last.insert(key, target);
        }
        return index;
    }
    std::unordered_map<const TransformationV1*, Index> m_indexes;
};

AreaTarget* LastTargetOfArea(const TransformationV1* u, const QString& areaID, TargetsByArea* index) {
    if (index) return index->Last(u, areaID);
    // This path expects a non-null action; RetireOccurence tests for it before calling.
    const auto& targets = u->actionV1->targets;
    for (int j = targets.Count() - 1; j >= 0; --j)
        if (targets[j] && rtl::SameText(targets[j]->areaCompareID, areaID)) return targets[j];
    return nullptr;
}

// RemoveOccurence, with the targets found through `index` when one is given.
bool RetireOccurence(const TMeasuresEngine& engine, const QString& transformationID, const QString& measureID,
                     const QString& areaID, TargetsByArea* index) {
    // Returns true just when the transformation is live and has an action with no targets at all,
    // which tells the caller that the transformation itself may go. Marking a target as deleted
    // gives false, as does finding nothing.
    TransformationV1* t = engine.GetTransformation(measureID, transformationID);
    if (!t) return false;
    bool result = false;
    if (t->actionV1) {
        if (t->actionV1->targets.IsEmpty()) {
            result = true;
        } else if (AreaTarget* target = index ? index->First(t, areaID) : FindAnyTarget(t, areaID);
                   target && !target->isReadOnly) {
            target->isDeleted = true;
        }
    }
    // Accessories are walked whatever happened to the transformation's own target, so they are
    // retired in this area even if it had no target there or a read-only one.
    if (const Measure* measure = engine.GetMeasure(measureID)) {
        for (TransformationV1* u : measure->transformations) {
            if (!u || !Follows(u, transformationID, false) || !u->actionV1) continue;
            if (AreaTarget* target = LastTargetOfArea(u, areaID, index)) target->isDeleted = true;
        }
    }
    return result;
}

}  // namespace

bool TMeasuresEngine::RemoveOccurence(const QString& transformationID, const QString& measureID,
                                      const QString& areaID, QStringList& removableAssociatedTransformationIDs) {
    // The list is emptied and nothing is added to it here; a caller gets it back empty whatever it
    // held before.
    removableAssociatedTransformationIDs.clear();
    return RetireOccurence(*this, transformationID, measureID, areaID, nullptr);
}

void TMeasuresEngine::RemoveOccurenceInAllTransformations(const QString& areaID) {
    if (!fileMeasures) return;
    // Measures may be deleted on the way: walk a snapshot, skipping what is gone.
    const std::vector<Measure*> measures = fileMeasures->items.Items();
    for (auto it = measures.rbegin(); it != measures.rend(); ++it) {
        Measure* measure = *it;
        if (!measure || !fileMeasures->items.Contains(measure)) continue;
        for (int i = measure->transformations.Count() - 1; i >= 0; --i) {
            const TransformationV1* t = measure->transformations[i];
            if (!t) continue;
            // The id is copied so that both calls below work with a string that does not depend on
            // the transformation.
            const QString id = t->id;
            QStringList removable;
            if (RemoveOccurence(id, measure->id, areaID, removable)) DeleteTransformation(id, measure->id);
        }
        // The loop above sets flags and takes nothing out of the list, so the measure deleted here
        // is one that held no transformations to begin with.
        if (measure->transformations.IsEmpty()) DeleteMeasure(measure->id);
    }
}

void TMeasuresEngine::RemoveOccurencesForHashInAllTransformations(const QString& areaItemHash,
                                                                  const QStringList& areas) {
    if (!fileMeasures) return;
    const std::vector<Measure*> measures = fileMeasures->items.Items();
    for (auto it = measures.rbegin(); it != measures.rend(); ++it) {
        Measure* measure = *it;
        if (!measure || !fileMeasures->items.Contains(measure)) continue;
        bool tookOut = false;
        for (int i = measure->transformations.Count() - 1; i >= 0; --i) {
            TransformationV1* t = measure->transformations[i];
            // A read-only first target protects the whole transformation: none of the listed areas
            // is retired in it. CheckForReadOnlyMeasures reports whether there is such a
            // transformation for the hash.
            if (!t || !IsHashFilter(t, areaItemHash) || IsFirstTargetReadOnly(t)) continue;
            const QString id = t->id;
            // The area of the first target goes last: once that target is retired the
            // transformation counts as deleted and no later area would be reached.
            QStringList ordered;
            ordered.reserve(areas.size());
            const AreaTarget* first = t->actionV1 && !t->actionV1->targets.IsEmpty() ? t->actionV1->targets.First() : nullptr;
            // With areas A, B and C and a first target in A, the order becomes B, C, A. The
            // relative order of the others is kept, and an area listed twice stays listed twice.
            for (const QString& area : areas)
                if (!first || !rtl::SameText(first->areaCompareID, area)) ordered << area;
            if (first)
                for (const QString& area : areas)
                    if (rtl::SameText(first->areaCompareID, area)) ordered << area;
            // The index lives for one transformation only, so it is gone before the next one is
            // handled and holds no address of a transformation deleted below.
            TargetsByArea index;
            for (const QString& area : ordered) {
                if (!RetireOccurence(*this, id, measure->id, area, &index)) continue;
                // Unlike DeleteTransformation, this takes the entry out of the list. Walking
                // backwards keeps the remaining positions right, and the break is needed because t
                // no longer exists.
                measure->transformations.Delete(i);
                tookOut = true;
                break;
            }
        }
        // Only a measure this call emptied goes; one that had no transformations stays.
        if (tookOut && measure->transformations.IsEmpty()) DeleteMeasure(measure->id);
    }
}

bool TMeasuresEngine::CheckForReadOnlyMeasures(const QString& areaItemHash) const {
    // This is the same condition under which RemoveOccurencesForHashInAllTransformations skips a
    // transformation, so a caller can ask beforehand whether the removal would leave something
    // standing.
    if (!fileMeasures) return false;
    for (const Measure* measure : fileMeasures->items) {
        if (!measure) continue;
        for (const TransformationV1* t : measure->transformations)
            if (t && IsHashFilter(t, areaItemHash) && IsFirstTargetReadOnly(t)) return true;
    }
    return false;
}

// ---- hash changes ---------------------------------------------------------------------------------

void TMeasuresEngine::ChangeHashInAllTransformations(const QString& areaItemHash, const QString& newHash) {
    if (!fileMeasures) return;
    for (Measure* measure : fileMeasures->items) {
        if (!measure) continue;
        // Retired and read-only transformations take the new hash as well; otherwise they would go
        // on naming a hash the item no longer has.
        for (TransformationV1* t : measure->transformations)
            if (t && IsHashFilter(t, areaItemHash)) t->filter->filterHash = newHash;
    }
}

void TMeasuresEngine::ChangeHashInSpecificTransformations(const QString& areaItemHash, const QString& newHash,
                                                          const QStringList& areas) {
    if (!fileMeasures) return;
    // One target in a listed area is enough, even a retired one. The hash belongs to the filter,
    // so the change then covers the transformation's other areas too. An empty list of areas
    // changes nothing.
    const auto inListedArea = [&areas](const TransformationV1* t) {
        if (!t->actionV1) return false;
        for (const AreaTarget* target : t->actionV1->targets) {
            if (!target) continue;
            for (const QString& area : areas)
                if (rtl::SameText(target->areaCompareID, area)) return true;
        }
        return false;
    };
    for (Measure* measure : fileMeasures->items) {
        if (!measure) continue;
        for (TransformationV1* t : measure->transformations)
            if (t && IsHashFilter(t, areaItemHash) && inListedArea(t)) t->filter->filterHash = newHash;
    }
}

void TMeasuresEngine::DeleteTransformation(const QString& itemID, const QString& measureID) {
    // The transformation stays in the measure and its targets are flagged. With the first one
    // flagged, FindLiveTransformation no longer returns it, while the look-ups that ignore the
    // flag still do.
    TransformationV1* t = FindTransformationExactly(GetMeasure(measureID), itemID);
    if (!t || !t->actionV1) return;
    for (AreaTarget* target : t->actionV1->targets)
        if (target) target->isDeleted = true;
}

// ---- costs and lifetime ------------------------------------------------------------------------------

void TMeasuresEngine::UpdateItemCosts(const QString& itemID, double unitCost, double installationCost,
                                      double maintananceItemCost, double maintananceItemInstallationCost,
                                      double maintananceItemOtherCost, double unitPrice, double installationPrice,
                                      double taxMaterial, double taxInstallation, const QString& measureID,
                                      const QString& fundingSourceName) {
    TransformationV1* t = FindAnyTransformation(GetMeasure(measureID), itemID);
    if (!t) return;
    // A removal installs no new item, so the installation cost is taken as the cost of taking the
    // old one out, and the other values are not used.
    if (t->operation == QLatin1String("remove")) {
        t->optionalDeinstallationCost = installationCost;
        return;
    }
    if (!t->actionV1) return;
    TransformationActionV1& action = *t->actionV1;
    action.unitItemCost = unitCost;
    action.unitInstallationCost = installationCost;
    action.unitMaintenanceItemCost = maintananceItemCost;
    action.unitMaintenanceLaborCost = maintananceItemInstallationCost;
    action.unitMaintenanceOtherCost = maintananceItemOtherCost;
    action.unitItemPrice = unitPrice;
    action.unitInstallationPrice = installationPrice;
    action.unitMaterialTax = taxMaterial;
    action.unitInstallationTax = taxInstallation;
    action.selectedFundingSourceName = fundingSourceName;
    // The store of written texts is created at the first cost update. It is asked by the item's
    // present JSON and the three costs that go into the item, so a hit saves both reading and
    // serializing.
    if (!itemCostTexts) itemCostTexts = std::make_unique<ItemCostTexts>();
    const double labor = action.unitInstallationCost;
    const double material = action.unitItemCost;
    const double maintenance = action.unitMaintenanceItemCost;
    if (std::optional<QString> written = itemCostTexts->Find(action.jsonObject, labor, material, maintenance)) {
        action.jsonObject = std::move(*written);
        return;
    }
    const std::unique_ptr<TIBF_AreaItem> item = ReadTransportItem(action.jsonObject, "UpdateItemCosts");
    // Without a readable item the JSON stays as it is, but the costs set on the action above
    // remain.
    if (!item) return;
    // The old text is copied because the next line may replace it, and the result has to be noted
    // under the text it was made from.
    const QString old = action.jsonObject;
    if (TakeCosts(*item, labor, material, &maintenance)) action.jsonObject = SerializeToBase64(item.get());
    // Noted even when the text did not change, so a repeated update with the same costs can skip
    // reading the item to find that out again.
    itemCostTexts->Keep(old, labor, material, maintenance, action.jsonObject);
}

bool TMeasuresEngine::UpdateCollectorItemCosts(const QString& itemID, double unitCost, double installationCost,
                                               const QString& measureID) {
    const Measure* measure = GetMeasure(measureID);
    // The costs of a proposal measure are written to its collector measure. The look-up may give
    // null, which the next test catches along with a usage that is neither empty nor "Collection".
    if (measure && measure->usage == QLatin1String("Proposal")) measure = GetMeasure(measure->collectorMeasureID);
    if (!measure || (!measure->usage.isEmpty() && measure->usage != QLatin1String("Collection"))) return false;
    TransformationV1* t = FindAnyTransformation(measure, itemID);
    if (!t || !t->actionV1) return false;
    TransformationActionV1& action = *t->actionV1;
    action.unitItemCost = unitCost;
    action.unitInstallationCost = installationCost;
    // The new item carries the costs too: what item and recommended info show and
    // write back into the action.
    if (const std::unique_ptr<TIBF_AreaItem> item = ReadTransportItem(action.jsonObject, "UpdateCollectorItemCosts"))
        if (TakeCosts(*item, installationCost, unitCost, nullptr)) action.jsonObject = SerializeToBase64(item.get());
    // True means that the costs are in the action; it is also returned when the JSON gave no item
    // to carry them.
    return true;
}

void TMeasuresEngine::UpdateItemLifetime(const QString& itemID, double newLifetime, const QString& measureID) {
    TransformationV1* t = FindAnyTransformation(GetMeasure(measureID), itemID);
    // Removals are left out because they bring no new item that could have a lifetime. Retired
    // transformations are updated too.
    if (t && t->operation != QLatin1String("remove") && t->actionV1) t->actionV1->estimatedUnitLifetimeYears = newLifetime;
}

// ---- the operations no screen calls yet -------------------------------------------------------------

std::vector<TransformationV1*> TMeasuresEngine::FindAssociatedItems(const QString& searchMeasureID,
                                                                   const QString& associatedTransformationID,
                                                                   const QString& areaID) const {
    std::vector<TransformationV1*> result;
    const Measure* measure = GetMeasure(searchMeasureID);
    if (!measure) return result;
    for (TransformationV1* t : measure->transformations) {
        if (!t || !Follows(t, associatedTransformationID, true) || !t->actionV1) continue;
        for (const AreaTarget* target : t->actionV1->targets) {
            // An empty area id accepts a live target in any area; otherwise the id has to match
            // exactly. An accessory with nothing but retired targets is left out.
            if (target && !target->isDeleted && (areaID.isEmpty() || target->areaCompareID == areaID)) {
                result.push_back(t);
                // One matching target is enough; without the break an accessory with two of them
                // would be listed twice.
                break;
            }
        }
    }
    return result;
}

QString TMeasuresEngine::FindChangeCountTransformation(const QString& itemHash, const QString& measureID) const {
    const Measure* measure = GetMeasure(measureID);
    if (!measure) return QString();
    // The first match in list order is returned, whether its targets are retired or not; an empty
    // string means that there is none.
    for (const TransformationV1* t : measure->transformations)
        if (t && t->operation == QLatin1String("changeCount") && IsHashFilter(t, itemHash)) return t->id;
    return QString();
}

QString TMeasuresEngine::ExchangeJSONItemInTransformation(const QString& itemJSON, const QString& measureID,
                                                          const QString& transformationID) {
    TransformationV1* t = FindTransformationExactly(GetMeasure(measureID), transformationID);
    if (!t || !t->actionV1) return QString();
    TransformationActionV1& action = *t->actionV1;
    action.jsonObject = itemJSON;
    // The item is a temporary that lives until the call ends, and it may be null, in which case
    // the costs become 0.
    TakeItemCosts(action, ReadTransportItem(itemJSON, "ExchangeJSONItemInTransformation").get());
    // Prices and lifetime belonged to the item before, so they start over as for a new
    // transformation. The filter, the control flags and the targets are kept.
    action.unitInstallationPrice = 0;
    action.unitItemPrice = 0;
    action.estimatedUnitLifetimeYears = DefaultLifetimeYears();
    return QString();
}

void TMeasuresEngine::UpdateItemMultiplier(const QString& itemID, int newMultiplier, const QString& measureID) {
    // Item multipliers are not kept in transformations: the look-up is all there is.
    (void)FindAnyTransformation(GetMeasure(measureID), itemID);
    (void)newMultiplier;
}

void TMeasuresEngine::UpdateItemAreaTargets(const QString& itemID, const QString& measureID,
                                            std::vector<std::unique_ptr<AreaTarget>> targets) {
    TransformationV1* t = FindAnyTransformation(GetMeasure(measureID), itemID);
    if (!t || !t->actionV1) return;
    // The new list replaces the old one entirely, so pointers to the old targets must not be used
    // after this call. The first of the new targets then decides whether the transformation counts
    // as live; an empty vector leaves it without targets.
    t->actionV1->targets.Clear();
    for (std::unique_ptr<AreaTarget>& target : targets) t->actionV1->targets.Add(target.release());
}
