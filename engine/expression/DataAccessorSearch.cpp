// Global search and bulk retrieval: scripts look at every item of a class in the
// file, existing (not deleted in their history) or recommended (the items the
// collector measures' transformations would install, read from their transport
// text), read single properties of either, and collect many properties of both in
// one pass. Measures are read afresh for every call; recommended items are copies
// these operations never write back.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/HistoryDocuments.h"
#include "casefile/StageHelpers.h"

namespace {

bool IsDeletedInHistory(const TIBF_AreaItem* item) {
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
        JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
    // An item whose history gives no object counts as not deleted, so items without a history stay
    // visible to the searches.
    return history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted;
}

// The file's items, area by area, without those deleted in their history.
std::vector<TIBF_AreaItem*> ExistingItems(const TIBF_File* file) {
    // The pointers still belong to the file; the vector only borrows them and must not outlive the
    // items. The history text is parsed for every item on each call.
    std::vector<TIBF_AreaItem*> items;
    if (!file) return items;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && !IsDeletedInHistory(item)) items.push_back(item);
    }
    return items;
}

// The ordinal of the item's state in the stage; an item without an entry for it
// counts with the state a new entry would get (nothing is stored), or the first
// state when even that cannot be told (no file open in the application).
int32_t StageState(const TIBF_AreaItem* item, int32_t stageID) {
    try {
        std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
            JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
        // An empty history stands in for a missing one, so the call below can work out the entry
        // for the stage in both cases.
        if (!history) history = std::make_unique<JSONModel_AreaItemHistoryItems>();
        // The stage entry may be created in the process, but only in this local object, which is
        // dropped on return. The item's history text is not written.
        return static_cast<int32_t>(history->GetEnsuredStage(stageID)->state);
    } catch (const std::exception& e) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine RetrieveGlobalPropertiesRecommendedAndExistingBulk: no stage state "
                                 "for %s: %s"),
                  {item->ID.ToString(), FailureText(e)});
        return 0;
    }
}

// The item a transformation would install, to be read only: the one kept for its
// transport text; null when there is none or it does not read.
std::shared_ptr<const TIBF_AreaItem> ViewRecommendedItem(const TransformationV1* transformation) {
    // The checks give callers a guarantee: if an item comes back, the transformation and its
    // action are both present. The bulk retrieval relies on this when it reads the action without
    // testing it.
    const TransformationActionV1* action = transformation ? transformation->actionV1.get() : nullptr;
    if (!action || action->jsonObject.isEmpty()) return nullptr;
    try {
        // The decoded item is shared with others who view the same text, so it is handed out as
        // const and must not be changed. The shared pointer keeps it alive while the caller reads
        // it.
        return TDecodedAreaItems::Shared().View(action->jsonObject);
    } catch (const std::exception&) {
        // A text that does not decode is not logged here; the searches skip the transformation,
        // while the single-property read reports its own error.
        return nullptr;
    }
}

}  // namespace

