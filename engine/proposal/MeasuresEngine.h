#pragma once
// The measures and proposal engine of one project file.
//
// A caller creates an engine, binds it to a file (SetFile), works on the file's
// measures and proposals through the operations below, writes both documents back
// into the file (UpdateFile), has the file saved and frees the engine. Every caller
// makes its own short-lived engine and uses it from one thread; nothing is locked.
//
// Collector measures (usage empty or "Collection") are what the user recorded for
// the file; proposal clones (usage "Proposal") are a proposal's copies of them, each
// naming its collector in collectorMeasureID. Equalising brings a proposal's clones
// in step with the collectors: costs, notes and area targets are copied, the clones'
// prices stay, so every proposal keeps its own prices.
//
// Look-ups walk the documents in stored order and the first match wins. Each
// operation says how it compares identifiers: "ignoring case" (ASCII letters) or
// "exactly". Operations given an identifier that names nothing do nothing and answer
// none, false, empty text or an empty list. Measures, transformations, targets and
// proposals handed out belong to the engine's documents; lists handed out are new
// and belong to the caller, their elements do not.
//
// Transformations are retired softly: DeleteTransformation marks every area target
// deleted, and a transformation whose first target is deleted counts as absent
// (GetTransformation). Read-only targets are never retired by RemoveOccurence.

#include "documents/MeasuresAndProposals.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBF_File;
class TIBF_Area;
class TIBF_AreaItem;
class TUniqueAreas;
class JSONModel_FileConfigItems;
class JSONModel_FileConfigItem;
class ProposalResultProjections;
enum class TEnumFileType : int32_t;
// engine/proposal/ViewItemData.h
class TAreaViewItemDataCollection;
class TProposalViewItemData;
// engine/proposal/UniqueViewItems.h
class TFileVIDProjection;
class TUniqueVIDItem;
// engine/proposal/ReplacementOptions.h
class TAreaItemsAndOptions;
class TFlattenedAreaItemsAndOptions;
class TFileItemsAndOptionsForProposal;
class TFileTransformationItems;
// engine/proposal/MeasureQualification.h
class TMeasureQualificationResult;
class IMeasureConditionEngine;
// documents/ProposalDocuments.h
struct ProposalDocumentBuffers;
namespace proposal_detail {
template <class Note>
class PositionNotes;
}
class TStoredDocumentForm;

// One recommendation note of a collector transformation.
struct TRecommendedNoteInfo {
    QString measureID;
    QString transformationID;
    QString note;
    QString recommendedItemName;  // Name of the transformation's new item; empty when none is read
};

class TMeasuresEngine : public rtl::TObject {
public:
    // Unbound: no documents, GetMeasure answers none.
    TMeasuresEngine();
    // Frees the documents and what was built from the file; writes nothing back.
    ~TMeasuresEngine() override;
    TMeasuresEngine(const TMeasuresEngine&) = delete;
    TMeasuresEngine& operator=(const TMeasuresEngine&) = delete;

    // ---- life cycle ------------------------------------------------------------------

    // Binds the engine to the file, dropping the documents of an earlier file
    // unwritten: groups the file's areas, reads its measures and proposals documents
    // (no value, empty text and "null" give empty documents), reads its
    // configuration and gives every measure read without them the default handling
    // records. False when a document is not readable (text that is no JSON object):
    // that is logged, the engine works on an empty document in its place and
    // UpdateFile writes neither document. A configuration that is not readable is
    // logged and read as empty. A null file unbinds the engine and answers false.
    bool SetFile(TIBF_File* theFile);
    // Writes the measures document into FileMeasures, then the proposals document
    // into FileProposals, through the file's setters (the changes are reported);
    // nothing is saved. A stored text that holds the document's content (in another
    // form, such as the server's) stays as it is. The texts replaced are kept to be
    // written over by the next call, when nothing else holds them. False, with a log
    // line and both texts left as stored, when the engine is unbound or a document was
    // not readable at SetFile.
    bool UpdateFile();
    // Whether the documents hold other content than the file stores, so that UpdateFile
    // has something to store: not when a stored text holds its document's content, nor
    // while a document is as it was read from a text that lacked only what reading
    // supplied (the measures' default handling records; an empty document for no
    // text). True when a document was not readable (UpdateFile says why it writes
    // nothing); false when unbound.
    bool DocumentsDifferFromStored() const;
    // Both documents of the bound file were read.
    bool IsFileRead() const { return fileRef && measuresRead && proposalsRead; }
    TIBF_File* FileRef() const { return fileRef; }
    // Whether the bound file's stored results text stays when the results are written
    // again (StoreProposalResultsFromEngine); known until SetFile.
    TStoredDocumentForm& ResultsForm() const;
    // The file's areas grouped by compare id (built by SetFile); null when unbound.
    const TUniqueAreas* UniqueAreas() const { return uniqueAreas.get(); }
    // The configuration entry of the file's last stage, and that stage's id (0
    // without one); null when unbound.
    JSONModel_FileConfigItem* ConfigItem() const { return configItem; }
    int32_t LastFileStageID() const { return lastFileStageID; }

