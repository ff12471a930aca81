// Qualification of measures: pre- and post-conditions over the scope a measure
// names, the qualified measures of a file, an area or an item, and the automatic
// replacements a measure offers for an item.

#include "engine/proposal/MeasureQualification.h"

#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ViewItemData.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "documents/HistoryDocuments.h"
#include "casefile/StageHelpers.h"

#include <QHash>
#include <functional>
#include <utility>

// Decides which measures apply to a file, an area or an item by evaluating their condition trees
// through a condition engine. ScopeFromString turns a measure's scope text into a kind, which
// chooses what the tree is tried on. QualifyMeasure walks the file's stored items,
// PostQualifyMeasure the new items of added and exchanged view items. The engine is set up with
// the file's data before any condition is asked. Level 1 can be set without the result, when
// candidate items were found but the condition held for none.
std::unique_ptr<IMeasureConditionEngine> NewMeasureConditionEngine() {
    const IApplicationServices* app = Application();
    const IMeasureConditionEngines* engines = app ? app->MeasureConditionEngines() : nullptr;
    return engines ? engines->NewConditionEngine() : nullptr;
}

// Empty text means no scope, and the two fixed words match in any letter case. All other text
// counts as a class identifier, so a scope such as "scopeFiles" raises no error and is compared
// with the items' classes.
TMeasureScopeKind ScopeFromString(const QString& scope) {
    if (scope.isEmpty()) return TMeasureScopeKind::none;
    const QString folded = rtl::AsciiLowerCase(scope);
    if (folded == QLatin1String("scopefile")) return TMeasureScopeKind::file;
    if (folded == QLatin1String("scopearea")) return TMeasureScopeKind::area;
    return TMeasureScopeKind::classIdentifier;
}

namespace {

// Stands in when the application installed no expression engine: nothing holds.
class NoConditionEngine final : public IMeasureConditionEngine {
public:
    void SetupFileData(TIBF_File*) override {}
    void SetupCompleteData(TIBF_File*) override {}
    void SetupSpecificBOItemData(TIBF_File*, TIBF_AreaItem*, TIBF_Area*) override {}
    bool ConditionHolds(const Expression*, TIBF_Area*, TIBF_AreaItem*) override { return false; }
    bool ConditionHoldsLocalData(const Expression*, TIBF_Area*, TIBF_AreaItem*) override { return false; }
};

std::unique_ptr<IMeasureConditionEngine> ConditionEngine(const char* operation) {
    if (std::unique_ptr<IMeasureConditionEngine> engine = NewMeasureConditionEngine()) return engine;
    LogFormat(ltExcept,
              QStringLiteral("TMeasuresEngine.%s: no expression engine is installed; no condition holds"),
              {QString::fromLatin1(operation)});
    return std::make_unique<NoConditionEngine>();
}

// The item's history marks it deleted; a history that is not readable does not.
bool IsItemDeleted(const TIBF_AreaItem* item) {
    // No item counts as not deleted, so a check without an item goes on.
    if (!item) return false;
    try {
        const std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
            JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
        return history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted;
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("TMeasuresEngine: the history of item \"%s\" is not readable: %s"),
                  {item->Name(), e.Message()});
        return false;
    }
}

// Collects borrowed pointers and leaves out null entries, so callers can loop without testing. A
// null file gives an empty list.
std::vector<TIBF_Area*> AreasOf(const TIBF_File* file) {
    std::vector<TIBF_Area*> areas;
    if (file)
        for (TIBF_Area* a : *file->Areas())
            if (a) areas.push_back(a);
    return areas;
}

std::vector<TIBF_AreaItem*> ItemsOf(const TIBF_Area* area) {
    std::vector<TIBF_AreaItem*> items;
    if (area)
        for (TIBF_AreaItem* i : *area->AreaItems())
            if (i) items.push_back(i);
    return items;
}

// The one area given, else every area of the file.
std::vector<TIBF_Area*> AreasToSearch(const TIBF_File* file, TIBF_Area* only) {
    // The area given is used as it is and not looked up among the file's areas.
    return only ? std::vector<TIBF_Area*>{only} : AreasOf(file);
}

