/*
 * Changes project files built by the shared file builder into the states the item list has to
 * show. Items, areas and stage switches are set directly on the file's objects. Measures are
 * changed inside EditMeasures, which parses the stored documents, runs the caller's edit and
 * writes them back; the transformation helpers and MarkTargets work on the objects it hands out.
 * Store comes last and saves the result.
 */
#include "tests/screens/items/support/ItemListFiles.h"

#include "app/ApplicationObject.h"
#include "casefile/StageHelpers.h"
#include "documents/HistoryDocuments.h"
#include "documents/ProposalDocuments.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "tests/casefile/support/ProjectFileBuilder.h"

#include <memory>

namespace itemlisttest {

QString AreaID(const TIBF_Area* area) { return CompareIDText(area); }

// Replaces the whole history, so states of other stages are dropped. State "hisInstalled" at stage
// 1 becomes the entry "1:hisInstalled"; an empty state leaves only the active or deleted mark.
void SetItemState(TIBF_AreaItem* item, const QString& state, int stageID, bool deleted) {
    QStringList stages;
    if (!state.isEmpty()) stages << QStringLiteral("%1:%2").arg(stageID).arg(state);
    item->SetHistory(HistoryText(deleted ? "iosDeleted" : "iosActive", stages));
}

void SetItem(TIBF_AreaItem* item, const QString& name, const QString& hash, int count, const QString& state,
             int stageID) {
    item->SetName(name);
    item->SetAreaItemHashID(hash);
    item->SetItemCount(count);
    // Without a state the existing history is kept. With one it is rewritten as active, so a
    // deletion must be marked after this call.
    if (!state.isEmpty()) SetItemState(item, state, stageID);
}

void MarkAreaDeleted(TIBF_Area* area) { area->SetHistory(AreaHistoryText("iosDeleted")); }

// Writes all three switches, so one left at its default turns off what an earlier call turned on.
void SetStageSwitches(TIBF_File* file, const StageSwitches& switches) {
    std::unique_ptr<JSONModel_FileConfigItems> configuration =
        JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
    // The entry is created if the last stage has none yet.
    JSONModel_FileConfigItem* stage = configuration->GetEnsuredStage(configuration->GetLastStageID());
    stage->isForceInstallerMode = switches.forceInstallerMode;
    stage->isFlattenedFile = switches.flattenedFile;
    stage->useInstallerTimes = switches.installerTimes;
    file->SetConfiguration(JSONModel_FileConfigItems::ToString(configuration.get()));
}

QString NewItemText(const QString& name, const QString& hash, const QString& classIdentifier) {
    TIBF_AreaItem item;
    item.SetName(name);
    item.SetClassIdentifier(classIdentifier);
    item.SetAreaItemHashID(hash);
    item.SetItemCount(1);
    return SerializeAreaItemToBase64(&item);
}

namespace {

TransformationV1* WithItem(TransformationV1* transformation, const QString& newItem) {
    // The new item's hash comes from the transformation id, "T-1" giving "N-T-1", so it differs
    // between transformations as long as their ids do.
    transformation->actionV1->jsonObject = NewItemText(newItem, QStringLiteral("N-") + transformation->id);
    return transformation;
}

}  // namespace

TransformationV1* Exchange(Measure& measure, const QString& id, const QString& hash, const QString& newItem,
                           std::initializer_list<TargetSpec> targets) {
    return WithItem(NewTransformation(measure, id, QStringLiteral("exchange"), hash, targets), newItem);
}

// Passes an empty hash, since an added item replaces no existing one.
TransformationV1* Add(Measure& measure, const QString& id, const QString& newItem,
                      std::initializer_list<TargetSpec> targets) {
    return WithItem(NewTransformation(measure, id, QStringLiteral("add"), QString(), targets), newItem);
}

TransformationV1* Accessory(Measure& measure, const QString& id, const QString& baseID, const QString& newItem,
                            std::initializer_list<TargetSpec> targets) {
    return WithItem(NewAccessory(measure, id, baseID, targets), newItem);
}

// Tied to an existing item through its hash, whereas Accessory is tied to another transformation
// through that one's id.
TransformationV1* AssociatedToExisting(Measure& measure, const QString& id, const QString& hash,
                                       const QString& newItem, std::initializer_list<TargetSpec> targets) {
    return WithItem(NewTransformation(measure, id, QStringLiteral("associated"), hash, targets), newItem);
}

void MarkTargets(TransformationV1& transformation, TargetState state, std::initializer_list<QString> areas) {
    for (AreaTarget* target : transformation.actionV1->targets) {
        bool named = false;
        for (const QString& area : areas) named = named || target->areaCompareID == area;
        // Targets in areas not listed stay as they are, and a listed area without a target is
        // silently passed over.
        if (!named) continue;
        // Each state writes a field of its own, so calls add up: marking a target installed and
        // then inspected leaves both set.
        switch (state) {
        case TargetState::Installed: target->availableIndicator = 1; break;
        case TargetState::Inspected: target->inspectionState = QStringLiteral("Passed"); break;
        case TargetState::MonitorInspected: target->monitorInspectionState = QStringLiteral("Passed"); break;
        }
    }
}

// Both documents are destroyed on return, so the edit must not keep pointers to them. If it
// throws, nothing is written back to the file.
void EditMeasures(TIBF_File* file, const std::function<void(TMeasures&, Proposals&)>& edit) {
    std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(file->FileMeasures());
    std::unique_ptr<Proposals> proposals = ReadProposalsDocument(file->FileProposals());
    edit(*measures, *proposals);
    StoreProposalDocuments(file, measures.get(), proposals.get());
}

void Store(TKOApplication& application) { application.SaveAnchor(); }

}  // namespace itemlisttest