    // ---- measures ----------------------------------------------------------------------

    // The measures document; null when unbound. Measures are added to and taken out of
    // its list through the engine's operations (AddMeasure, DeleteMeasure ...), which
    // keep the engine's look-up by id in step.
    TMeasures* GetMeasures() const { return fileMeasures.get(); }
    // The first measure whose id equals `measureID` ignoring case.
    Measure* GetMeasure(const QString& measureID) const;
    // Appends a deep copy of `theMeasure` (from any document; it is not changed) with
    // a fresh id and fresh incentive ids; transformation ids are kept. For a proposal
    // its collectorMeasureID becomes the source's id and its usage "Proposal", else
    // its templateMeasureID the source's id and its usage "Collection". Answers the
    // new id (empty text when unbound or without measure).
    QString AddMeasure(const Measure* theMeasure, bool useForProposal);
    // Removes and frees the first measure whose id equals `measureID` exactly, then
    // the first occurrence of that id from every proposal's measureIDs and every
    // remaining measure's scopeMeasureID list.
    void DeleteMeasure(const QString& measureID);
    // The measures whose usage is empty or exactly "Collection", in stored order.
    std::vector<Measure*> GetCollectorMeasures() const;
    // Every measure reachable from `measureID` through scopeMeasureID, each once and
    // after all of its dependencies, the measure itself last. Ids naming no measure
    // are skipped; a dependency back onto a measure still being walked (a cycle) is
    // cut and logged once.
    std::vector<Measure*> GetMeasureDependencyList(const QString& measureID) const;
    // Collector "add" and "exchange" transformations whose first target is not
    // deleted and whose note has at least 16 characters.
    int GetRecommendedNoteCount() const;
    // Every collector "add" or "exchange" transformation with a non-empty note, in
    // measure and transformation order (deleted ones included).
    std::vector<TRecommendedNoteInfo> GetRecommendedNotes() const;
    // The measure holding a manual incentive (searched first, in all measures) or
    // else a calculated incentive with exactly that id.
    Measure* FindMeasureForIncentive(const QString& incentiveID) const;
    // The id of the measure's first transformation (deleted ones included) with a
    // filter whose filterHash equals `areaItemHash` exactly.
    bool TryGetTransformationForAreaItem(const QString& measureID, const QString& areaItemHash,
                                         QString& transformationID) const;
    // Over all measures: how many have such a transformation, and the first of them.
    bool TryGetMeasureForAreaItem(const QString& areaItemHash, QString& measureID, int& measureCount) const;

    // ---- proposals ---------------------------------------------------------------------

