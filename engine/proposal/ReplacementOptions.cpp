// Items with the options the measures offer for them, per area and merged over the
// file; the new items of transformations with their counts; installation progress.

#include "engine/proposal/ReplacementOptions.h"

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/PooledBlocks.h"
#include "engine/proposal/internal/FoldedText.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "casefile/ObjectDetails.h"
#include "casefile/StageHelpers.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <optional>

using proposal_detail::ReadTransportItem;
using proposal_detail::ViewTransportItem;

namespace {

// Title of the file items that stand for added items: such a row has no existing area item whose
// name could be shown, so MergeAddedItemsIntoFileItems puts this text in its place.
const QString kAdditionalRecommendation = QStringLiteral("--Additional Recommendation--");

// Counts shown and merged are at least 1.
int32_t AtLeastOne(int32_t count) { return count < 1 ? 1 : count; }

// The area's AreaCount (unset as 0), raised to 1.
int32_t AreaMultiplicity(const TIBF_Area* area) { return AtLeastOne(area->AreaCount().ValueOrDefault(0)); }

}  // namespace

// The measures of one call with what the call looks up often: the live targets of
// the options by item hash and area, the areas by compare id and the new item of
// each transformation, read once.
class OptionsCollector {
public:
    // Builds the look-up tables once, so that collecting many areas does not walk the measures
    // again for each. The tables hold plain pointers into the engine's measures and the file's
    // areas, so neither may be changed or freed while the collector is in use.
    OptionsCollector(const TMeasuresEngine& engine, bool useProposalMeasures, const QString& proposalID)
        : engine(engine),
          file(engine.fileRef),
          measures(useProposalMeasures ? engine.GetMeasuresForProposal(proposalID) : engine.GetCollectorMeasures()) {
        // The live targets of the options, in measure, transformation and target
        // order: of "exchange" and "associated" by item hash and exact area id, of
        // "add" by area id ignoring case.
        std::vector<QString> newItemTexts;
        // Walking the measures in their own order is what gives the options of an item their order
        // later; the first exchange option becomes the shown recommendation, so the order matters
        // to callers.
        for (Measure* m : measures) {
            for (TransformationV1* t : m->transformations) {
                // Entries that pass this test have a filter and an action, and CollectArea and
                // NewOption rely on that: they dereference both without testing again.
                if (!t || !t->filter || !t->actionV1) continue;
                // An exchange or associated transformation offers an option to existing items only
                // when its filter works by item hash; with another filter mode it gets no entry
                // here.
                const bool byItem = t->filter->filterMode == QLatin1String("hash") &&
                                    (t->operation == QLatin1String("exchange") ||
                                     t->operation == QLatin1String("associated"));
                // An addition needs no hash filter, since there is no existing item to match; the
                // area alone decides where it appears.
                const bool added = t->operation == QLatin1String("add");
                if (!byItem && !added) continue;
                // Set by the first target that is not deleted. A transformation whose targets are
                // all deleted offers no option, so its new item need not be decoded ahead.
                bool live = false;
                for (AreaTarget* target : t->actionV1->targets) {
                    if (!target || target->isDeleted) continue;
                    live = true;
                    // This table is keyed by the area id as written, while additions use folded
                    // text. An id that differs only in case therefore finds the additions of an
                    // area but not its hash options.
                    if (byItem)
                        byAreaAndHash[target->areaCompareID].Of(t->filter->filterHash).push_back({m, t, target});
                    else
                        addsByArea[{target->areaCompareID}].push_back({m, t, target});
                }
                // The text is gathered once per transformation, after its targets were walked, and
                // not once per target.
                if (live && !t->actionV1->jsonObject.isEmpty()) newItemTexts.push_back(t->actionV1->jsonObject);
            }
        }
        // The options read these transformations' new items: those met for the first
        // time (entering a screen of a large file) are decoded side by side.
        TDecodedAreaItems::Shared().DecodeAhead(newItemTexts);
        // Deleted areas are entered too; CollectArea tests for them after the look-up. Inserting
        // under an id already present replaces the area, which is how the last one wins.
        if (file)
            for (TIBF_Area* area : *file->Areas())
                if (area) areasByID.insert({CompareIDText(area)}, area);  // the last one stays
    }

    // One live target with the transformation and measure it belongs to. The three pointers are
    // borrowed and were tested for null before the entry was made.
    struct TargetEntry {
        Measure* measure;
        TransformationV1* transformation;
        AreaTarget* target;
    };
    // The options' live targets in one area id (exact), by item hash (exact), each
    // list in measure, transformation and target order. An area is targeted for a
    // few hashes: they are walked in a short list, which an index takes over when an
    // area has many. Looking up the area once and then each of its items' hashes
    // keeps the look-up per item to a comparison or two of short texts.
    class AreaTargets {
    public:
        // Returns the list of the hash and makes an empty one if there is none. The reference
        // holds only until a later call appends another list, because the growing vector may move
        // its elements; the constructor pushes to it at once.
        std::vector<TargetEntry>& Of(const QString& hash) {
            if (const size_t i = Position(hash); i < lists.size()) return lists[i].second;
            lists.push_back({hash, {}});
            // Once the index exists, a new list must be entered in it as well, or Position, which
            // then asks the index alone, would not find it.
            if (!index.isEmpty()) {
                index.insert(hash, lists.size() - 1);
            } else if (lists.size() > kListed) {
                // Runs once, when the ninth list arrives (9 > kListed): all nine positions go into
                // the index, 0 to 8. From then on the branch above adds the newcomers one by one.
                for (size_t i = 0; i < lists.size(); ++i) index.insert(lists[i].first, i);
            }
            return lists.back().second;
        }
        // Null means that no live target names this hash in the area, so the item has no options.
        // The pointer stays good after construction, because the lists no longer grow then.
        const std::vector<TargetEntry>* Find(const QString& hash) const {
            const size_t i = Position(hash);
            return i < lists.size() ? &lists[i].second : nullptr;
        }

    private:
        static constexpr size_t kListed = 8;
        std::vector<std::pair<QString, std::vector<TargetEntry>>> lists;
        QHash<QString, size_t> index;  // empty while the list is short