bool ClassMatches(const QString& classIdentifier, const QString& scope) {
    return rtl::SameText(classIdentifier, scope);
}

// The two levels and the answer of one check.
struct Levels {
    // level2 and result change only through Qualify, so they agree with each other. level1 may be
    // set earlier by a search that found a candidate.
    bool level1 = false;
    bool level2 = false;
    bool result = false;
    void Qualify() { level1 = level2 = result = true; }
};

using AreaAndItem = std::pair<TIBF_Area*, TIBF_AreaItem*>;

// The items of a file by the class identifier a class scope matches (letter case
// folded as SameText folds it), each class's items in file order, area by area. A list
// of measures is qualified against the whole file with one index: a class scope then
// visits only the items it can apply to instead of every item of the file.
class ItemsByClass {
public:
    // The index holds bare pointers, so it is valid only while the file's areas and items stay in
    // place.
    explicit ItemsByClass(const TIBF_File* file) {
        for (TIBF_Area* a : AreasOf(file))
            for (TIBF_AreaItem* i : ItemsOf(a)) byClass[rtl::AsciiLowerCase(i->ClassIdentifier())].emplace_back(a, i);
    }
    const std::vector<AreaAndItem>& Of(const QString& scope) const {
        // A shared empty list lets a miss return a reference too; a reference to a local vector
        // would dangle.
        static const std::vector<AreaAndItem> none;
        // The scope must be folded exactly as the keys were, or look-ups would miss. For items of
        // class "Door", "Window" and "door", the scope "DOOR" finds the first and the third, in
        // that order.
        const auto found = byClass.constFind(rtl::AsciiLowerCase(scope));
        return found == byClass.constEnd() ? none : found.value();
    }

private:
    QHash<QString, std::vector<AreaAndItem>> byClass;
};

}  // namespace

// ---- pre- and post-conditions --------------------------------------------------------------