    // The proposals document; null when unbound.
    Proposals* GetProposals() const { return fileProposals.get(); }
    // The first proposal whose id equals `id` ignoring case.
    Proposal* GetProposal(const QString& id) const;
    // A new proposal (fresh id) with a clone of every collector measure, stamped by
    // UpdateLastChanged; answers its id (empty text when unbound).
    QString AddProposal(const QString& title, const QString& assumptions);
    // Removes the first proposal whose id equals `id` exactly, after deleting each of
    // the measures it lists (DeleteMeasure).
    void DeleteProposal(const QString& id);
    // The measures the proposal lists with everything they depend on, each once,
    // dependencies first, otherwise in measureIDs order.
    std::vector<Measure*> GetMeasuresForProposal(const QString& proposalID) const;
    // Appends `measureID` to the proposal's measureIDs when both exist (no check for
    // an id already listed).
    void AddMeasureToProposal(const QString& proposalID, const QString& measureID);
    // A clone of every collector measure, each listed in the proposal.
    void AddCollectorMeasureClonesToProposal(const QString& proposalID);
    // Every measure of GetMeasuresForProposal has usage exactly "Proposal".
    bool CheckProposalOnlyContainsProposalMeasures(const QString& proposalD) const;
    // Brings the proposal's clones in step with the collector measures: a clone for
    // every collector that has none (appended to measureIDs), a copy of every
    // collector transformation the clone lacks, and for every transformation both
    // hold: the collector's new item, costs and note, and per area the count and
    // state of the collector's target (the clone's target then counts in the
    // proposal). Prices, taxes, incentives, funding source and lifetime of the clone
    // stay. Nothing is removed.
    void EqualizeProposalMeasures(const QString& proposalID);
    // Two new-item texts hold the same item: equal texts, or texts that read to items
    // written alike (the server's form and this program's of one item). A text that
    // does not read holds no item like any other. Answers are kept by the pair of
    // texts until SetFile.
    bool SameNewItem(const QString& a, const QString& b);
    // Copies the unit installation and item costs and prices of every transformation
    // of the source proposal's measures into the matching transformation of the
    // target proposal's clone of the same collector.
    void CopyProposalCostAndPricing(const QString& fromProposalID, const QString& toProposalID);
    // lastChanged := the device's local time as "yyyy-mm-ddThh:nn:ss.zzzZ" (local
    // clock value, "Z" all the same, as stored data has it); lastChangedUserOID := the
    // settings row's UserID (empty without one).
    void UpdateLastChanged(const QString& proposalID);

    // ---- additional cost items and incentives of a proposal ------------------------------

    // A new item (fresh id) appended to the proposal whose id equals `proposalID`
    // exactly; null when there is none.
    AdditionalCostItem* AddAddtionalProposalItem(const QString& proposalID);
    // Proposal found ignoring case, the item by its id exactly.
    AdditionalCostItem* GetAddtionalProposalItem(const QString& proposalID, const QString& itemID) const;
    void DeleteAddtionalProposalItem(const QString& proposalID, const QString& itemID);
    // The same three on additionalProposalIncentives.
    ManualIncentive* AddAdditionalProposalIncentive(const QString& proposalID);
    ManualIncentive* GetAdditionalProposalIncentive(const QString& proposalID, const QString& itemID) const;
    void DeleteAdditionalProposalIncentive(const QString& proposalID, const QString& itemID);

    // ---- incentives of measures ------------------------------------------------------------

    // The manual (calculated) incentives of the measures the proposal lists, measure
    // by measure in measureIDs order.
    std::vector<ManualIncentive*> GetMeasureIncentivesForProposalManual(const QString& proposalID) const;
    std::vector<CalculatedIncentive*> GetMeasureIncentivesForProposalCalculated(const QString& proposalID) const;
    // A new manual incentive (fresh id) of the measure (found ignoring case).
    ManualIncentive* AddMeasureIncentive(const QString& measureID);
    // Measure and incentive ids ignoring case.
    ManualIncentive* GetMeasureIncentiveManual(const QString& measureID, const QString& itemID) const;
    CalculatedIncentive* GetMeasureIncentiveCalculated(const QString& measureID, const QString& itemID) const;
    // Removes the first manual incentive with exactly that id, or only when there is
    // none, the first calculated one.
    void DeleteMeasureIncentive(const QString& measureID, const QString& itemID);

    // ---- conflicts ---------------------------------------------------------------------

    // One line per transformation of the measure (other than "add") that works on the
    // same existing items (hash and class identifier) in the same area as a
    // transformation of the proposal's measures: "\"<item>\" in Area \"<area>\" (from
    // Measure \"<title>\".)". `concurrencies` is emptied first. True when a line was
    // added.
    bool IsMeasureConcurrentWithProposal(const QString& proposalID, const QString& measureID,
                                         QStringList& concurrencies) const;
    // The Name of the first area of the file whose CompareID text equals `areaID`
    // ignoring case; empty text when none.
    QString GetAreaNameForGUID(const QString& areaID) const;