        // The position of the hash's list; past the end for none.
        size_t Position(const QString& hash) const {
            // A missing hash gives the size of the list, the same past-the-end answer as the walk
            // below, so callers have a single test for both forms.
            if (!index.isEmpty()) return index.value(hash, lists.size());
            for (size_t i = 0; i < lists.size(); ++i)
                if (lists[i].first == hash) return i;
            return lists.size();
        }
    };

    // GetAreaForID: the last area of that compare id, ignoring case.
    TIBF_Area* AreaForID(const QString& areaID) const { return areasByID.value({areaID}, nullptr); }

    // ---- one area ---------------------------------------------------------------------------

    // With `onlyHash`, the area's existing items of that hash only, and its added
    // items whose new item has that hash.
    std::unique_ptr<TAreaItemsAndOptions> CollectArea(const QString& areaID, const QString& classIdentifier,
                                                      const QString* onlyHash = nullptr) {
        // Existing items come first, in the order of the area, followed by the added items in
        // measure order. An unknown or deleted area gives a result that carries the id but no
        // rows.
        auto result = std::make_unique<TAreaItemsAndOptions>();
        result->areaID = areaID;
        TIBF_Area* area = AreaForID(areaID);
        // An area can only be found when there is a file, since the table of areas is filled from
        // it; after this test the file can be used without another check.
        if (!area || !IsAreaNotDeleted(area)) return result;
        // An empty class identifier lets all classes pass; otherwise classes are compared ignoring
        // case.
        const QString filter = classIdentifier.toLower();
        const auto passes = [&filter](const QString& cls) { return filter.isEmpty() || cls.toLower() == filter; };
        const TEnumFileType fileType = file->FileType();
        const int32_t multiplicity = AreaMultiplicity(area);

        // The stage test is kept from one area to the next and rebuilt only when the file type or
        // the engine's stage has changed, so collecting a whole file does not read the history
        // texts again for each area.
        if (!inStage || inStage->FileType() != fileType || inStage->StageID() != engine.lastFileStageID)
            inStage.emplace(fileType, engine.lastFileStageID);
        // The area is looked up once, outside the item loop; within it only the item hash is left
        // to find.
        const auto targeted = byAreaAndHash.constFind(areaID);
        const AreaTargets* areaTargets = targeted == byAreaAndHash.constEnd() ? nullptr : &targeted.value();
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            // The hash comparison stands first, so with onlyHash the items of other hashes are
            // dropped before the stage test is asked about them.
            if (!item || (onlyHash && item->AreaItemHashID() != *onlyHash) || !inStage->Contains(item) ||
                !passes(item->ClassIdentifier()))
                continue;
            auto r = std::make_unique<TAreaItemWithOptions>();
            r->areaItem = item;
            r->itemHash = item->AreaItemHashID();
            r->areaID = areaID;
            r->areaMultiplicity = multiplicity;
            if (const std::vector<TargetEntry>* found = areaTargets ? areaTargets->Find(r->itemHash) : nullptr) {
                // Each live target becomes an option of its own, so two measures that exchange the
                // same item give the row two options.
                for (const TargetEntry& entry : *found) {
                    const TransformationV1& t = *entry.transformation;
                    if (t.operation == QLatin1String("exchange")) {
                        // An exchange must pass the class filter by its transformation's class as
                        // well as by the item's own. The options of the associated kind below are
                        // not tested again.
                        if (!passes(t.filter->classIdentifier)) continue;
                        auto option = NewOption<TOptionalReplacement>(TProposalViewItemType::exchanged, *entry.measure, t,
                                                                      *entry.target);
                        // Items associated with this exchange hang under its option and do not
                        // become options of the row, so they are shown and counted together with
                        // the replacement they belong to.
                        for (TransformationV1* a : engine.FindAssociatedItems(entry.measure->id, t.id, areaID)) {
                            if (!a->filter || !passes(a->filter->classIdentifier) || !a->actionV1) continue;
                            for (const AreaTarget* at : a->actionV1->targets) {
                                // The associated transformation may have targets in several areas;
                                // only the live ones in this area count, and here the ids are
                                // compared ignoring case.
                                if (!at || at->isDeleted || !rtl::SameText(at->areaCompareID, areaID)) continue;
                                option->associatedItems.push_back(NewOption<TAssociatedItem>(
                                    TProposalViewItemType::associated, *entry.measure, *a, *at));
                            }
                        }
                        r->optionalReplacements.push_back(std::move(option));
                    } else {
                        // An associated transformation that names the existing item by hash is an
                        // option of the item itself, marked with its kind so that later steps can
                        // tell it from an exchange.
                        r->optionalReplacements.push_back(NewOption<TOptionalReplacement>(
                            TProposalViewItemType::associated, *entry.measure, t, *entry.target));
                    }
                }
            }
            // Items without options are kept as well; CollectFile leaves them out when its caller
            // asks for that.
            result->itemsAndOptions.push_back(std::move(r));
        }