// The counterpart of the shared view for callers that need an item of their own: the result is a
// separate copy owned by the caller, who may change it. Null has the same meanings as for the
// view.
std::unique_ptr<TIBF_AreaItem> ReadRecommendedItem(const TransformationV1* transformation) {
    const TransformationActionV1* action = transformation ? transformation->actionV1.get() : nullptr;
    if (!action || action->jsonObject.isEmpty()) return nullptr;
    try {
        return TDecodedAreaItems::Shared().Copy(action->jsonObject);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Collects one property from every item of a class, either from the file's existing items or from
// the recommended ones, never from both in one call. Class and property are resolved once before
// the walk, so a wrong name costs one error line and not one per item.
rtl::Variant TDataAccessor::SearchGlobal(const QString& classIdentifier, const QString& propertyName,
                                         bool searchInExistingItems) {
    const TAreaItemClassMappingAccessor mapping(classIdentifier);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SearchGlobal: invalid class mapping for %s"),
                  {classIdentifier});
        // Failures give an empty array, the same as a search without hits; only the log tells them
        // apart.
        return ValueArray({});
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SearchGlobal: unknown property %s for %s"),
                  {propertyName, classIdentifier});
        return ValueArray({});
    }
    QVector<rtl::Variant> values;
    if (searchInExistingItems) {
        // The class identifier is compared exactly here, case included, unlike in the bulk
        // retrieval, which lowers both sides.
        for (const TIBF_AreaItem* item : ExistingItems(File()))
            if (item->ClassIdentifier() == classIdentifier) values.push_back(ValueToVariant(*accessor, item, false));
    } else {
        // Every transformation of the collector measures, whatever its targets say.
        TMeasuresEngine measures;
        measures.SetFile(File());
        for (const Measure* measure : measures.GetCollectorMeasures()) {
            for (const TransformationV1* transformation : measure->transformations) {
                // Transformations without a readable item give null and contribute no entry, so
                // positions in the result do not correspond to positions of transformations.
                const std::shared_ptr<const TIBF_AreaItem> item = ViewRecommendedItem(transformation);
                if (item && item->ClassIdentifier() == classIdentifier)
                    values.push_back(ValueToVariant(*accessor, item.get(), false));
            }
        }
    }
    return ValueArray(values);
}

// The ids come in the file's order, area by area, and can be passed to GetPropertyGlobal to read
// single values.
rtl::Variant TDataAccessor::SearchGlobalExistingItemIDS(const QString& classIdentifier) {
    const TAreaItemClassMappingAccessor mapping(classIdentifier);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SearchGlobal: invalid class mapping for %s"),
                  {classIdentifier});
        return ValueArray({});
    }
    QStringList ids;
    for (const TIBF_AreaItem* item : ExistingItems(File()))
        if (item->ClassIdentifier() == classIdentifier) ids << item->ID.ToString();
    return TextArray(ids);
}

// Gives two arrays of equal length that belong together by index. A measure M1 with matching
// transformations T1 and T2 yields M1, M1 in the first and T1, T2 in the second. Each pair can be
// passed to GetPropertyGlobalRecommended.
rtl::Variant TDataAccessor::SearchGlobalRecommendedItemIDS(const QString& classIdentifier) {
    QStringList measureIDs, transformationIDs;
    TMeasuresEngine measures;
    measures.SetFile(File());
    for (const Measure* measure : measures.GetCollectorMeasures()) {
        for (const TransformationV1* transformation : measure->transformations) {
            const std::shared_ptr<const TIBF_AreaItem> item = ViewRecommendedItem(transformation);
            // No mapping is checked in this search, so an unknown class matches nothing and the
            // script gets two empty arrays without an error.
            if (!item || item->ClassIdentifier() != classIdentifier) continue;
            // Both lists must grow together in every pass, or the pairs would slip apart.
            measureIDs << measure->id;
            transformationIDs << transformation->id;
        }
    }
    return ValueArray({TextArray(measureIDs), TextArray(transformationIDs)});
}

// Reads one property of one item of the file. The mapping and the property are checked before the
// item is looked up, so the logged error names the first thing that was wrong. Every failure
// returns null.
rtl::Variant TDataAccessor::GetPropertyGlobal(const QString& classIdentifier, const QString& id,
                                              const QString& propertyName) {
    const TAreaItemClassMappingAccessor mapping(classIdentifier);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine GetPropertyGlobal: invalid class mapping for %s"),
                  {classIdentifier});
        return rtl::Variant::Null();
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine GetPropertyGlobal: unknown property %s for %s"),
                  {propertyName, classIdentifier});
        return rtl::Variant::Null();
    }
    const TIBF_AreaItem* item = FindFileItem(id);
    if (!item) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine GetPropertyGlobal: unknown id %s for %s"),
                  {id, classIdentifier});
        return rtl::Variant::Null();
    }
    return ValueToVariant(*accessor, item, false);
}