    // ---- transformations -----------------------------------------------------------------
    //
    // Transformation and area ids are compared ignoring case unless an operation says
    // "exactly"; item hashes always exactly. New ids are fresh 38-character GUID texts.

    // The first transformation of the measure whose id matches and whose first target
    // is not deleted (a transformation without targets qualifies).
    TransformationV1* GetTransformation(const QString& measureID, const QString& transformationID) const;
    // A deep copy (written as JSON and read back), id included.
    static std::unique_ptr<TransformationV1> CloneTransformation(const TransformationV1* transformation);
    // Appends the transformation, its userID set to the signed-in user's id, unless
    // the measure already holds one with exactly that id; a refused transformation is
    // freed. Answers the appended transformation or null.
    TransformationV1* AppendTransformation(Measure* measure, std::unique_ptr<TransformationV1> transformation);

    // New transformations without targets, appended to the measure; each answers the
    // new id, also when no measure has `measureID` (then nothing is stored). The item
    // text (Base64 transport form) becomes the new item: its costs, class identifier
    // and control mark are taken from it, the lifetime is the application's default.
    QString AppendExchangeItem(const QString& itemHash, const QString& itemJSON, const QString& measureID);
    QString AppendAddItem(const QString& itemJSON, const QString& measureID);
    QString AppendAssociateItem(const QString& associatedItemTransformationID, const QString& itemJSON,
                                const QString& measureID);
    QString AppendAssociateItemToExistingItem(const QString& itemHash, const QString& itemJSON,
                                              const QString& measureID);
    QString AppendChangeCountItem(const QString& itemHash, const QString& measureID);