        // Added items are filtered by the class of their transformation's filter.
        const auto added = addsByArea.constFind({areaID});
        if (added != addsByArea.constEnd()) {
            for (const TargetEntry& entry : added.value()) {
                const TransformationV1& t = *entry.transformation;
                if (!passes(t.filter->classIdentifier)) continue;
                // The row's areaItem is not set, and that is the mark of an added item:
                // CollectFile and the flattening both branch on it. Such a row has exactly one
                // option and no associated items.
                auto r = std::make_unique<TAreaItemWithOptions>();
                r->areaID = areaID;
                r->areaMultiplicity = multiplicity;
                r->optionalReplacements.push_back(
                    NewOption<TOptionalReplacement>(TProposalViewItemType::added, *entry.measure, t, *entry.target));
                // The hash of an added item is known only after its new item was read, so the
                // option has to be built before this test can be made. A text that cannot be read
                // leaves the hash empty.
                if (onlyHash && r->optionalReplacements.front()->itemHash != *onlyHash) continue;
                result->itemsAndOptions.push_back(std::move(r));
            }
        }
        return result;
    }

    // ---- the file --------------------------------------------------------------------------

    // The file's items with their options, merged over the areas (see
    // CollectItemsAndReplacementOptionsForFile); with `onlyHash`, the file items of
    // that hash only. A file item merges only with those of its own hash (the merge
    // keys hold it, and an added item joins the first file item of its new item's
    // hash), so these are exactly the whole file's items of that hash, in their order.
    void CollectFile(TFileItemsAndOptionsForProposal& result, bool deleteExistingOnly, const QString* onlyHash);

    // Puts one existing item of an area under a file item, either one made earlier or a new one.
    // The number of options is part of the key, so an item with two options does not join a file
    // item that has one. An item without options finds no key at all and gets a file item of its
    // own.
    void MergeAreaOptionsIntoFileItems(TFileItemsAndOptionsForProposal& fileItems, const TAreaItemWithOptions& r,
                                       const QString& a) {
        // Only a file item with options can share an option with r, and only when r
        // has one: the first file item (in the order they were made) with as many
        // options as r and one option of the same replacement and kind as one of r's.
        TFileItemWithOptions* target = nullptr;
        int first = 0;
        for (const auto& o : r.optionalReplacements) {
            const auto found =
                mergeIndex.constFind(MergeKey{r.itemHash, o->itemHash, r.optionalReplacements.size(), o->itemType});
            if (found == mergeIndex.constEnd()) continue;
            // Different options of r may lead to different file items; the one made first wins.
            // With matches of order 5 and then 2, the item of order 2 is taken, whichever option
            // found it.
            if (!target || found->order < first) {
                target = found->item;
                first = found->order;
            }
        }
        if (!target) {
            target = AppendFileItem(fileItems, r.areaItem->Name(), detailValues.First(r.areaItem),
                                    r.areaItem->AreaItemHashID(), r, true);
        }
        // The existing count is the number of items in one copy of the area; the area's copies are
        // kept apart in areaMultiplicity. An unset item count is entered as 1.
        AppendInstance(*target, r, a, AtLeastOne(r.areaItem->ItemCount().ValueOrDefault(0)), true);
    }

    // Puts one added item under a file item. Two areas that add the same new item share one file
    // item with two instances, provided the first file item of that hash was itself made from such
    // an addition.
    void MergeAddedItemsIntoFileItems(TFileItemsAndOptionsForProposal& fileItems, const TAreaItemWithOptions& r,
                                      const QString& a) {
        // The hash is taken from the first option, so a row without options cannot be placed and
        // is dropped.
        if (r.optionalReplacements.empty()) return;
        const QString& hash = r.optionalReplacements.front()->itemHash;
        TFileItemWithOptions* target = nullptr;
        // The table also holds the file items made from existing items, because CollectFile has
        // merged all of those before the first addition arrives here.
        if (TFileItemWithOptions* candidate = firstFileItemOfHash.value(hash, nullptr)) {
            // Only the first file item of the hash is tried, and every one of its
            // options must be among the added item's.
            bool all = candidate->similarityGroup->items.size() == r.optionalReplacements.size();
            for (const auto& g : candidate->similarityGroup->items) {
                if (!all) break;
                all = std::any_of(r.optionalReplacements.begin(), r.optionalReplacements.end(), [&](const auto& o) {
                    return g->replacementHash == o->itemHash && g->itemType == o->itemType;
                });
            }
            if (all) target = candidate;
        }
        if (!target) target = AppendFileItem(fileItems, kAdditionalRecommendation, QString(), hash, r, false);
        // The existing count is 0, since an addition replaces nothing; the counters of existing
        // items thus gain nothing from it.
        AppendInstance(*target, r, a, 0, false);
    }

    // ---- transformations with new items --------------------------------------------------------------

    // The "add", "associated" and "exchange" transformations that carry a new item.
    template <class F>
    void ForEachNewItemTransformation(F&& visit) const {
        // The visitor gets transformations whose targets may all be deleted and whose filter may
        // be null: neither is tested here, unlike in the constructor.
        for (Measure* m : measures) {
            for (TransformationV1* t : m->transformations) {
                if (!t || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
                const QString& op = t->operation;
                if (op == QLatin1String("add") || op == QLatin1String("associated") || op == QLatin1String("exchange"))
                    visit(*m, *t);
            }
        }
    }

    // GetAreaCount of the target's area: 1 for an unset or 0 AreaCount, 0 without area.
    int32_t TargetAreaCount(const AreaTarget& target) const {
        // An area that is not in the file gives 0, so a target pointing at it adds nothing to
        // totals that multiply by this count.
        return GetAreaCount(file, AreaForID(target.areaCompareID));
    }

    const TMeasuresEngine& engine;
    const TIBF_File* file;
    const std::vector<Measure*> measures;

private:
    // What an option needs of a transformation's new item.
    struct NewItemData {
        // Stays false when the text could not be read. The other fields are then at their
        // defaults, and NewOption leaves title, class and hash of the option unset.
        bool read = false;
        QString title;
        QString classIdentifier;
        QString itemHash;
        double materialCost = 0;
        double laborCost = 0;
    };

    // The new item of a transformation, read once per item text in a call (clones of
    // a measure carry the same texts); a text that is not readable is read, and
    // logged, for each transformation, as before.
    const NewItemData& NewItemOf(const TransformationV1& t) {
        // Looks first by transformation, then by text. The returned reference points into
        // newItems, a std::map whose elements do not move on insertion, so it stays valid while
        // further items are read.
        auto it = newItems.find(&t);
        if (it != newItems.end()) return it->second;
        const QString& text = t.actionV1->jsonObject;
        // An item already read for another transformation is copied into newItems, not returned
        // from the hash table, because a QHash may move its values when it grows.
        if (const auto read = newItemsByText.constFind(text); read != newItemsByText.constEnd())
            return newItems.emplace(&t, read.value()).first->second;
        NewItemData data;
        // The kept decoded item is read, not copied: nothing here changes it.
        if (std::shared_ptr<const TIBF_AreaItem> item = ViewTransportItem(t.actionV1->jsonObject, "CollectItemsAndReplacementOptions")) {
            data.read = true;
            data.title = item->Name();
            data.classIdentifier = item->ClassIdentifier();
            // The content hash of the new item, as a save would give it.
            IApplicationServices* app = Application();
            // Without application services the hash stored in the item is used. This hash decides
            // how options are merged over the areas and which added items an onlyHash call
            // returns.
            data.itemHash = app ? app->ContentHashOf(*item) : item->AreaItemHashID();
            data.materialCost = item->MaterialCost().ValueOrDefault(0);
            data.laborCost = item->LaborCost().ValueOrDefault(0);
        }
        // Only items that were read are shared by text. A failure is remembered for this
        // transformation alone, in the line below, so it is not tried and logged again for each of
        // its targets.
        if (data.read) newItemsByText.insert(text, data);
        return newItems.emplace(&t, data).first->second;
    }

    template <class Option>
    std::unique_ptr<Option> NewOption(TProposalViewItemType type, const Measure& m, const TransformationV1& t,
                                      const AreaTarget& target) {
        // Makes an option or an associated item from one target: the count and the used mark come
        // from the target, prices, taxes and funding from the action, and title, class and hash
        // from the new item. Both option types offer the same fields, hence the template.
        auto option = std::make_unique<Option>();
        const TransformationActionV1& a = *t.actionV1;
        option->itemType = type;
        option->count = target.count;
        option->responsibleMeasureID = m.id;
        option->transformationID = t.id;
        option->usedInProposal = target.usedInProposal;
        // These are figures for one unit. They are not multiplied by the count here.
        option->priceMaterial = a.unitItemPrice;
        option->priceLabor = a.unitInstallationPrice;
        option->costMaterial = a.unitItemCost;
        option->costLabor = a.unitInstallationCost;
        option->taxMaterial = a.unitMaterialTax;
        option->taxInstallation = a.unitInstallationTax;
        option->fundingSourceName = a.selectedFundingSourceName;
        const NewItemData& item = NewItemOf(t);
        if (item.read) {
            option->title = item.title;
            option->classIdentifier = item.classIdentifier;
            option->itemHash = item.itemHash;
            // A cost of 0 in the action counts as not given and is taken from the new item: action
            // 0 and item 12.5 give 12.5, while action 10 stays 10. Prices and taxes have no such
            // fallback, so a price of 0 stays 0.
            if (option->costMaterial == 0) option->costMaterial = item.materialCost;
            if (option->costLabor == 0) option->costLabor = item.laborCost;
        }
        return option;
    }

    // Makes a file item with one similarity entry per option of r and registers it for later
    // merges. Texts and prices come from this first row; rows merged in later add only an instance
    // and leave these figures alone.
    TFileItemWithOptions* AppendFileItem(TFileItemsAndOptionsForProposal& fileItems, const QString& title,
                                         const QString& detail, const QString& hash, const TAreaItemWithOptions& r,
                                         bool withAssociatedItems) {
        auto f = std::make_unique<TFileItemWithOptions>();
        f->areaItemTitle = title;
        f->areaItemDetail = detail;
        f->areaItemHash = hash;
        for (const auto& o : r.optionalReplacements) {
            auto g = std::make_unique<TOptionalFileReplacementSimilarityItem>();
            g->title = o->title;
            g->classIdentifier = o->classIdentifier;
            g->replacementHash = o->itemHash;
            g->itemType = o->itemType;
            g->costMaterial = o->costMaterial;
            g->costLabor = o->costLabor;
            g->priceMaterial = o->priceMaterial;
            g->priceLabor = o->priceLabor;
            g->taxMaterial = o->taxMaterial;
            g->taxInstallation = o->taxInstallation;
            g->fundingSourceName = o->fundingSourceName;
            g->measureID = o->responsibleMeasureID;
            g->transformationID = o->transformationID;
            // Rows of added items come here with false, as CollectArea attaches no associated
            // items to them.
            if (withAssociatedItems) {
                for (const auto& associated : o->associatedItems) {
                    auto s = std::make_unique<TAssociationSimilarityItem>();
                    s->title = associated->title;
                    s->classIdentifier = associated->classIdentifier;
                    s->costMaterial = associated->costMaterial;
                    s->costLabor = associated->costLabor;
                    s->priceMaterial = associated->priceMaterial;
                    s->priceLabor = associated->priceLabor;
                    s->taxMaterial = associated->taxMaterial;
                    s->taxInstallation = associated->taxInstallation;
                    s->fundingSourceName = associated->fundingSourceName;
                    s->measureID = associated->responsibleMeasureID;
                    s->transformationID = associated->transformationID;
                    g->associatedItems.push_back(std::move(s));
                }
            }
            f->similarityGroup->items.push_back(std::move(g));
        }
        // The address is taken before the move. The object itself stays where it is when the
        // vector grows, since the vector holds only the owning pointer, so the look-up tables can
        // keep this address.
        TFileItemWithOptions* added = f.get();
        fileItems.itemsAndOptions.push_back(std::move(f));
        // An entry already present is left alone, so the first file item of the hash remains the
        // candidate for additions. Items without options are entered too.
        if (!firstFileItemOfHash.contains(hash)) firstFileItemOfHash.insert(hash, added);
        if (!added->similarityGroup->items.empty()) {
            // The rank among the file items that have options; a lower number means made earlier,
            // which is what the merge compares.
            const int order = fileItemsWithOptions++;
            for (const auto& g : added->similarityGroup->items) {
                MergeKey key{hash, g->replacementHash, added->similarityGroup->items.size(), g->itemType};
                // One key per option, so a later row can find this item through any one of them. A
                // key that an earlier file item holds is not overwritten, which keeps the earliest
                // as the target.
                if (!mergeIndex.contains(key)) mergeIndex.insert(std::move(key), MergeCandidate{order, added});
            }
        }
        return added;
    }

    // Adds one row as an instance whose items stand in the order of the row's options. The
    // counters at the end of the file address an option by that position, so no option may be
    // skipped or reordered here.
    static void AppendInstance(TFileItemWithOptions& f, const TAreaItemWithOptions& r, const QString& a,
                               int32_t existingItemCount, bool withAssociatedItems) {
        auto instance = std::make_unique<TOptionalFileReplacementSimilarityInstance>();
        instance->areaID = a;
        for (const auto& o : r.optionalReplacements) {
            auto item = std::make_unique<TOptionalFileReplacementSimilarityInstanceItem>();
            item->areaID = a;
            item->count = o->count;
            // The number of copies of the area is stored beside the count and not multiplied in,
            // so that the counters can give figures both for one copy and for all copies.
            item->areaMultiplicity = r.areaMultiplicity;
            // The same number is repeated on each option of the instance. Counters of existing
            // items must therefore read only one option, or an item with three options would count
            // three times.
            item->existingItemCount = existingItemCount;
            item->responsibleMeasureID = o->responsibleMeasureID;
            item->transformationID = o->transformationID;
            item->usedInProposal = o->usedInProposal;
            if (withAssociatedItems) {
                for (const auto& associated : o->associatedItems) {
                    auto s = std::make_unique<TAssociationSimilarityInstance>();
                    s->count = associated->count;
                    s->responsibleMeasureID = associated->responsibleMeasureID;
                    s->transformationID = associated->transformationID;
                    s->usedInProposal = associated->usedInProposal;
                    s->areaID = a;
                    s->areaMultiplicity = r.areaMultiplicity;
                    item->associatedItems.push_back(std::move(s));
                }
            }
            instance->items.push_back(std::move(item));
        }
        f.similarityInstances.push_back(std::move(instance));
    }

    QHash<QString, AreaTargets> byAreaAndHash;
    QHash<proposal_detail::FoldedText, std::vector<TargetEntry>> addsByArea;
    QHash<proposal_detail::FoldedText, TIBF_Area*> areasByID;
    // Which items are in the file's stage, each history text read once per collection.
    std::optional<TAreaItemStageTest> inStage;
    // Must remain a container that keeps its elements in place, because NewItemOf hands out
    // references into it.
    std::map<const TransformationV1*, NewItemData> newItems;
    QHash<QString, NewItemData> newItemsByText;
    proposal_detail::DetailValuesOfObjects detailValues;
    // The file items so far: the first of each hash, and those with options (the ones
    // an existing item's options can merge into) by their hash, their number of
    // options and the replacement hash and kind of each option, the first made kept.
    struct MergeKey {
        QString itemHash;
        QString replacementHash;
        size_t options;
        TProposalViewItemType itemType;
        bool operator==(const MergeKey& other) const {
            return options == other.options && itemType == other.itemType && itemHash == other.itemHash &&
                   replacementHash == other.replacementHash;
        }
        // Hashes the same four fields that the comparison uses; a field added to one has to be
        // added to the other, or equal keys could end up in different buckets.
        friend size_t qHash(const MergeKey& key, size_t seed) {
            return qHashMulti(seed, key.itemHash, key.replacementHash, key.options, int(key.itemType));
        }
    };
    struct MergeCandidate {
        int order;
        TFileItemWithOptions* item;
    };
    // These pointers belong to the result that CollectFile fills and are not cleared between
    // calls. A collector therefore serves one CollectFile call; a second one would merge into the
    // file items of the first result.
    QHash<QString, TFileItemWithOptions*> firstFileItemOfHash;
    QHash<MergeKey, MergeCandidate> mergeIndex;
    int fileItemsWithOptions = 0;
};