// Answers two kinds of name: the "transformation." counts, taken from the targets, and ordinary
// properties, read from the decoded item. The counts are tried first, so they work even when the
// item's transport text does not read.
rtl::Variant TDataAccessor::GetPropertyGlobalRecommended(const QString& measureID, const QString& transformationID,
                                                         const QString& propertyName) {
    TMeasuresEngine measures;
    measures.SetFile(File());
    const TransformationV1* transformation = measures.GetTransformation(measureID, transformationID);
    if (!transformation) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetPropertyGlobalRecommended: transformation not found for property "
                                 "%s, measureID %s, transformationID %s"),
                  {propertyName, measureID, transformationID});
        return rtl::Variant::Null();
    }
    // The transformation's own counts: all its targets, or the target of one area.
    const QString lower = rtl::AsciiLowerCase(propertyName);
    const TransformationActionV1* action = transformation->actionV1.get();
    // This exact name must be tested before the general prefix, which it also matches. With
    // targets of 3 and 2 and a deleted one of 5, the answer is 5, since deleted targets do not
    // count.
    if (lower == QLatin1String("transformation.itemcount")) {
        // Summed wide and held at the 32-bit bounds, as every count sum is: a measures
        // document may bring any counts.
        int64_t sum = 0;
        if (action)
            for (const AreaTarget* target : action->targets)
                if (target && !target->isDeleted) sum += target->count;
        // A transformation without an action gives the count 0 and not null.
        return rtl::Variant(AddCount(0, sum));
    }
    if (lower.startsWith(QLatin1String("transformation."))) {
        // The original text is split, giving for example "Transformation", the area's compare id
        // and "ItemCount". Exactly three pieces are required, so an area id that contains a dot
        // does not match this form.
        const QStringList pieces = propertyName.split(QLatin1Char('.'));
        if (pieces.size() == 3 && rtl::AsciiLowerCase(pieces[2]) == QLatin1String("itemcount") && action) {
            // The first live target of the area decides; counts are not added up here. If none
            // matches, the name goes on to the ordinary lookup below and is treated like any other
            // property name.
            for (const AreaTarget* target : action->targets)
                if (target && !target->isDeleted && rtl::SameText(target->areaCompareID, pieces[1]))
                    return rtl::Variant(target->count);
        }
    }
    const std::shared_ptr<const TIBF_AreaItem> item = ViewRecommendedItem(transformation);
    if (!item) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetPropertyGlobalRecommended: cannot deserialize property %s for "
                                 "measureID %s, transformationID %s"),
                  {propertyName, measureID, transformationID});
        return rtl::Variant::Null();
    }
    // The class comes from the decoded item, since the caller passes only measure and
    // transformation ids.
    const TAreaItemClassMappingAccessor mapping(item->ClassIdentifier());
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetPropertyGlobalRecommended: invalid class mapping for %s"),
                  {item->ClassIdentifier()});
        return rtl::Variant::Null();
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetPropertyGlobalRecommended: unknown property %s for measureID %s, "
                                 "transformationID %s, classIdentifier %s"),
                  {propertyName, measureID, transformationID, item->ClassIdentifier()});
        return rtl::Variant::Null();
    }
    // The value is read while the shared item is still held by the local pointer.
    return ValueToVariant(*accessor, item.get(), false);
}