namespace {

// IsMeasureQualified over the file; with `byClass` (the file's items indexed), a class
// scope over the whole file visits only the items of its class, in the same order.
Levels QualifyMeasure(const TIBF_File* fileRef, const Measure* theMeasure, IMeasureConditionEngine& exengine,
                      TIBF_Area* testArea, TIBF_AreaItem* testAreaItem, bool usePostQualification,
                      const ItemsByClass* byClass) {
    Levels q;
    if (!theMeasure) return q;
    // Tree and scope are both taken from the same side, pre or post, so that they belong together.
    // A null tree means there is no condition to meet.
    const Expression* tree =
        usePostQualification ? theMeasure->postConditionParseTree.get() : theMeasure->preConditionParseTree.get();
    const QString& scope = usePostQualification ? theMeasure->postConditionScope : theMeasure->preConditionScope;
    const auto holds = [&](TIBF_Area* a, TIBF_AreaItem* i) { return exengine.ConditionHolds(tree, a, i); };
    const auto areas = [fileRef]() { return AreasOf(fileRef); };
    // Each item of the area (every area without one) that `take` accepts, until `visit` succeeds.
    const auto forItems = [&](TIBF_Area* only, const std::function<bool(TIBF_AreaItem*)>& take,
                              const std::function<bool(TIBF_Area*, TIBF_AreaItem*)>& visit) {
        // The return leaves both loops at once, so after the first success no further condition is
        // evaluated.
        for (TIBF_Area* a : AreasToSearch(fileRef, only))
            for (TIBF_AreaItem* i : ItemsOf(a))
                if (take(i) && visit(a, i)) return;
    };

    switch (ScopeFromString(scope)) {
        case TMeasureScopeKind::file:
            // File scope pays no heed to a test area or item: the condition is asked once, with
            // neither.
            if (!tree || holds(nullptr, nullptr)) q.Qualify();
            break;
        case TMeasureScopeKind::area:
            // Without a tree an area scope qualifies at once, even when the file has no areas.
            if (!tree) {
                q.Qualify();
            } else if (testArea) {
                // When an area is given it alone decides; a failed condition does not lead on to
                // the other areas.
                if (holds(testArea, nullptr)) q.Qualify();
            } else {
                for (TIBF_Area* a : areas())
                    if (holds(a, nullptr)) {
                        q.Qualify();
                        break;
                    }
            }
            break;
        case TMeasureScopeKind::classIdentifier: {
            const auto matches = [&scope](TIBF_AreaItem* i) { return ClassMatches(i->ClassIdentifier(), scope); };
            const auto visit = [&](TIBF_Area* a, TIBF_AreaItem* i) {
                // Finding an item of the class is enough for level 1. With two matching items, the
                // condition false on the first and true on the second, level1 is set at the first,
                // all three flags at the second, and the search ends there.
                q.level1 = true;
                if (!tree || holds(a, i)) q.Qualify();
                return q.result;
            };
            if (testAreaItem) {
                // A test item of another class leaves all levels false; no other item is tried in
                // its place.
                if (!matches(testAreaItem)) break;
                q.level1 = true;
                // The caller's area goes first, and the item's own area is passed only when none
                // was given.
                if (!tree || holds(testArea ? testArea : testAreaItem->Area(), testAreaItem)) q.Qualify();
            } else if (byClass && !testArea) {
                // The index spans the whole file, so it serves only when no test area narrows the
                // search; otherwise the items are filtered by class as they are walked.
                for (const auto& [a, i] : byClass->Of(scope))
                    if (visit(a, i)) break;
            } else {
                forItems(testArea, matches, visit);
            }
            break;
        }
        case TMeasureScopeKind::none:
            if (!tree) {
                q.Qualify();
            } else if (testAreaItem) {
                if (holds(testArea ? testArea : testAreaItem->Area(), testAreaItem)) q.Qualify();
            } else if (testArea) {
                // level1 is not set ahead of the condition here, so a failed search within one
                // area leaves all levels false. The search over the whole file below does set it
                // for the first item it meets.
                forItems(testArea, [](TIBF_AreaItem*) { return true; }, [&](TIBF_Area* a, TIBF_AreaItem* i) {
                    if (holds(a, i)) q.Qualify();
                    return q.result;
                });
            } else {
                forItems(nullptr, [](TIBF_AreaItem*) { return true; }, [&](TIBF_Area* a, TIBF_AreaItem* i) {
                    q.level1 = true;
                    if (holds(a, i)) q.Qualify();
                    return q.result;
                });
            }
            break;
    }
    return q;
}

}  // namespace

bool TMeasuresEngine::IsMeasureQualified(const Measure* theMeasure, IMeasureConditionEngine& exengine,
                                         bool& level1Qualification, bool& level2Qualification, TIBF_Area* testArea,
                                         TIBF_AreaItem* testAreaItem, bool usePostQualification) const {
    // Without an index a class scope walks the items directly. The condition engine belongs to the
    // caller, who must have set it up for this file.
    const Levels q =
        QualifyMeasure(fileRef, theMeasure, exengine, testArea, testAreaItem, usePostQualification, nullptr);
    level1Qualification = q.level1;
    level2Qualification = q.level2;
    return q.result;
}

namespace {

// The added and exchanged view items of the areas searched (the one area given, else
// every area of the file), area by area in stored order, each with the new item its
// transformation brings, read when first needed and kept while the view item data
// stays as it was.
class NewViewItems {
public:
    struct Entry {
        const TProposalViewItemData* viewItem = nullptr;
        std::unique_ptr<TIBF_AreaItem> item;
        // Kept apart from `item` because a transformation may bring no item: the null is then
        // remembered and not asked for again.
        bool read = false;
    };
    struct OfArea {
        TIBF_Area* area = nullptr;
        std::vector<Entry> entries;
    };

    // Nothing is collected until Areas() is called. The engine is held by reference and must
    // outlive this object.
    NewViewItems(const TMeasuresEngine& engine, TIBF_Area* only) : engine(engine), only(only) {}