// ---- the engine's operations ------------------------------------------------------------------

std::unique_ptr<TAreaItemsAndOptions> TMeasuresEngine::CollectItemsAndReplacementOptionsForArea(
    const QString& areaID, bool useProposalMeasures, const QString& proposalID, const QString& classIdentifier) const {
    // Without a file the answer still carries the area id, so the caller gets an object and not
    // null.
    if (!fileRef) {
        auto empty = std::make_unique<TAreaItemsAndOptions>();
        empty->areaID = areaID;
        return empty;
    }
    OptionsCollector collector(*this, useProposalMeasures, proposalID);
    return collector.CollectArea(areaID, classIdentifier);
}

// Gives one result per id, in the order of the ids; an id that is repeated is collected again, and
// an unknown one gives a result without rows.
std::vector<std::unique_ptr<TAreaItemsAndOptions>> TMeasuresEngine::CollectItemsAndReplacementOptionsForAreas(
    const QStringList& areaIDs, bool useProposalMeasures, const QString& proposalID,
    const QString& classIdentifier) const {
    std::vector<std::unique_ptr<TAreaItemsAndOptions>> result;
    result.reserve(size_t(areaIDs.size()));
    if (!fileRef) {
        for (const QString& areaID : areaIDs) {
            auto empty = std::make_unique<TAreaItemsAndOptions>();
            empty->areaID = areaID;
            result.push_back(std::move(empty));
        }
        return result;
    }
    // One collector serves all the areas, so the tables are built once and a new item used in
    // several areas is read once.
    OptionsCollector collector(*this, useProposalMeasures, proposalID);
    for (const QString& areaID : areaIDs) result.push_back(collector.CollectArea(areaID, classIdentifier));
    return result;
}