    // The target of exactly that area gets the count and is revived, else a new target
    // is appended (the transformation found by GetTransformation).
    void AppendAreaTargetCount(const QString& transformationID, const QString& measureID, const QString& areaID,
                               int newCOunt);
    // The first target of the area, deleted or not, gets the count.
    void UpdateSpecificItemAreaTargetCount(const QString& itemID, const QString& measureID, const QString& areaID,
                                           int newCOunt);
    // The first target of the area, deleted or not, gets the schedule override.
    void UpdateOperatingScheduleInOccurence(const QString& transformationID, const QString& measureID,
                                            const QString& areaID, bool useOperatingSchedule,
                                            double newOperatingSchedule, double newOperatingScheduleInPeak);
    // The first target of the area that is not deleted.
    AreaTarget* GetOccurence(const QString& transformationID, const QString& measureID, const QString& areaID) const;
    // Moves the area's target of the transformation into a copy (new id) carrying
    // `itemJSON` as its new item; accessories in that area follow the copy. Answers the
    // copy's id, or empty text when the measure or transformation is missing.
    QString SplitTransformation(const QString& originalTransformationID, const QString& measureID,
                                const QString& areaID, const QString& itemJSON);
    // Retires the area's target (unless read-only) and the accessories' targets in
    // that area. True only for a transformation with an action without any target:
    // the caller then deletes it. `removableAssociatedTransformationIDs` is emptied.
    bool RemoveOccurence(const QString& transformationID, const QString& measureID, const QString& areaID,
                         QStringList& removableAssociatedTransformationIDs);
    // An area goes away: RemoveOccurence on every transformation; a measure without
    // transformations is deleted.
    void RemoveOccurenceInAllTransformations(const QString& areaID);
    // Existing items with the hash go away from the areas: RemoveOccurence on every
    // "hash" transformation of that hash whose first target is not read-only; one
    // answering true is taken out of its measure, and a measure emptied so is deleted.
    // A transformation's first target is retired after its other listed areas, so
    // every listed area is reached.
    void RemoveOccurencesForHashInAllTransformations(const QString& areaItemHash, const QStringList& areas);
    // Some "hash" transformation of the hash has a read-only first target.
    bool CheckForReadOnlyMeasures(const QString& areaItemHash) const;
    // filterHash of every "hash" transformation of the old hash := the new one; the
    // second only for transformations with a target (deleted or not) in one of `areas`.
    void ChangeHashInAllTransformations(const QString& areaItemHash, const QString& newHash);
    void ChangeHashInSpecificTransformations(const QString& areaItemHash, const QString& newHash,
                                             const QStringList& areas);
    // Marks every target of the measure's first transformation whose id equals
    // `itemID` exactly deleted; the transformation stays.
    void DeleteTransformation(const QString& itemID, const QString& measureID);
    // Costs, prices, taxes and funding source of the first transformation with the
    // id (deleted or not), also written into its new item; of a "remove"
    // transformation only optionalDeinstallationCost := installationCost.
    void UpdateItemCosts(const QString& itemID, double unitCost, double installationCost,
                         double maintananceItemCost, double maintananceItemInstallationCost,
                         double maintananceItemOtherCost, double unitPrice, double installationPrice,
                         double taxMaterial, double taxInstallation, const QString& measureID,
                         const QString& fundingSourceName);
    // A unit cost typed for a proposal belongs to the file's measure: the collector of
    // the measure (the measure itself when it is a collector; its collectorMeasureID,
    // ignoring case, for a proposal's clone) gets the unit item and installation cost
    // in the first transformation with the id (ignoring case, deleted or not) and in
    // that transformation's new item (MaterialCost, LaborCost). Every proposal's clone
    // takes them at its next equalising; prices, taxes and the other costs stay. False
    // when there is no such collector transformation with an action.
    bool UpdateCollectorItemCosts(const QString& itemID, double unitCost, double installationCost,
                                  const QString& measureID);
    // estimatedUnitLifetimeYears, unless the transformation is a "remove".
    void UpdateItemLifetime(const QString& itemID, double newLifetime, const QString& measureID);
    // The measure's "associated" transformations following exactly that
    // transformation with a live target of exactly that area (any area when empty).
    std::vector<TransformationV1*> FindAssociatedItems(const QString& searchMeasureID,
                                                       const QString& associatedTransformationID,
                                                       const QString& areaID) const;
    // The id of the first "changeCount" transformation of the hash, or empty text.
    QString FindChangeCountTransformation(const QString& itemHash, const QString& measureID) const;
    // A new item for the transformation with exactly that id: costs from it, prices
    // 0, the default lifetime. Answers empty text.
    QString ExchangeJSONItemInTransformation(const QString& itemJSON, const QString& measureID,
                                             const QString& transformationID);
    // Finds the transformation and changes nothing.
    void UpdateItemMultiplier(const QString& itemID, int newMultiplier, const QString& measureID);
    // The transformation's targets are replaced by `targets`; without one they are freed.
    void UpdateItemAreaTargets(const QString& itemID, const QString& measureID,
                               std::vector<std::unique_ptr<AreaTarget>> targets);

    // ---- the modified inventory (ViewItemData.cpp) ----------------------------------------
    //
    // The view item data: per group of areas sharing a compare id one collection, in
    // it one view item per group of identical existing items of the group's first
    // area, changed in place as measures are applied. Nothing of it is stored; it is
    // rebuilt from the documents. Binding another file does not clear it.