    // Areas without new items are left out: no check finds anything in them.
    std::vector<OfArea>& Areas() {
        // The flag is tested and not whether `areas` is empty, so a file without new items is not
        // searched again. The entries point into the engine's view item data; once that changes, a
        // new object is needed.
        if (collected) return areas;
        collected = true;
        for (TIBF_Area* a : AreasToSearch(engine.FileRef(), only)) {
            const TProposalViewItemDataList* items = a ? engine.FindAreaViewItems(CompareIDText(a)) : nullptr;
            if (!items) continue;
            OfArea found{a, {}};
            for (const auto& v : *items)
                if (v->itemType == TProposalViewItemType::added || v->itemType == TProposalViewItemType::exchanged)
                    found.entries.push_back(Entry{v.get(), nullptr, false});
            // Moved because the entries hold unique_ptr members and cannot be copied.
            if (!found.entries.empty()) areas.push_back(std::move(found));
        }
        return areas;
    }
    // The entry keeps the item it reads, so the pointer returned is good as long as this object
    // lives.
    TIBF_AreaItem* ItemOf(Entry& entry) const {
        if (!entry.read) {
            entry.item = engine.GetTransformationNewItem(entry.viewItem);
            entry.read = true;
        }
        return entry.item.get();
    }

private:
    const TMeasuresEngine& engine;
    TIBF_Area* const only;
    bool collected = false;
    std::vector<OfArea> areas;
};

// IsMeasurePostQualified over the engine's file, the new items taken from `newItems`.
Levels PostQualifyMeasure(const TIBF_File* fileRef, const Measure* theMeasure, IMeasureConditionEngine& exengine,
                          NewViewItems& newItems, TIBF_Area* testArea, TIBF_AreaItem* testAreaItem) {
    Levels q;
    if (!theMeasure) return q;
    const Expression* tree = theMeasure->postConditionParseTree.get();
    const QString& scope = theMeasure->postConditionScope;
    // The local-data form goes with SetupFileData, the only setup the callers of this function
    // make. QualifyMeasure asks ConditionHolds instead.
    const auto holds = [&](TIBF_Area* a, TIBF_AreaItem* i) { return exengine.ConditionHoldsLocalData(tree, a, i); };
    // Each new item that `take` accepts, until `visit` succeeds.
    const auto forNewItems = [&](const std::function<bool(TIBF_AreaItem*)>& take,
                                 const std::function<bool(TIBF_Area*, TIBF_AreaItem*)>& visit) {
        for (NewViewItems::OfArea& a : newItems.Areas()) {
            for (NewViewItems::Entry& e : a.entries) {
                // New items are read one at a time as the search reaches them, so an early success
                // spares reading the rest. An entry that brings no item is passed over.
                TIBF_AreaItem* n = newItems.ItemOf(e);
                if (n && take(n) && visit(a.area, n)) return;
            }
        }
    };

    switch (ScopeFromString(scope)) {
        case TMeasureScopeKind::file:
            if (!tree || holds(nullptr, nullptr)) q.Qualify();
            break;
        case TMeasureScopeKind::area:
            if (!tree) {
                q.Qualify();
            } else if (testArea) {
                if (holds(testArea, nullptr)) q.Qualify();
            } else {
                // The file's own areas are walked here and not newItems.Areas(), which leaves out
                // areas that have no new items.
                for (TIBF_Area* a : AreasOf(fileRef))
                    if (holds(a, nullptr)) {
                        q.Qualify();
                        break;
                    }
            }
            break;
        case TMeasureScopeKind::classIdentifier: {
            const auto matches = [&scope](TIBF_AreaItem* i) { return ClassMatches(i->ClassIdentifier(), scope); };
            if (testAreaItem) {
                // A test item is judged as it was handed in; newItems is not consulted for it.
                if (!matches(testAreaItem)) break;
                q.level1 = true;
                if (!tree || holds(testArea ? testArea : testAreaItem->Area(), testAreaItem)) q.Qualify();
            } else if (!tree) {
                // The view items' own class identifiers decide.
                for (const NewViewItems::OfArea& a : newItems.Areas()) {
                    // No new item has to be read for this, as the class is compared on the view
                    // item itself. The inner loop runs on after a match, which is harmless because
                    // Qualify may be repeated; the outer loop then stops.
                    for (const NewViewItems::Entry& e : a.entries)
                        if (ClassMatches(e.viewItem->ClassIdentifier, scope)) q.Qualify();
                    if (q.result) break;
                }
            } else {
                forNewItems(matches, [&](TIBF_Area* a, TIBF_AreaItem* n) {
                    // Set before the condition is asked, so level 1 still reports that a new item
                    // of the class exists when no condition holds.
                    q.level1 = true;
                    if (holds(a, n)) q.Qualify();
                    return q.result;
                });
            }
            break;
        }
        case TMeasureScopeKind::none:
            if (!tree) {
                q.Qualify();
            } else if (testAreaItem) {
                // The history is consulted only when the area is given too; a deleted item then
                // leaves all levels false.
                if (testArea && IsItemDeleted(testAreaItem)) break;
                if (holds(testArea ? testArea : testAreaItem->Area(), testAreaItem)) q.Qualify();
            } else {
                // No area filter is needed here, because newItems was already built for the test
                // area or for the whole file. A failed search leaves level1 false, unlike the
                // class scope above.
                forNewItems([](TIBF_AreaItem*) { return true; }, [&](TIBF_Area* a, TIBF_AreaItem* n) {
                    if (holds(a, n)) q.Qualify();
                    return q.result;
                });
            }
            break;
    }
    return q;
}

}  // namespace