// Turns the nested items, options and associations into a flat list of rows. An existing item
// comes first, then what is associated with its first exchange, then its own options of the
// associated kind. The rows point into aio, which must outlive them.
std::vector<std::unique_ptr<TFlattenedAreaItemsAndOptions>> TMeasuresEngine::FlattenItemsAndReplacementOptionsForArea(
    const TAreaItemsAndOptions& aio) const {
    std::vector<std::unique_ptr<TFlattenedAreaItemsAndOptions>> rows;
    const bool flattenedFile = configItem && configItem->isFlattenedFile;
    proposal_detail::DetailValuesOfObjects detailValues;  // the detail: the first of an item's detail values
    const auto row = [&rows](TFlattenedAreaItemsAndOptionsType kind, const TAreaItemWithOptions& r) {
        // Each row is an object of its own, so the pointer returned stays valid while further rows
        // are appended.
        rows.push_back(std::make_unique<TFlattenedAreaItemsAndOptions>());
        rows.back()->kind = kind;
        rows.back()->itemLink = &r;
        return rows.back().get();
    };
    // One row for each item associated with the given option. Here associationIndex is a position
    // in that option's associatedItems.
    const auto associatedRows = [&row](const TAreaItemWithOptions& r, int32_t optionIndex) {
        const TOptionalReplacement& option = *r.optionalReplacements[size_t(optionIndex)];
        for (size_t j = 0; j < option.associatedItems.size(); ++j) {
            const TAssociatedItem& associated = *option.associatedItems[j];
            TFlattenedAreaItemsAndOptions* a = row(TFlattenedAreaItemsAndOptionsType::isAssociated, r);
            a->name = associated.title;
            a->optionIndex = optionIndex;
            a->associationIndex = int32_t(j);
            a->itemCount = AtLeastOne(associated.count);
            a->classIdentifier = associated.classIdentifier;
        }
    };

    for (const auto& entry : aio.itemsAndOptions) {
        const TAreaItemWithOptions& r = *entry;
        const auto& options = r.optionalReplacements;
        // No area item means an addition: it is shown under the name of its new item, and without
        // any option there is nothing to show.
        if (!r.areaItem) {
            if (options.empty()) continue;
            TFlattenedAreaItemsAndOptions* added = row(TFlattenedAreaItemsAndOptionsType::isAdded, r);
            added->name = options.front()->title;
            added->itemCount = AtLeastOne(options.front()->count);
            added->optionIndex = 0;
            added->classIdentifier = options.front()->classIdentifier;
            associatedRows(r, 0);
            continue;
        }
        const TIBF_AreaItem& item = *r.areaItem;
        const int32_t itemCount = AtLeastOne(item.ItemCount().ValueOrDefault(0));
        // Finds the first exchange and counts all of them. For the options associated, exchange A,
        // exchange B this gives first = 1 and exchanges = 2: the row recommends A and says that
        // there are two to choose from.
        int32_t first = -1;
        int32_t exchanges = 0;
        for (size_t k = 0; k < options.size(); ++k) {
            if (options[k]->itemType != TProposalViewItemType::exchanged) continue;
            if (first < 0) first = int32_t(k);
            ++exchanges;
        }
        if (first >= 0) {
            TFlattenedAreaItemsAndOptions* existing = row(TFlattenedAreaItemsAndOptionsType::isExistingWithRecommendation, r);
            existing->name = item.Name();
            existing->detail = detailValues.First(&item);
            existing->recommendationName = options[size_t(first)]->title;
            // Counts the exchanges only; options of the associated kind get rows of their own
            // further down.
            existing->recommendationCount = exchanges;
            existing->itemCount = itemCount;
            existing->optionIndex = first;
            existing->operatingSchedule = item.Operating_Schedule().ValueOrDefault(0);
            existing->operatingScheduleInPeak = item.Operating_ScheduleInPeak().ValueOrDefault(0);
            existing->classIdentifier = item.ClassIdentifier();
            // Only the associations of the recommended exchange are listed. Those of the other
            // exchanges stay in the options.
            associatedRows(r, first);
        } else {
            TFlattenedAreaItemsAndOptions* existing = row(TFlattenedAreaItemsAndOptionsType::isExisting, r);
            existing->name = item.Name();
            existing->itemCount = itemCount;
            existing->operatingSchedule = item.Operating_Schedule().ValueOrDefault(0);
            existing->operatingScheduleInPeak = item.Operating_ScheduleInPeak().ValueOrDefault(0);
            existing->classIdentifier = item.ClassIdentifier();
            const QString note = item.AdditionalNote().ValueOrDefault();
            // The original name is looked up only in a flattened file and only for items without
            // an exchange. An empty note is passed over, so it is not logged as unreadable.
            if (flattenedFile && !note.isEmpty()) {
                // A note that is not readable leaves the row without its original name;
                // the list goes on.
                try {
                    // The name is taken over and the flag set only after the whole note was
                    // parsed, so a failure leaves both untouched.
                    const auto additional = json::JsonToObject<JSONModel_AdditionalNote>(QStringView(note));
                    existing->originalName = additional->name;
                    existing->hasOriginalName = true;
                } catch (const rtl::Exception& e) {
                    LogFormat(ltExcept,
                              QStringLiteral("TMeasuresEngine.FlattenItemsAndReplacementOptionsForArea: the additional "
                                             "note of item \"%s\" is not readable: %s"),
                              {item.Name(), e.Message()});
                }
            }
        }
        // This covers items with and without an exchange alike, as it follows both branches.
        for (size_t j = 0; j < options.size(); ++j) {
            if (options[j]->itemType != TProposalViewItemType::associated) continue;
            TFlattenedAreaItemsAndOptions* a = row(TFlattenedAreaItemsAndOptionsType::isAssociatedToExisting, r);
            a->name = options[j]->title;
            a->optionIndex = 0;
            // Here associationIndex is the position in the item's own options, unlike in the rows
            // made by associatedRows; the kind of the row tells a reader which list to look in.
            a->associationIndex = int32_t(j);
            a->itemCount = AtLeastOne(options[j]->count);
            a->classIdentifier = options[j]->classIdentifier;
        }
    }
    return rows;
}

