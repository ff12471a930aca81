// Navigation requests and audit-step output: a guided-audit script records what
// the screens should open when it ends (one request at a time, the last successful
// one wins) and fills the texts of its step.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "documents/ExpressionDocuments.h"
#include "documents/SignableDocuments.h"

namespace {

// The file's signable documents read (an empty text reads as none).
bool SignableDocumentsRead(const TIBF_File& file) {
    // The parsed object is thrown away; the only thing wanted is whether parsing throws.
    // OpenDocument uses the answer to choose between searching the documents and passing the name
    // on unchecked.
    try {
        json::JsonToObject<TSignableDocuments>(QStringView(file.SignableDocuments().ValueOrDefault()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Records the kind of screen and nothing else. Callers must have finished their checks before
// calling, since this replaces the earlier request, and they fill in the name or ids afterwards.
// An empty log name suppresses the notice about the replaced request.
void TDataAccessor::Request(TDataAccessorOpenItemType type, const QString& logName) {
    if (openAction.openItemType != TDataAccessorOpenItemType::daotNone && !logName.isEmpty())
        LogMessage(ltScriptInfo, AccessorLine(logName, ": a previous open action will be ignored!"));
    openAction.openItemType = type;
}

// Shared body of the openers that need no more than a file. The file is checked before the request
// is recorded, so a failed call leaves an earlier successful request in force.
bool TDataAccessor::SimpleOpen(const QString& operation, TDataAccessorOpenItemType type) {
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    Request(type, operation);
    return true;
}

bool TDataAccessor::OpenDocuments() {
    return SimpleOpen(QStringLiteral("OpenDocuments"), TDataAccessorOpenItemType::daotDocuments);
}
bool TDataAccessor::OpenInfo() { return SimpleOpen(QStringLiteral("OpenInfo"), TDataAccessorOpenItemType::daotInfo); }
bool TDataAccessor::OpenClientInfo() {
    return SimpleOpen(QStringLiteral("OpenClientInfo"), TDataAccessorOpenItemType::daotClientInfo);
}
bool TDataAccessor::OpenBuildingInfo() {
    return SimpleOpen(QStringLiteral("OpenBuildingInfo"), TDataAccessorOpenItemType::daotBuildingInfo);
}
bool TDataAccessor::OpenProjectInfo() {
    return SimpleOpen(QStringLiteral("OpenProjectInfo"), TDataAccessorOpenItemType::daotProjectInfo);
}
bool TDataAccessor::OpenDrawings() {
    return SimpleOpen(QStringLiteral("OpenDrawings"), TDataAccessorOpenItemType::daotDrawings);
}
bool TDataAccessor::OpenReports() {
    return SimpleOpen(QStringLiteral("OpenReports"), TDataAccessorOpenItemType::daotReports);
}

// Does not go through SimpleOpen: it logs its own error text and passes an empty name, so an
// earlier request is replaced without a notice.
bool TDataAccessor::OpenItemView() {
    if (!File()) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.OpenItemView: FFileref not assigned"));
        return false;
    }
    Request(TDataAccessorOpenItemType::daotItemView, QString());
    return true;
}

bool TDataAccessor::OpenReport(const QString& reportName) {
    // The name is stored only after the request was accepted, so a failure keeps the name
    // belonging to the earlier request. The report name itself is not checked here.
    if (!SimpleOpen(QStringLiteral("OpenReport"), TDataAccessorOpenItemType::daotReport)) return false;
    openAction.openItemName = reportName;
    return true;
}

bool TDataAccessor::OpenDocument(const QString& documentName) {
    const QString operation = QStringLiteral("OpenDocument");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    // Documents that do not read are not searched: the open is requested by the name
    // given, so that the screen asked to open it can say why it cannot.
    if (!SignableDocumentsRead(*File())) {
        Request(TDataAccessorOpenItemType::daotDocument, operation);
        // The script's own spelling is kept here, as there is no document to take a name from.
        openAction.openItemName = documentName;
        return true;
    }
    // The document found below belongs to this set, so the set has to stay alive until the name
    // has been copied into the request.
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    // A miss returns before the request is recorded, so the previous open action stays.
    if (!document) return false;
    Request(TDataAccessorOpenItemType::daotDocument, operation);
    // The stored name is used rather than the script's argument, so the request carries the
    // spelling of the document itself.
    openAction.openItemName = document->name;
    return true;
}

rtl::Variant TDataAccessor::GetAreaNames() {
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.GetAreaNames: FFileref not assigned"));
        // The script still gets an array, only an empty one, so it can loop over the result
        // without testing for a missing file.
        return TextArray({});
    }
    QStringList names;
    // Names come in the file's area order and are not made unique: two areas called "Attic" give
    // two entries.
    for (const TIBF_Area* area : *file->Areas())
        if (area) names << area->Name();
    return TextArray(names);
}

namespace {

// The first area of the name (without regard to case), logging the file's areas
// under the operation when there is none.
TIBF_Area* FindArea(const TIBF_File& file, const QString& areaName, const QString& operation) {
    // Lowered once before the loop, because the same text serves every comparison and the error
    // line below.
    const QString wanted = rtl::AsciiLowerCase(areaName);
    for (TIBF_Area* area : *file.Areas())
        if (area && rtl::AsciiLowerCase(area->Name()) == wanted) return area;
    LogFormat(ltScriptError, AccessorLine(operation, ": area %s not found"), {wanted});
    LogMessage(ltScriptError, AccessorLine(operation, ": List of areas:"));
    // The names are listed as stored so that whoever wrote the script can compare them with the
    // lowered name in the line above.
    for (const TIBF_Area* area : *file.Areas())
        if (area) LogMessage(ltScriptError, area->Name());
    return nullptr;
}

}  // namespace

bool TDataAccessor::OpenArea(const QString& areaName) {
    const QString operation = QStringLiteral("OpenArea");
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    const TIBF_Area* area = FindArea(*file, areaName, operation);
    if (!area) return false;
    Request(TDataAccessorOpenItemType::daotArea, operation);
    // For an area the id field carries the area's name, in its stored spelling and not the
    // script's.
    openAction.openItemID = area->Name();
    return true;
}

// Finds the area first and then the item within it, both without regard to case. The request is
// recorded only after both are found, so a failure at either step leaves an earlier request alone.
bool TDataAccessor::OpenAreaItemExisting(const QString& areaName, const QString& areaItemName) {
    const QString operation = QStringLiteral("OpenAreaItemExisting");
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    TIBF_Area* area = FindArea(*file, areaName, operation);
    if (!area) return false;
    const QString wanted = rtl::AsciiLowerCase(areaItemName);
    for (const TIBF_AreaItem* item : *area->AreaItems()) {
        // The first item of the name wins; later items with the same name in that area cannot be
        // reached this way, but can be opened by id.
        if (!item || rtl::AsciiLowerCase(item->Name()) != wanted) continue;
        Request(TDataAccessorOpenItemType::daotAreaItem, operation);
        // The request holds the item's id, since a name need not be unique, within an area or
        // across areas.
        openAction.openItemID = item->ID.ToString();
        return true;
    }
    LogFormat(ltScriptError, AccessorLine(operation, ": area item %s not found in area %s"),
              {wanted, rtl::AsciiLowerCase(areaName)});
    LogMessage(ltScriptError, AccessorLine(operation, ": List of area items in this area:"));
    // Runs only after a miss and lists the items of the chosen area alone, not those of the whole
    // file.
    for (const TIBF_AreaItem* item : *area->AreaItems())
        if (item) LogMessage(ltScriptError, item->Name());
    return false;
}

bool TDataAccessor::OpenAreaItemExistingByID(const QString& id) {
    // Only an item of the engine's file: an item of another file is not opened.
    if (!FindFileItem(id)) {
        LogMessage(ltScriptError,
                   QStringLiteral("TDataAccessor.OpenAreaItemExistingByID: no item with the id ") + id +
                       QStringLiteral(" was found"));
        return false;
    }
    Request(TDataAccessorOpenItemType::daotAreaItem, QStringLiteral("OpenAreaItemExisting"));
    // The id is kept exactly as the script passed it, while OpenAreaItemExisting writes the text
    // form of the item's own id.
    openAction.openItemID = id;
    return true;
}

// A request is recorded only if at least one utility in the host's list has the fuel type. The
// match ignores case, and the request names the fuel type, not the particular utility that
// matched.
bool TDataAccessor::OpenUtilityByFuelType(const QString& utilityFuelType) {
    const QString operation = QStringLiteral("OpenUtilityByFuelType");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    if (openAction.openItemType != TDataAccessorOpenItemType::daotNone)
        LogMessage(ltScriptInfo, AccessorLine(operation, ": a previous open action will be ignored!"));
    const QString wanted = rtl::AsciiLowerCase(utilityFuelType);
    // A missing utilities list is treated like a list without a match and ends in the same error.
    if (const TDataAccessorUtilities* utilities = host.UtilitiesList()) {
        for (const TDataAccessorUtility* utility : *utilities->items()) {
            if (!utility || rtl::AsciiLowerCase(utility->FuelType()) != wanted) continue;
            openAction.openItemType = TDataAccessorOpenItemType::daotUtility;
            // The script's spelling is kept here, not the lowered text used for the comparison, so
            // whoever reads the request should compare without regard to case.
            openAction.openItemName = utilityFuelType;
            return true;
        }
    }
    LogFormat(ltScriptError, AccessorLine(operation, ": utilityFuelType %s was not found"), {wanted});
    return false;
}

// Needs three keys to agree: the measure and transformation ids must lead to a transformation, and
// one of its targets must carry the area id. Nothing is requested until all of this holds.
bool TDataAccessor::OpenInspectionRating(const QString& measureid, const QString& transformationID,
                                         const QString& areaid) {
    // The engine lives for this call only, so the transformation pointer is used here for checks
    // and only the id texts go into the request.
    TMeasuresEngine measures;
    measures.SetFile(File());
    const TransformationV1* transformation = measures.GetTransformation(measureid, transformationID);
    if (!transformation) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine OpenInspectionRating: transformation not found for measureID %s, "
                                 "transformationID %s"),
                  {measureid, transformationID});
        return false;
    }
    bool found = false;
    // A transformation without an action has no targets, so it ends in the "target area not found"
    // error below. The area id is compared exactly, case included.
    if (const TransformationActionV1* action = transformation->actionV1.get())
        for (const AreaTarget* target : action->targets)
            if (target && target->areaCompareID == areaid) found = true;
    if (!found) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine OpenInspectionRating: target area %s not found for measureID %s, "
                                 "transformationID %s"),
                  {areaid, measureid, transformationID});
        return false;
    }
    // The empty log name means that an earlier request is replaced without a notice.
    Request(TDataAccessorOpenItemType::daotInpsectionRating, QString());
    // The measure goes into the name field and the transformation into the id field. A reader of
    // the request must know the item type before it can interpret these fields.
    openAction.openItemName = measureid;
    openAction.openItemID = transformationID;
    openAction.openItemAreaID = areaid;
    return true;
}