// Builds the rows in two passes: first one per live target of the matching transformations, then
// one per existing item not yet covered by an exchange. Wrong arguments give a result without
// rows, never null, so a script can read the count in every case.
TDataAccessorBulkResult* TDataAccessor::RetrieveGlobalPropertiesRecommendedAndExistingBulk(
    const QString& classIdentifier, const rtl::Variant& arrayOfPropertyNames, bool useProposalMeasures,
    const QString& proposalID) {
    const QString logPrefix = QStringLiteral("Expression Engine RetrieveGlobalPropertiesRecommendedAndExistingBulk: ");
    // The accessor keeps ownership and the script gets only a raw pointer, which stays valid as
    // long as this list holds the entry. Each result is allocated separately, so growth of the
    // list does not move those handed out earlier.
    DataAccessorBulkResultObjectsForDestroying.push_back(std::make_unique<TDataAccessorBulkResult>());
    TDataAccessorBulkResult* result = DataAccessorBulkResultObjectsForDestroying.back().get();

    // The lowered form is used for the mapping and for every class comparison below, which makes
    // the whole retrieval independent of case.
    const QString lowerClass = rtl::AsciiLowerCase(classIdentifier);
    const TAreaItemClassMappingAccessor mapping(lowerClass);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, logPrefix + QStringLiteral("invalid class mapping for %s"), {lowerClass});
        return result;
    }
    if (!arrayOfPropertyNames.IsArray()) {
        LogFormat(ltScriptError, logPrefix + QStringLiteral("arrayOfPropertyNames is null or empty for %s"),
                  {lowerClass});
        return result;
    }
    QStringList names;
    // The script's array is read over its real bounds, so it may start at 0 or at 1.
    const rtl::VarArrayBound bounds = arrayOfPropertyNames.Bounds(1);
    for (int i = bounds.Low; i <= bounds.High; ++i) names << rtl::VarToStr(arrayOfPropertyNames[i]);

    // The requested values of one item; a name the mapping lacks gives null.
    auto valuesOf = [&](const TIBF_AreaItem* item) {
        // One value per requested name, in the same order, so a script can use the index of a name
        // in its own array to find the value in any row.
        QVector<rtl::Variant> values;
        for (const QString& name : names) {
            const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(name);
            if (!accessor) {
                LogFormat(ltScriptError, logPrefix + QStringLiteral("unknown property %s, classIdentifier %s"),
                          {name, lowerClass});
                // The null holds the place of the unknown name; leaving it out would shift the
                // values after it. The error is logged again for every item read.
                values.push_back(rtl::Variant::Null());
            } else {
                values.push_back(ValueToVariant(*accessor, item, true));
            }
        }
        return ValueArray(values);
    };

    TMeasuresEngine measures;
    TIBF_File* file = File();
    measures.SetFile(file);
    std::vector<Measure*> walked;
    if (useProposalMeasures) {
        // An unknown proposal ends the call before either pass, so the result does not even
        // contain the existing items.
        if (!measures.GetProposal(proposalID)) {
            LogFormat(ltScriptError, logPrefix + QStringLiteral("invalid proposalID %s"), {proposalID});
            return result;
        }
        walked = measures.GetMeasuresForProposal(proposalID);
    } else {
        walked = measures.GetCollectorMeasures();
    }

    // The existing item an exchange replaces in an area: the first item with the
    // filter's hash in the area of that compare id.
    auto replaced = [&](const QString& filterHash, const QString& areaCompareID) -> TIBF_AreaItem* {
        if (file) {
            for (TIBF_Area* area : *file->Areas()) {
                // The compare id is stored in another form on the area, so it is turned into text
                // before it is held against the target's id.
                if (!area || area->CompareID().ValueOrDefault().ToString() != areaCompareID) continue;
                for (TIBF_AreaItem* item : *area->AreaItems())
                    if (item && item->AreaItemHashID() == filterHash) return item;
                // The walk goes on after this line, so a missing item in a known area logs this
                // error and then the one after the loop.
                LogFormat(ltScriptError, logPrefix + QStringLiteral("existing item %s not found in area %s for %s"),
                          {filterHash, area->Name(), lowerClass});
            }
        }
        // Also the answer when there is no file at all.
        LogFormat(ltScriptError, logPrefix + QStringLiteral("existing item area %s not found for %s"),
                  {areaCompareID, lowerClass});
        return nullptr;
    };

    // Recommended rows: every target not deleted of the class's transformations.
    for (const Measure* measure : walked) {
        if (!measure) continue;
        for (const TransformationV1* transformation : measure->transformations) {
            // The class is taken from the transformation's filter, which is cheaper than decoding
            // the item and lets the other classes drop out before any transport text is read.
            if (!transformation || !transformation->filter ||
                rtl::AsciiLowerCase(transformation->filter->classIdentifier) != lowerClass)
                continue;
            const std::shared_ptr<const TIBF_AreaItem> recommended = ViewRecommendedItem(transformation);
            if (!recommended) continue;
            // Needs no null test: an item was returned above, and that happens only when the
            // action exists.
            const TransformationActionV1* action = transformation->actionV1.get();
            const bool isExchange = transformation->operation == QLatin1String("exchange");
            for (const AreaTarget* target : action->targets) {
                // One transformation can give several rows, one for each area it applies to;
                // deleted targets give none.
                if (!target || target->isDeleted) continue;
                TIBF_AreaItem* existing = nullptr;
                if (isExchange) {
                    existing = replaced(transformation->filter->filterHash, target->areaCompareID);
                    // An exchange needs something to replace. If the old item is missing or
                    // deleted in its history, the target is left out completely instead of
                    // appearing as a plain addition.
                    if (!existing || IsDeletedInHistory(existing)) continue;
                }
                auto* row = new TDataAccessorBulkResultRow();
                row->SetareaID(target->areaCompareID);
                row->SethasRecommendation(true);
                row->SetrecommendedCount(target->count);
                // False for every row made here, since deleted targets were skipped above.
                row->SetrecommendedIsDeleted(target->isDeleted);
                row->SetrecommendedInstallationState(target->availableIndicator);
                row->SetrecommendedInspectionState(target->inspectionState);
                row->SetrecommendedMonitorInspectionState(target->monitorInspectionState);
                row->SetrecommendedInstallationDateTime(target->installationDateTime);
                row->SetrecommendedInspectionDateTime(target->inspectionDate);
                row->SetrecommendedMonitorInspectionDate(target->monitorInspectionDate);
                // Costs, prices and tax belong to the action, so all rows of one transformation
                // show the same unit amounts, while counts and states differ by target.
                row->SetunitInstallationCost(action->unitInstallationCost);
                row->SetunitItemCost(action->unitItemCost);
                row->SetunitInstallationPrice(action->unitInstallationPrice);
                row->SetunitItemPrice(action->unitItemPrice);
                row->SetunitInstallationTax(action->unitInstallationTax);
                row->SetusedInProposal(target->usedInProposal);
                row->SetrecommendedValues(valuesOf(recommended.get()));
                // Set only for exchanges. Rows of other operations leave the existing side
                // untouched, and the second pass relies on that flag.
                if (existing) {
                    row->SethasExisting(true);
                    // A missing, zero or negative count is reported as 1, because the item itself
                    // is there: 0 becomes 1 and 4 stays 4.
                    row->SetexistingCount(std::max(existing->ItemCount().ValueOrDefault(0), 1));
                    row->SetexistingOID(existing->ID.ToString());
                    row->SetexistingValues(valuesOf(existing));
                }
                // The row is handed to the result's list once it is filled; until then only the
                // local pointer refers to it.
                result->items()->Add(row);
            }
        }
    }

    // Existing rows: items of the class that no exchange row covers.
    const IApplicationServices* app = Application();
    // Without an application object the state is asked for stage 0.
    const int32_t stageID = app ? app->GetLastFileStageID() : 0;
    // Taken before the second pass adds anything, so the search for covering rows looks only at
    // rows of the first pass. With 3 such rows, indexes 0 to 2 are searched however many existing
    // rows follow.
    const int recommendedRows = result->items()->Count();
    for (TIBF_AreaItem* item : ExistingItems(file)) {
        if (rtl::AsciiLowerCase(item->ClassIdentifier()) != lowerClass) continue;
        const QString oid = item->ID.ToString();
        bool covered = false;
        for (int i = 0; i < recommendedRows && !covered; ++i) {
            const TDataAccessorBulkResultRow* row = result->items()->GetItem(i);
            // The flag is tested along with the id because rows without an existing item carry no
            // id worth comparing. The loop ends at the first match.
            covered = row->hasExisting() && row->existingOID() == oid;
        }
        // The item already appears as the existing side of an exchange; a second row would count
        // it twice.
        if (covered) continue;
        const TIBF_Area* area = item->Area();
        auto* row = new TDataAccessorBulkResultRow();
        // An item without an area still gets its row, with an empty area id.
        row->SetareaID(area ? area->CompareID().ValueOrDefault().ToString() : QString());
        row->SethasExisting(true);
        row->SetexistingCount(std::max(item->ItemCount().ValueOrDefault(0), 1));
        row->SetexistingOID(oid);
        // The installation state is filled only in this pass; exchange rows do not set it for
        // their existing item.
        row->SetexistingInstallationState(StageState(item, stageID));
        // Null marks a row without a recommendation, as opposed to an array of values that may
        // themselves be null.
        row->SetrecommendedValues(rtl::Variant::Null());
        row->SetexistingValues(valuesOf(item));
        result->items()->Add(row);
    }
    return result;
}