// With deleteExistingOnly, items that have no options are left out, which shortens the list to
// what can be changed. Without a file the result has its proposal id and no items.
std::unique_ptr<TFileItemsAndOptionsForProposal> TMeasuresEngine::CollectItemsAndReplacementOptionsForFile(
    bool useProposalMeasures, const QString& proposalID, bool deleteExistingOnly) const {
    auto result = std::make_unique<TFileItemsAndOptionsForProposal>();
    result->proposalID = proposalID;
    if (!fileRef) return result;
    OptionsCollector collector(*this, useProposalMeasures, proposalID);
    collector.CollectFile(*result, deleteExistingOnly, nullptr);
    return result;
}

// Gives the entries of one item hash without collecting the rest of the file. It reads the
// collector measures, not those of a proposal, and leaves the result's proposal id unset. Items
// without options are left out.
std::unique_ptr<TFileItemsAndOptionsForProposal> CollectItemsAndReplacementOptionsForHash(const TMeasuresEngine& engine,
                                                                                         const QString& hash) {
    auto result = std::make_unique<TFileItemsAndOptionsForProposal>();
    if (!engine.FileRef()) return result;
    OptionsCollector collector(engine, false, QString());
    collector.CollectFile(*result, true, &hash);
    return result;
}

void OptionsCollector::CollectFile(TFileItemsAndOptionsForProposal& result, bool deleteExistingOnly,
                                   const QString* onlyHash) {
    // The file must not be null here; both callers return before they make a collector when the
    // engine has none.
    const TIBF_File* fileRef = file;
    // Each area's existing items are merged as soon as the area is collected, in area
    // order, and its rows freed; the added items are merged after all of them, in the
    // same order, so only their rows are kept until then.
    struct AddedRows {
        // The id is kept with the rows because the collected area they came from is freed at the
        // end of its turn in the loop.
        QString areaID;
        std::vector<std::unique_ptr<TAreaItemWithOptions>> rows;
    };
    std::vector<AddedRows> added;
    for (const TIBF_Area* area : *fileRef->Areas()) {
        if (!area || !IsAreaNotDeleted(area)) continue;
        // Targets find their area by this id, so an area without one could not be matched with any
        // option. It is logged and skipped, and the rest of the file is still collected.
        if (!area->CompareID().HasValue()) {
            LogFormat(ltExcept,
                      QStringLiteral("TMeasuresEngine.CollectItemsAndReplacementOptionsForFile: area \"%s\" has no "
                                     "CompareID and is left out"),
                      {area->Name()});
            continue;
        }
        const std::unique_ptr<TAreaItemsAndOptions> collected = CollectArea(CompareIDText(area), QString(), onlyHash);
        AddedRows addedRows{collected->areaID, {}};
        for (auto& r : collected->itemsAndOptions) {
            // With deleteExistingOnly the items without options are left out.
            if (deleteExistingOnly && r->optionalReplacements.empty()) continue;
            if (r->areaItem)
                MergeAreaOptionsIntoFileItems(result, *r, collected->areaID);
            else
                addedRows.rows.push_back(std::move(r));
        }
        if (!addedRows.rows.empty()) added.push_back(std::move(addedRows));
    }
    // Running this last means that when an existing item and an addition share a hash, the file
    // item of the existing one was made first and holds the place in firstFileItemOfHash.
    for (const AddedRows& area : added)
        for (const auto& r : area.rows) MergeAddedItemsIntoFileItems(result, *r, area.areaID);
}