bool TMeasuresEngine::IsMeasurePostQualified(const Measure* theMeasure, bool& level1Qualification,
                                             bool& level2Qualification, TIBF_Area* testArea,
                                             TIBF_AreaItem* testAreaItem) const {
    // Cleared first, so that the return for a null measure leaves both outputs defined.
    level1Qualification = level2Qualification = false;
    if (!theMeasure) return false;
    const std::unique_ptr<IMeasureConditionEngine> exengine = ConditionEngine("IsMeasurePostQualified");
    exengine->SetupFileData(fileRef);
    // Limited to the test area when there is one, which is what confines the searches in
    // PostQualifyMeasure to it.
    NewViewItems newItems(*this, testArea);
    const Levels q = PostQualifyMeasure(fileRef, theMeasure, *exengine, newItems, testArea, testAreaItem);
    level1Qualification = q.level1;
    level2Qualification = q.level2;
    return q.result;
}

// Judges each measure against the view item data left by those before it: the data is initialised
// once, then each measure is applied and its post-condition checked before the next. The order of
// `measures` can therefore change the answers. The entries must not be null, since each id is read
// without a test.
std::vector<std::unique_ptr<TMeasureQualificationResult>> PostQualifyMeasuresInTurn(
    TMeasuresEngine& engine, const std::vector<Measure*>& measures) {
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.InitializeViewItemData();
    const std::unique_ptr<IMeasureConditionEngine> exengine = ConditionEngine("IsMeasurePostQualified");
    exengine->SetupFileData(engine.FileRef());
    std::unique_ptr<NewViewItems> newItems;
    // The count of analysed measures when newItems was built. If the first measure raises it from
    // 0 to 1 and the second leaves it at 1, the second uses the same collection and the items
    // already read; a count of 2 brings a new collection.
    size_t applied = 0;
    for (Measure* measure : measures) {
        auto result = std::make_unique<TMeasureQualificationResult>();
        result->measureID = measure->id;
        engine.CalculateViewItemDataForMeasureRecursively(measure->id);
        // A measure applied changes the view item data: its new items are collected again.
        if (!newItems || engine.AnalyzedMeasures().size() != applied) {
            // Replaced as a whole, because the old object points into view item data that may have
            // changed.
            newItems = std::make_unique<NewViewItems>(engine, nullptr);
            applied = engine.AnalyzedMeasures().size();
        }
        const Levels q = PostQualifyMeasure(engine.FileRef(), measure, *exengine, *newItems, nullptr, nullptr);
        result->level1Qualified = q.level1;
        result->level2Qualified = q.level2;
        results.push_back(std::move(result));
    }
    return results;
}

// ---- lists of qualified measures -------------------------------------------------------------