// ---- audit-step output --------------------------------------------------------------------

void TDataAccessor::SetAuditStepDetailText(const QString& text) {
    // The text has two possible destinations, tried in a fixed order. An assigned audit step item
    // wins; otherwise the text goes to the engine's state object, and only if an audit script
    // expression is set as well. With neither, the text is dropped and an error logged.
    if (TIBF_ToDo* todo = owner.FAuditStepItemRef) {
        todo->SetAuditStepDetailText(text);
    } else if (owner.FAuditScriptExpressionRef && owner.fullStateProgamBased) {
        owner.fullStateProgamBased->detailText = text;
    } else {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine SetAuditStepDetailText: auditstep not assigned"));
    }
}

// Chooses its destination in the same order as SetAuditStepDetailText, and replaces the earlier
// HTML instead of appending to it.
void TDataAccessor::SetAuditStepHTMLText(const QString& text) {
    if (TIBF_ToDo* todo = owner.FAuditStepItemRef) {
        todo->SetAuditStepHTMLText(text);
    } else if (owner.FAuditScriptExpressionRef && owner.fullStateProgamBased) {
        owner.fullStateProgamBased->html = text;
    } else {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine SetAuditStepHTMLText: auditstep not assigned"));
    }
}

// Joins the rows in array order with nothing between them and stores the result as one text. Rows
// that are no strings are logged and left out, so "a", 5, "b" becomes "ab" instead of failing as a
// whole.
void TDataAccessor::SetAuditStepHTMLTextArray(const rtl::Variant& data) {
    // Null is tested before the array check so that it gets its own message; it would otherwise be
    // reported as "not an array".
    if (data.IsNull()) {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine SetAuditStepHTMLTextArray: data is null"));
        return;
    }
    if (!data.IsArray()) {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine SetAuditStepHTMLTextArray: data is not an array"));
        return;
    }
    // A table with several dimensions has no single order of rows to join, so it is refused and
    // the step keeps its text.
    if (data.DimCount() != 1) {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine SetAuditStepHTMLTextArray: data is not a 1D array"));
        return;
    }
    QString html;
    for (const rtl::Variant& row : Elements(data)) {
        // Numbers are not converted on purpose of the test alone: a row has to be a string already
        // to be added.
        if (row.IsString())
            html += row.AsString();
        else
            LogMessage(ltScriptError,
                       QStringLiteral("Expression Engine SetAuditStepHTMLTextArray: data row is not a string"));
    }
    // Reached even if no row was usable, so an empty array replaces the step's HTML with an empty
    // text.
    if (TIBF_ToDo* todo = owner.FAuditStepItemRef) {
        todo->SetAuditStepHTMLText(html);
    } else if (owner.FAuditScriptExpressionRef && owner.fullStateProgamBased) {
        owner.fullStateProgamBased->html = html;
    } else {
        LogMessage(ltScriptError,
                   QStringLiteral("Expression Engine SetAuditStepHTMLTextArray: auditstep not assigned"));
    }
}