// Lists the new items that the transformations bring into the file, each with its number over all
// areas and their copies. Equal new items of different transformations are not merged.
std::unique_ptr<TFileTransformationItems> TMeasuresEngine::CollectTransformationItemsForFile(
    bool useProposalMeasures, const QString& proposalID) const {
    auto result = std::make_unique<TFileTransformationItems>();
    if (!fileRef) return result;
    const OptionsCollector collector(*this, useProposalMeasures, proposalID);
    collector.ForEachNewItemTransformation([&](const Measure& m, const TransformationV1& t) {
        // Summed in 64 bits, so the product of two 32-bit counts cannot overflow. A target of 3 in
        // an area that exists twice and one of 1 in a single area give 3 x 2 + 1 x 1 = 7.
        int64_t total = 0;
        for (const AreaTarget* target : t.actionV1->targets)
            if (target && !target->isDeleted) total += int64_t(target->count) * collector.TargetAreaCount(*target);
        // Transformations with nothing to place are left out, and testing that first spares
        // decoding their item text.
        if (total <= 0) return;
        const std::shared_ptr<const TIBF_AreaItem> item =
            ViewTransportItem(t.actionV1->jsonObject, "CollectTransformationItemsForFile");
        // A new item that cannot be read has no title to show, so its transformation is left out
        // of the list.
        if (!item) return;
        auto entry = std::make_unique<TFileTransformationItem>();
        entry->title = item->Name();
        entry->totalCount = AddCount(0, total);
        entry->measureID = m.id;
        entry->transformationID = t.id;
        result->items.push_back(std::move(entry));
    });
    return result;
}

// Sums the planned pieces and those already done. A target counts as a whole: with planned counts
// of 6 and 4 and only the first one done, the result is 6 of 10.
void TMeasuresEngine::CollectInstallationProgressForFile(bool useProposalMeasures, const QString& proposalID,
                                                         int32_t& installedCount, int32_t& totalCount,
                                                         TEnumFileType fileType) const {
    // Both outputs are cleared first, so they are 0 and not left over from the caller when there
    // is no file.
    installedCount = 0;
    totalCount = 0;
    if (!fileRef) return;
    const OptionsCollector collector(*this, useProposalMeasures, proposalID);
    collector.ForEachNewItemTransformation([&](const Measure&, const TransformationV1& t) {
        for (const AreaTarget* target : t.actionV1->targets) {
            if (!target || target->isDeleted) continue;
            const int64_t planned = int64_t(target->count) * collector.TargetAreaCount(*target);
            totalCount = AddCount(totalCount, planned);
            // What counts as done depends on the file type: a recorded inspection state, a
            // recorded monitor inspection state, or for the remaining types an available indicator
            // of at least 1. For the two states any text that is not empty is enough; its content
            // is not looked at.
            bool done = false;
            if (fileType == TEnumFileType::VerificationData)
                done = !target->inspectionState.isEmpty();
            else if (fileType == TEnumFileType::MonitorInspection)
                done = !target->monitorInspectionState.isEmpty();
            else
                done = target->availableIndicator >= 1;
            if (done) installedCount = AddCount(installedCount, planned);
        }
    });
}

// The caller owns the item returned and may change it, in contrast to the shared read-only view
// used while collecting. Null when there is no view item or its transformation or action is not
// found.
std::unique_ptr<TIBF_AreaItem> TMeasuresEngine::GetTransformationNewItem(const TProposalViewItemData* viewItem) const {
    if (!viewItem) return nullptr;
    const TransformationV1* t = GetTransformation(viewItem->responsibleMeasureID, viewItem->transformationID);
    if (!t || !t->actionV1) return nullptr;
    return ReadTransportItem(t->actionV1->jsonObject, "GetTransformationNewItem");
}