namespace {

// Appends to both lists, which the callers clear beforehand. Each non-null measure gets a result,
// qualified or not, but only the qualified ones join qualifiedMeasures, as borrowed pointers. The
// lists can thus differ in length: match them by measureID, not by position.
void CheckEach(const TIBF_File* fileRef, const std::vector<Measure*>& testMeasures,
               IMeasureConditionEngine& exengine, TIBF_Area* testArea, TIBF_AreaItem* testItem,
               const ItemsByClass* byClass, std::vector<Measure*>& qualifiedMeasures,
               std::vector<std::unique_ptr<TMeasureQualificationResult>>& qualificationResults) {
    for (Measure* m : testMeasures) {
        if (!m) continue;
        auto result = std::make_unique<TMeasureQualificationResult>();
        result->measureID = m->id;
        const Levels q = QualifyMeasure(fileRef, m, exengine, testArea, testItem, false, byClass);
        if (q.result) qualifiedMeasures.push_back(m);
        result->level1Qualified = q.level1;
        result->level2Qualified = q.level2;
        qualificationResults.push_back(std::move(result));
    }
}

}  // namespace

void TMeasuresEngine::GetListOfPrequalifiedMeasures(
    const std::vector<Measure*>& testMeasures, std::vector<Measure*>& qualifiedMeasures,
    std::vector<std::unique_ptr<TMeasureQualificationResult>>& qualificationResults) const {
    // testMeasures must not be the same vector as qualifiedMeasures, or this would empty the input
    // before it is read.
    qualifiedMeasures.clear();
    qualificationResults.clear();
    const std::unique_ptr<IMeasureConditionEngine> exengine = ConditionEngine("GetListOfPrequalifiedMeasures");
    exengine->SetupCompleteData(fileRef);
    // Built once for the whole list, after which each class scope costs one look-up and the items
    // of that class.
    const ItemsByClass byClass(fileRef);
    CheckEach(fileRef, testMeasures, *exengine, nullptr, nullptr, &byClass, qualifiedMeasures, qualificationResults);
}

void TMeasuresEngine::GetListOfPrequalifiedMeasuresForSpecificAreaItem(
    const std::vector<Measure*>& testMeasures, TIBF_AreaItem* testItem, TIBF_Area* testArea,
    std::vector<Measure*>& qualifiedMeasures,
    std::vector<std::unique_ptr<TMeasureQualificationResult>>& qualificationResults) const {
    qualifiedMeasures.clear();
    qualificationResults.clear();
    // A deleted item gives two empty lists, not a list of failed results. The lists are cleared
    // before this return so that no earlier answers remain in them.
    if (IsItemDeleted(testItem)) return;
    const std::unique_ptr<IMeasureConditionEngine> exengine =
        ConditionEngine("GetListOfPrequalifiedMeasuresForSpecificAreaItem");
    exengine->SetupSpecificBOItemData(fileRef, testItem, testArea);
    // No index is passed, as with a test item a class scope compares just that item.
    CheckEach(fileRef, testMeasures, *exengine, testArea, testItem, nullptr, qualifiedMeasures, qualificationResults);
}

void TMeasuresEngine::GetListOfPrequalifiedMeasuresForSpecificArea(const std::vector<Measure*>& testMeasures,
                                                                   TIBF_Area* testArea,
                                                                   std::vector<Measure*>& qualifiedMeasures) const {
    qualifiedMeasures.clear();
    const std::unique_ptr<IMeasureConditionEngine> exengine =
        ConditionEngine("GetListOfPrequalifiedMeasuresForSpecificArea");
    exengine->SetupFileData(fileRef);
    for (Measure* m : testMeasures) {
        if (!m) continue;
        // A null tree settles the test below at once, so a measure without a condition qualifies
        // whatever its scope text. With a tree, letter case counts: "scopefile" does not match
        // here, although ScopeFromString accepts it.
        const Expression* tree = m->preConditionParseTree.get();
        // Only the scopes written exactly so are evaluated here; class scopes never qualify.
        if (!tree ||
            (m->preConditionScope == QLatin1String("scopeFile") &&
             exengine->ConditionHoldsLocalData(tree, nullptr, nullptr)) ||
            (m->preConditionScope == QLatin1String("scopeArea") &&
             exengine->ConditionHoldsLocalData(tree, testArea, nullptr)))
            qualifiedMeasures.push_back(m);
    }
}

// ---- automatic replacements --------------------------------------------------------------------