    // Rebuilds the inventory without any measure applied and forgets the applied
    // measures. An area group whose first area has no CompareID is logged and left out.
    void InitializeViewItemData();
    // Applies the measure (found ignoring case) on top of the current view item data
    // and appends it to the applied measures; nothing for a measure not found.
    void CalculateViewItemDataForMeasure(const QString& measureID);
    // The measure's dependencies first, then the measure; does not initialise.
    void CalculateViewItemDataForMeasureRecursively(const QString& measureID);
    // The proposal's modified inventory: initialised, then every measure of
    // GetMeasuresForProposal applied in that order.
    void CalculateViewItemDataForProposal(const QString& proposalID);
    // The view items of the first collection whose areaID equals `areaID` exactly
    // (FindAreaViewItems: ignoring case); null when none. Owned by the collection.
    const std::vector<std::unique_ptr<TProposalViewItemData>>* GetAreaViewItemData(const QString& areaID) const;
    const std::vector<std::unique_ptr<TProposalViewItemData>>* FindAreaViewItems(const QString& areaID) const;
    // The last area of the file, in area order, whose CompareID text (null as the
    // all-zero GUID) equals `areaID` ignoring case; null when none or unbound.
    TIBF_Area* GetAreaForID(const QString& areaID) const;
    // Appends to `items` a unique item for every transformation of the measure that
    // no item of `items` carries yet, made from the view item data without applying
    // the measure; a transformation it cannot resolve is logged.
    void CalculateUnresolvedMeasureItems(TFileVIDProjection& items, const QString& measureID) const;
    const std::vector<std::unique_ptr<TAreaViewItemDataCollection>>& AreaViewItemDataCollections() const {
        return areaViewItemDataCollections;
    }
    // The measures applied since the last initialisation, in application order.
    const std::vector<Measure*>& AnalyzedMeasures() const { return analyzedMeasures; }

    // ---- unique items of the whole file (UniqueViewItems.cpp) ----------------------------

    // A new projection (the caller frees it before the view item data changes): one
    // unique item per transformation over all areas for changed view items, first,
    // then, unless `onlyModifiedItems`, one per content hash for unchanged ones.
    std::unique_ptr<TFileVIDProjection> GetUniqueViewItemData(bool onlyModifiedItems) const;
    // The changed unique item of the transformation (ignoring case), given occurrences
    // with replace count 0 for the areas where its existing item stayed unchanged;
    // null when there is none.
    TUniqueVIDItem* GetUniqueVIDItemsForTransformationAndHash(TFileVIDProjection& items,
                                                             const QString& transformationID) const;

    // ---- cost, savings and result projections (ProposalProjections.cpp) -------------------

    // Builds resultProjections for the proposal from the current view item data (the
    // caller calculates the proposal's view item data first). An unknown proposal id
    // gives projections without proposal data.
    void CalculateSavingsAndCost(const QString& proposalID);
    // The result of the last CalculateSavingsAndCost (empty before the first); owned
    // by the engine and replaced by the next call.
    ProposalResultProjections* ResultProjections() const { return resultProjections.get(); }
    // Hands the result of the last CalculateSavingsAndCost to the caller; the engine
    // then holds empty projections.
    std::unique_ptr<ProposalResultProjections> TakeResultProjections();
    // Appends, per exchanged or re-counted unique item, one unchanged unique item
    // listing the occurrences in which the existing item stays as it was.
    void PostProcessUniqueViewItemDataForDisplay(TFileVIDProjection& items) const;
    // Keeps only the occurrences of `selectedAreaID` (exactly) and drops unchanged
    // unique items left without one.
    void PostProcessUniqueViewItemDataForAreaMeasure(TFileVIDProjection& items, const QString& selectedAreaID) const;

    // ---- items and their replacement options (ReplacementOptions.cpp) ----------------------
    //
    // The measures read are the proposal's in dependency order (useProposalMeasures)
    // or the collector measures. Results are new snapshots owned by the caller.