// Compares ids and not addresses, so a copy of a transformation is recognised as well. The
// comparison is exact in case.
bool TMeasuresEngine::MeasureHasTransformation(const Measure* measure, const TransformationV1* transformation) {
    if (!measure || !transformation) return false;
    for (const TransformationV1* t : measure->transformations)
        if (t && t->id == transformation->id) return true;
    return false;
}

// Marks the first option of each item as used in the proposal. Marks that are already set are not
// cleared, and the items associated with the option are not marked here.
void TMeasuresEngine::UseAllFirstOptionsInProposal(const QString& proposalID) {
    const std::unique_ptr<TFileItemsAndOptionsForProposal> options =
        CollectItemsAndReplacementOptionsForFile(true, proposalID, true);
    for (const auto& f : options->itemsAndOptions) {
        for (const auto& instance : f->similarityInstances) {
            if (instance->items.empty()) continue;
            const TOptionalFileReplacementSimilarityInstanceItem& first = *instance->items.front();
            TransformationV1* t = GetTransformation(first.responsibleMeasureID, first.transformationID);
            if (!t || !t->actionV1) continue;
            // The whole transformation is marked, that is its targets in all areas, including
            // deleted ones; several instances that share a transformation just set the same marks
            // again.
            for (AreaTarget* target : t->actionV1->targets)
                if (target) target->usedInProposal = true;
        }
    }
}

// ---- counters of a file item ------------------------------------------------------------------------

namespace {

// The option at that position of an instance, or null when the index is negative or past the end.
// Instances of items without options have no entries, so the counters pass over them.
const TOptionalFileReplacementSimilarityInstanceItem* ItemAt(const TOptionalFileReplacementSimilarityInstance& instance,
                                                             int32_t index) {
    return index >= 0 && size_t(index) < instance.items.size() ? instance.items[size_t(index)].get() : nullptr;
}

// Sums the items associated with one option that come from the given transformation, multiplied by
// the area's copies. A null areaID takes all areas. The ids are compared ignoring case.
int32_t AssociatedCount(const TOptionalFileReplacementSimilarityInstanceItem& item, const QString& measureID,
                        const QString& transformationID, const QString* areaID) {
    int32_t count = 0;
    for (const auto& associated : item.associatedItems) {
        if (!rtl::SameText(associated->responsibleMeasureID, measureID) ||
            !rtl::SameText(associated->transformationID, transformationID))
            continue;
        if (areaID && !rtl::SameText(associated->areaID, *areaID)) continue;
        count = AddCount(count, int64_t(associated->count) * item.areaMultiplicity);
    }
    return count;
}

}  // namespace

// Counts each area once, however many copies it has. With 3 pieces in an area of two copies and 1
// in a single area the answer is 4, where GetTotalInstanceCount gives 7.
int32_t TFileItemWithOptions::GetInstanceCount(int32_t index) const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances)
        if (const auto* item = ItemAt(*instance, index)) count = AddCount(count, item->count);
    return count;
}

// Like GetInstanceCount but times the copies of each area; with doNotCountNotUsedItems, options
// not marked for the proposal are passed over.
int32_t TFileItemWithOptions::GetTotalInstanceCount(int32_t index, bool doNotCountNotUsedItems) const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances) {
        const auto* item = ItemAt(*instance, index);
        if (!item || (doNotCountNotUsedItems && !item->usedInProposal)) continue;
        count = AddCount(count, int64_t(item->count) * item->areaMultiplicity);
    }
    return count;
}

// Reads only the first option of each instance, as they all carry the same existing count.
// Instances without options have none to read and add 0, even though the items exist.
int32_t TFileItemWithOptions::GetExistingInstanceCount() const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances)
        if (const auto* item = ItemAt(*instance, 0)) count = AddCount(count, item->existingItemCount);
    return count;
}

// The existing items over all copies of the areas: 5 items in an area with three copies count 15
// here and 5 in GetExistingInstanceCount.
int32_t TFileItemWithOptions::GetTotalExistingInstanceCount() const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances)
        if (const auto* item = ItemAt(*instance, 0))
            count = AddCount(count, int64_t(item->existingItemCount) * item->areaMultiplicity);
    return count;
}

// replacementIndex chooses the option whose associations are counted, by its position in each
// instance; instances with fewer options add nothing.
int32_t TFileItemWithOptions::GetAssociateTotalInstanceCount(int32_t replacementIndex, const QString& measureID,
                                                             const QString& transformationID) const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances)
        if (const auto* item = ItemAt(*instance, replacementIndex))
            count = AddCount(count, AssociatedCount(*item, measureID, transformationID, nullptr));
    return count;
}

// The same sum limited to one area. The copies of that area are still multiplied in, so 2
// associated items in an area with three copies give 6.
int32_t TFileItemWithOptions::GetAssociateInstanceCountForArea(const QString& areaID, int32_t replacementIndex,
                                                               const QString& measureID,
                                                               const QString& transformationID) const {
    int32_t count = 0;
    for (const auto& instance : similarityInstances)
        if (const auto* item = ItemAt(*instance, replacementIndex))
            count = AddCount(count, AssociatedCount(*item, measureID, transformationID, &areaID));
    return count;
}

// ---- blocks of the calculation's objects --------------------------------------------------

PROPOSAL_POOLED_BLOCKS(TOptionalReplacement)
PROPOSAL_POOLED_BLOCKS(TAreaItemWithOptions)
PROPOSAL_POOLED_BLOCKS(TOptionalFileReplacementSimilarityItem)
PROPOSAL_POOLED_BLOCKS(TOptionalFileReplacementSimilarityGroup)
PROPOSAL_POOLED_BLOCKS(TOptionalFileReplacementSimilarityInstanceItem)
PROPOSAL_POOLED_BLOCKS(TOptionalFileReplacementSimilarityInstance)
PROPOSAL_POOLED_BLOCKS(TFileItemWithOptions)