std::vector<AutomaticAreaItemReplacement*> TMeasuresEngine::GetAutomaticReplacementItems(Measure* theMeasure,
                                                                                          TIBF_AreaItem* testItem,
                                                                                          TIBF_Area* testArea) const {
    std::vector<AutomaticAreaItemReplacement*> result;
    // An item or an area is enough. With the item alone its own area is used; with the area alone
    // the conditions are asked with a null item.
    if (!theMeasure || (!testItem && !testArea) || theMeasure->automaticAreaItems.IsEmpty()) return result;
    const std::unique_ptr<IMeasureConditionEngine> exengine = ConditionEngine("GetAutomaticReplacementItems");
    exengine->SetupCompleteData(fileRef);
    TIBF_Area* area = testArea ? testArea : testItem->Area();
    int32_t index = 0;
    for (AutomaticAreaItemReplacement* r : theMeasure->automaticAreaItems) {
        // Counted before null entries are skipped, so it is the true place in automaticAreaItems:
        // for an entry, a null and an entry, the last one gets 2.
        const int32_t position = index++;
        if (!r) continue;
        // Written into the measure's own entry, even when its condition then fails, so the measure
        // passed in is changed by this query.
        r->arrayIndex = position;
        if (!r->choiceConditionParseTree || exengine->ConditionHolds(r->choiceConditionParseTree.get(), area, testItem))
            result.push_back(r);
    }
    return result;
}

bool TMeasuresEngine::TryGetAutomaticReplacementItem(Measure* theMeasure, TIBF_AreaItem* testItem,
                                                     AutomaticAreaItemReplacement*& replacementItem) const {
    // Cleared first, so a false answer comes with a null replacement. Otherwise the first entry in
    // list order that applies is taken, still owned by the measure, and its arrayIndex is not set
    // here.
    replacementItem = nullptr;
    if (!theMeasure || !testItem || theMeasure->automaticAreaItems.IsEmpty()) return false;
    const std::unique_ptr<IMeasureConditionEngine> exengine = ConditionEngine("TryGetAutomaticReplacementItem");
    exengine->SetupCompleteData(fileRef);
    for (AutomaticAreaItemReplacement* r : theMeasure->automaticAreaItems) {
        if (!r) continue;
        // A replacement without a choice condition always applies.
        if (!r->choiceConditionParseTree ||
            exengine->ConditionHolds(r->choiceConditionParseTree.get(), testItem->Area(), testItem)) {
            replacementItem = r;
            return true;
        }
    }
    return false;
}

// Tells whether some template measure that qualifies for the item also offers a replacement that
// applies to it. The pre-conditions are checked for all templates first, then the replacements of
// the qualified ones until one is found.
bool TMeasuresEngine::CheckProgramHasAutomaticReplacementItemsForAreaItem(TIBF_AreaItem* testItem) const {
    if (!testItem) return false;
    // `all` and `qualified` hold bare pointers reached through this object, so it has to live
    // until the last loop is done.
    TMeasureTemplates templates;
    templates.SetFile(fileRef, false);
    std::vector<Measure*> all;
    for (TMeasures* set : templates.measures)
        for (Measure* m : set->items)
            if (m) all.push_back(m);
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    // For a deleted item this leaves `qualified` empty, and the answer is then false.
    GetListOfPrequalifiedMeasuresForSpecificAreaItem(all, testItem, testItem->Area(), qualified, results);
    // Each call sets up a condition engine of its own with the complete file data, so stopping at
    // the first hit saves real work.
    for (Measure* m : qualified)
        if (!GetAutomaticReplacementItems(m, testItem, nullptr).empty()) return true;
    return false;
}

void TMeasuresEngine::IsMeasureApplicableForPreCondition(const Measure*, const std::vector<TIBF_AreaItem*>&) const {
    throw rtl::Exception(QStringLiteral("Method needs to be converted to class identifiers"));
}

void TMeasuresEngine::IsMeasureApplicableForPreConditionAndSpecificAreaItem(const Measure*, TIBF_AreaItem*) const {
    throw rtl::Exception(QStringLiteral("Method needs to be converted to class identifiers"));
}