    // The existing items of the area's current stage, each with its exchange and
    // associated options, then the items added to the area. `classIdentifier` filters
    // by class ignoring case (empty: all). Empty for an area not found or deleted.
    std::unique_ptr<TAreaItemsAndOptions> CollectItemsAndReplacementOptionsForArea(const QString& areaID,
                                                                                  bool useProposalMeasures,
                                                                                  const QString& proposalID,
                                                                                  const QString& classIdentifier) const;
    // The same for several areas at once, in the order given: the measures are read
    // once for all of them.
    std::vector<std::unique_ptr<TAreaItemsAndOptions>> CollectItemsAndReplacementOptionsForAreas(
        const QStringList& areaIDs, bool useProposalMeasures, const QString& proposalID,
        const QString& classIdentifier) const;
    // The display rows of an area's items; they refer into `aio`, which outlives them.
    std::vector<std::unique_ptr<TFlattenedAreaItemsAndOptions>> FlattenItemsAndReplacementOptionsForArea(
        const TAreaItemsAndOptions& aio) const;
    // The areas' items merged into file-wide groups of similar items with one instance
    // per area; with `deleteExistingOnly` items without options are left out.
    std::unique_ptr<TFileItemsAndOptionsForProposal> CollectItemsAndReplacementOptionsForFile(
        bool useProposalMeasures, const QString& proposalID, bool deleteExistingOnly) const;
    // Every "add", "associated" and "exchange" transformation with a new item and a
    // total count (target count times area count) above 0.
    std::unique_ptr<TFileTransformationItems> CollectTransformationItemsForFile(bool useProposalMeasures,
                                                                               const QString& proposalID) const;
    // Planned and installed (inspected for verification and monitor-inspection
    // files) new items over the same transformations, target count times area count.
    void CollectInstallationProgressForFile(bool useProposalMeasures, const QString& proposalID,
                                            int32_t& installedCount, int32_t& totalCount,
                                            TEnumFileType fileType) const;
    // The new item of the view item's transformation (GetTransformation with its
    // responsible measure), owned by the caller; null when there is none.
    std::unique_ptr<TIBF_AreaItem> GetTransformationNewItem(const TProposalViewItemData* viewItem) const;
    // One of the measure's transformations has exactly the id of `transformation`.
    static bool MeasureHasTransformation(const Measure* measure, const TransformationV1* transformation);
    // Marks used in the proposal every target of the first option of each area of
    // each file item (options of items that have options).
    void UseAllFirstOptionsInProposal(const QString& proposalID);

    // ---- qualification (MeasureQualification.cpp) --------------------------------------------
    //
    // A condition holds when the expression engine yields boolean true. Level 1: the
    // measure's scope found something to apply to; level 2: the condition holds for
    // it. A class scope matches item class identifiers ignoring case. The list
    // operations make their own expression engine (NewMeasureConditionEngine) and
    // prepare it once for all the measures they check.

    // The pre-condition (or post-condition) against the data the caller prepared in
    // `exengine`, for the whole file, one area, one item or an item in its area.
    bool IsMeasureQualified(const Measure* theMeasure, IMeasureConditionEngine& exengine, bool& level1Qualification,
                            bool& level2Qualification, TIBF_Area* testArea, TIBF_AreaItem* testAreaItem,
                            bool usePostQualification) const;
    // The measures qualified for the file (complete data prepared once), and one
    // result per measure tested.
    void GetListOfPrequalifiedMeasures(const std::vector<Measure*>& testMeasures,
                                       std::vector<Measure*>& qualifiedMeasures,
                                       std::vector<std::unique_ptr<TMeasureQualificationResult>>& qualificationResults) const;
    // The same for one item in its area; both lists empty for a deleted item.
    void GetListOfPrequalifiedMeasuresForSpecificAreaItem(
        const std::vector<Measure*>& testMeasures, TIBF_AreaItem* testItem, TIBF_Area* testArea,
        std::vector<Measure*>& qualifiedMeasures,
        std::vector<std::unique_ptr<TMeasureQualificationResult>>& qualificationResults) const;
    // The measures without pre-condition and those whose condition holds with scope
    // exactly "scopeFile" (for the file) or "scopeArea" (for the area).
    void GetListOfPrequalifiedMeasuresForSpecificArea(const std::vector<Measure*>& testMeasures,
                                                      TIBF_Area* testArea,
                                                      std::vector<Measure*>& qualifiedMeasures) const;
    // The post-condition against the modified inventory (the caller calculates the
    // view item data first): the new items of the areas' added and exchanged view items.
    bool IsMeasurePostQualified(const Measure* theMeasure, bool& level1Qualification, bool& level2Qualification,
                                TIBF_Area* testArea, TIBF_AreaItem* testAreaItem) const;
    // The measure's automatic replacements whose choice condition holds for the item
    // (in the given area, else its own), in stored order; numbers every replacement's
    // arrayIndex. Empty without measure, without item and area, or without replacements.
    std::vector<AutomaticAreaItemReplacement*> GetAutomaticReplacementItems(Measure* theMeasure,
                                                                           TIBF_AreaItem* testItem,
                                                                           TIBF_Area* testArea) const;
    // The first replacement whose choice condition holds for the item in its area.
    bool TryGetAutomaticReplacementItem(Measure* theMeasure, TIBF_AreaItem* testItem,
                                        AutomaticAreaItemReplacement*& replacementItem) const;
    // Some measure template of the file's program or a custom one qualifies for the
    // item and offers it an automatic replacement.
    bool CheckProgramHasAutomaticReplacementItemsForAreaItem(TIBF_AreaItem* testItem) const;
    // Both raise "Method needs to be converted to class identifiers".
    [[noreturn]] void IsMeasureApplicableForPreCondition(const Measure* theMeasure,
                                                         const std::vector<TIBF_AreaItem*>& qualifiedItems) const;
    [[noreturn]] void IsMeasureApplicableForPreConditionAndSpecificAreaItem(const Measure* theMeasure,
                                                                          TIBF_AreaItem* testItem) const;

private:
    class MeasureIndex;
    class ViewItemIndex;
    class NewItemCache;
    class ItemCostTexts;
    class NewItemContent;
    struct DependencyNote;
    // The steps of the calculations, in their source files.
    friend class ViewItemApplication;
    friend class ProjectionBuilder;
    friend class OptionsCollector;