// Writes a bulk result to the script log, one block of lines per row. A null result is allowed and
// gives just the start and end lines.
void TDataAccessor::LogTDataAccessorBulkResult(TDataAccessorBulkResult* value) {
    // Wraps each text in a variant, so plain lines take the same way to the log as the value
    // arrays below.
    auto line = [this](const QString& text) { LogString(rtl::Variant(text)); };
    line(QStringLiteral("TAVO.LogTDataAccessorBulkResult-> Start"));
    if (value) {
        line(rtl::Format(QStringLiteral("Item Count: %d"), {value->items()->Count()}));
        for (int i = 0; i < value->items()->Count(); ++i) {
            const TDataAccessorBulkResultRow* row = value->items()->GetItem(i);
            // A null row is skipped without a line, so the logged indexes can have gaps while the
            // count above still includes it.
            if (!row) continue;
            line(rtl::Format(QStringLiteral("ItemIndex: %d"), {i}));
            line(QStringLiteral("AreaID: ") + row->areaID());
            line(QStringLiteral("hasExisting: ") + TruthText(row->hasExisting()));
            line(QStringLiteral("hasRecommendation: ") + TruthText(row->hasRecommendation()));
            line(QStringLiteral("existingOID: ") + row->existingOID());
            line(rtl::Format(QStringLiteral("existingCount: %d"), {row->existingCount()}));
            line(rtl::Format(QStringLiteral("recommendedCount: %d"), {row->recommendedCount()}));
            line(QStringLiteral("recommendedIsDeleted: ") + TruthText(row->recommendedIsDeleted()));
            line(rtl::Format(QStringLiteral("existingInstallationState: %d"), {row->existingInstallationState()}));
            line(rtl::Format(QStringLiteral("recommendedInstallationState: %d"), {row->recommendedInstallationState()}));
            line(rtl::Format(QStringLiteral("unitInstallationCost: %g"), {row->unitInstallationCost()}));
            line(rtl::Format(QStringLiteral("unitInstallationPrice: %g"), {row->unitInstallationPrice()}));
            line(rtl::Format(QStringLiteral("unitInstallationTax: %g"), {row->unitInstallationTax()}));
            line(rtl::Format(QStringLiteral("unitItemCost: %g"), {row->unitItemCost()}));
            line(rtl::Format(QStringLiteral("unitItemPrice: %g"), {row->unitItemPrice()}));
            line(QStringLiteral("recommendedInspectionState: ") + row->recommendedInspectionState());
            line(QStringLiteral("recommendedInspectionDateTime: ") + row->recommendedInspectionDateTime());
            line(QStringLiteral("recommendedMonitorInspectionState: ") + row->recommendedMonitorInspectionState());
            line(QStringLiteral("recommendedMonitorInspectionDate: ") + row->recommendedMonitorInspectionDate());
            line(QStringLiteral("usedInProposal: ") + TruthText(row->usedInProposal()));
            line(QStringLiteral("existingValues->"));
            // Passed on as the variant it is, not joined into a text here, because it can be an
            // array or null.
            LogString(row->existingValues());
            line(QStringLiteral("recommendedValues->"));
            LogString(row->recommendedValues());
            // The empty line separates one row's block from the next.
            line(QString());
        }
    }
    line(QStringLiteral("TAVO.LogTDataAccessorBulkResult-> End"));
}