    // A new transformation with a filter (and an action unless `withAction` is
    // false); with `withItem`, the item text is the new item and its values are
    // taken from it.
    std::unique_ptr<TransformationV1> NewTransformation(const QString& operation, const QString& filterMode,
                                                        const QString& itemJSON, bool withItem) const;
    QString AppendNewTransformation(std::unique_ptr<TransformationV1> transformation, const QString& measureID);
    // The measures of the ids with their dependencies, in dependency order.
    std::vector<Measure*> DependencyOrder(const std::vector<QString>& measureIDs) const;
    // GetTransformation and GetOccurence on a measure already found.
    static TransformationV1* FindLiveTransformation(const Measure* measure, const QString& transformationID);
    static AreaTarget* FindLiveTarget(const TransformationV1* transformation, const QString& areaID);
    static void AppendAreaTargetCount(TransformationV1* transformation, const QString& areaID, int newCOunt);
    void DropDocuments();

    std::unique_ptr<TMeasures> fileMeasures;
    // The measures of fileMeasures by id, kept in step with every measure the engine
    // appends or deletes (null when unbound).
    std::unique_ptr<MeasureIndex> measureIndex;
    std::unique_ptr<Proposals> fileProposals;
    TIBF_File* fileRef = nullptr;
    std::unique_ptr<TUniqueAreas> uniqueAreas;
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;  // belongs to fileConfigItems
    int32_t lastFileStageID = 0;
    // The documents were read from the file's texts (false: unreadable, not written back).
    bool measuresRead = false;
    bool proposalsRead = false;

    std::vector<std::unique_ptr<TAreaViewItemDataCollection>> areaViewItemDataCollections;
    std::unique_ptr<ProposalResultProjections> resultProjections;
    std::vector<Measure*> analyzedMeasures;  // belong to fileMeasures
    // Where the inventory's view items and collections are found by hash and area id.
    std::unique_ptr<ViewItemIndex> viewItemIndex;
    // The new items of the transformations, read once per item text (reset by SetFile).
    std::unique_ptr<NewItemCache> newItemCache;
    // The item texts UpdateItemCosts wrote, by the text and costs they came from
    // (reset by SetFile).
    std::unique_ptr<ItemCostTexts> itemCostTexts;
    // The dependency walk's notes per measure (reset by SetFile).
    std::unique_ptr<proposal_detail::PositionNotes<DependencyNote>> dependencyNotes;
    // Which new-item texts hold the same item, as SameNewItem found (reset by SetFile).
    std::unique_ptr<NewItemContent> newItemContent;
    // The texts the last UpdateFile replaced, written over by the next one (callers
    // write the documents back after every edit); dropped when the engine is unbound.
    std::unique_ptr<ProposalDocumentBuffers> documentBuffers;
    // Which stored texts of the file's measures, proposals and results hold what the
    // engine writes (reset by SetFile).
    struct StoredForms;
    std::unique_ptr<StoredForms> storedForms;
};
