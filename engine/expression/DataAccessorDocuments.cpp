// Read access for scripts to the documents a file carries: the current item's
// notes, the signable documents with their PDF form fields, and the program's
// reports. Every query reads the file's documents afresh.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/PDFAnnotations.h"
#include "casefile/ReportHelper.h"
#include "documents/SignableDocuments.h"

namespace {

}  // namespace

// The result is never null, so callers can loop over it without a check. No file, no documents and
// unreadable text all give an empty object; only the unreadable text is logged here. The caller
// owns the result and must hold it for as long as it uses any document from it.
std::unique_ptr<TSignableDocuments> TDataAccessor::ReadDocuments() const {
    const TIBF_File* file = File();
    std::unique_ptr<TSignableDocuments> documents;
    if (file) {
        // A parse failure must not reach the script as an exception, so it is logged and the file
        // is treated as having no documents.
        try {
            documents = json::JsonToObject<TSignableDocuments>(QStringView(file->SignableDocuments().ValueOrDefault()));
        } catch (const std::exception& e) {
            LogFormat(ltScriptError, QStringLiteral("TDataAccessor: the file's signable documents are not readable: %s"),
                      {FailureText(e)});
        }
    }
    // Covers a missing file, a failed parse and a parse that yields no object.
    if (!documents) documents = std::make_unique<TSignableDocuments>();
    return documents;
}

// The first document with a matching name wins. The returned pointer leads into the given object
// and is valid only while that object lives. On failure the log lists the names the file does
// have, which helps a script writer spot a misspelling; null entries are passed over in both
// loops.
const TSignableDocument* TDataAccessor::FindDocument(const TSignableDocuments& documents, const QString& documentName,
                                                     const QString& operation) const {
    const QString wanted = rtl::AsciiLowerCase(documentName);
    for (const TSignableDocument* document : documents.documents)
        if (document && rtl::AsciiLowerCase(document->name) == wanted) return document;
    LogFormat(ltScriptError, AccessorLine(operation, ": document %s not found"), {wanted});
    LogMessage(ltScriptError, AccessorLine(operation, ": List of documents:"));
    for (const TSignableDocument* document : documents.documents)
        if (document) LogMessage(ltScriptError, document->name);
    return nullptr;
}

// Tells whether a photo or text note carries the hash of the engine's current item. The hash comes
// from the engine's item variables, the notes from the file, and the two are compared exactly,
// with case.
bool TDataAccessor::HasAreaItemNotes() {
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.HasAreaItemNotes: FFileref not assigned"));
        return false;
    }
    // An engine without item data, or without the hash variable, has no item to look up, so the
    // answer is false with no error line.
    if (!owner.areaItemData) return false;
    const auto hash = owner.areaItemData->constFind(QStringLiteral("Internal.AreaItemHashID"));
    if (hash == owner.areaItemData->constEnd()) return false;
    const QString wanted = hash->valueString;
    TAreaItemNoteHelper notes;
    try {
        notes.FromJson(file->AreaItemNotes().ValueOrDefault());
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, QStringLiteral("TDataAccessor.HasAreaItemNotes: the file's notes are not readable: %s"),
                  {FailureText(e)});
        return false;
    }
    if (!notes.Notes()) return false;
    // Photo and text notes sit in separate lists, and one match in either is enough.
    for (const TAreaItemPhotoNote* note : notes.Notes()->photoNotes)
        if (note && note->hash == wanted) return true;
    for (const TAreaItemTextNote* note : notes.Notes()->textNotes)
        if (note && note->hash == wanted) return true;
    return false;
}

rtl::Variant TDataAccessor::GetDocumentNames() {
    if (!File()) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.GetDocumentNames: FFileref not assigned"));
        // An empty array instead of null lets the script loop over the result without a test.
        return TextArray({});
    }
    QStringList names;
    const auto documents = ReadDocuments();
    for (const TSignableDocument* document : documents->documents)
        if (document) names << document->name;
    return TextArray(names);
}

// False can mean no file, an unknown name or an unsigned document; only the first two leave error
// lines.
bool TDataAccessor::IsDocumentSigned(const QString& documentName) {
    const QString operation = QStringLiteral("IsDocumentSigned");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    // Held in a local variable because the document found below belongs to it. Calling
    // ReadDocuments inside the FindDocument argument would leave the pointer dangling after that
    // statement.
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    return document && document->isSigned;
}

// The flag read here also decides whether the annotation queries below answer, so a script can
// test it first and avoid their error lines.
bool TDataAccessor::IsPDFDocumentProcessed(const QString& documentName) {
    const QString operation = QStringLiteral("IsPDFDocumentProcessed");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    return document && document->isPDFAnnotationsProcessed;
}

rtl::Variant TDataAccessor::GetPDFAnnotationItemList(const QString& documentName) {
    const QString operation = QStringLiteral("GetPDFAnnotationItemList");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return TextArray({});
    }
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    if (!document) return TextArray({});
    // Annotations are not listed before the document is processed, even if some are stored. The
    // error line separates this case from a processed document without annotations, which also
    // gives an empty array.
    if (!document->isPDFAnnotationsProcessed) {
        LogFormat(ltScriptError, AccessorLine(operation, ": document %s is not processed"), {rtl::AsciiLowerCase(documentName)});
        return TextArray({});
    }
    QStringList names;
    for (const TJSONPDFAnnotation* annotation : document->pdfAnnotationItems)
        if (annotation) names << annotation->name;
    return TextArray(names);
}

// Never returns null: each failure yields a new, default annotation, so a script can read its
// members without a check. A script that must tell a missing annotation from an empty one has to
// ask HasPDFAnnotationObject.
TJSONPDFAnnotation* TDataAccessor::GetPDFAnnotationObject(const QString& documentName, const QString& annotationName) {
    const QString operation = QStringLiteral("GetPDFAnnotationObject");
    // Whatever is returned lives as long as this object: scripts never free it.
    auto keep = [this](std::unique_ptr<TJSONPDFAnnotation> annotation) {
        // Stands in for every failed lookup below, which passes null.
        if (!annotation) annotation = std::make_unique<TJSONPDFAnnotation>();
        // The list holds pointers, so when it grows the annotations stay where they are and those
        // handed out earlier remain valid. Each call adds one entry, failed lookups included, and
        // two calls for the same annotation return separate objects.
        annotationObjectsForDestroying.push_back(std::move(annotation));
        return annotationObjectsForDestroying.back().get();
    };
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return keep(nullptr);
    }
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    if (!document) return keep(nullptr);
    const QString lowerDocument = rtl::AsciiLowerCase(documentName);
    if (!document->isPDFAnnotationsProcessed) {
        LogFormat(ltScriptError, AccessorLine(operation, ": document %s is not processed"), {lowerDocument});
        return keep(nullptr);
    }
    const QString wanted = rtl::AsciiLowerCase(annotationName);
    for (const TJSONPDFAnnotation* annotation : document->pdfAnnotationItems) {
        // Copied by way of its JSON text because the original goes away with the documents when
        // this method returns. What a script changes on the copy does not reach the file.
        if (annotation && rtl::AsciiLowerCase(annotation->name) == wanted)
            return keep(TJSONPDFAnnotation::FromJSONString(annotation->ToJSONString()));
    }
    LogFormat(ltScriptError, AccessorLine(operation, ": annotation item %s not found in document %s"),
              {annotationName, lowerDocument});
    return keep(nullptr);
}

// Makes the same checks as GetPDFAnnotationObject, in the same order, but creates no object to
// keep. A negative answer still writes error lines, so a script that merely probes for a field
// will fill the log.
bool TDataAccessor::HasPDFAnnotationObject(const QString& documentName, const QString& annotationName) {
    const QString operation = QStringLiteral("HasPDFAnnotationObject");
    if (!File()) {
        LogMessage(ltScriptError, AccessorLine(operation, ": FFileref not assigned"));
        return false;
    }
    const auto documents = ReadDocuments();
    const TSignableDocument* document = FindDocument(*documents, documentName, operation);
    if (!document) return false;
    const QString lowerDocument = rtl::AsciiLowerCase(documentName);
    if (!document->isPDFAnnotationsProcessed) {
        LogFormat(ltScriptError, AccessorLine(operation, ": document %s is not processed"), {lowerDocument});
        return false;
    }
    // Both sides are lowered, so "Total" finds a field named "TOTAL".
    const QString wanted = rtl::AsciiLowerCase(annotationName);
    for (const TJSONPDFAnnotation* annotation : document->pdfAnnotationItems)
        if (annotation && rtl::AsciiLowerCase(annotation->name) == wanted) return true;
    LogFormat(ltScriptError, AccessorLine(operation, ": annotation item %s not found in document %s"),
              {annotationName, lowerDocument});
    return false;
}

// Report names come from the report helper and not from the signable documents, so a name returned
// here is not one to pass to the document queries above.
rtl::Variant TDataAccessor::GetReportNames() {
    TReportHelper reports;
    reports.SetFile(File());
    return TextArray(reports.GetReportNames());
}

// ---- proposals and inspections ------------------------------------------------------------

rtl::Variant TDataAccessor::GetProposalIDs() {
    TMeasuresEngine measures;
    measures.SetFile(File());
    QStringList ids;
    // Without proposals the list stays empty and the script gets an empty array, with no error
    // line.
    if (const Proposals* proposals = measures.GetProposals())
        for (const Proposal* proposal : proposals->items)
            if (proposal) ids << proposal->id;
    return TextArray(ids);
}

// Lists the areas a transformation applies to, in stored order and without the deleted targets:
// for A, a deleted B, and C the result is A, C. The values are the area ids that
// GetInspectionRating and SetInspectionRating expect.
rtl::Variant TDataAccessor::GetRecommendedTargetIDs(const QString& measureid, const QString& transformationID) {
    TMeasuresEngine measures;
    measures.SetFile(File());
    const TransformationV1* transformation = measures.GetTransformation(measureid, transformationID);
    if (!transformation) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetRecommendedTargetIDs: transformation not found for measureID %s, "
                                 "transformationID %s"),
                  {measureid, transformationID});
        return TextArray({});
    }
    QStringList ids;
    // A transformation without an action has no targets and gives an empty array; only an unknown
    // transformation is logged.
    if (const TransformationActionV1* action = transformation->actionV1.get())
        for (const AreaTarget* target : action->targets)
            if (target && !target->isDeleted) ids << target->areaCompareID;
    return TextArray(ids);
}

namespace {

// The first target of the area (exactly, deleted ones included) of the transformation;
// both searches log under the name of GetInspectionRating.
AreaTarget* FindInspectionTarget(TMeasuresEngine& measures, const QString& measureid, const QString& transformationID,
                                 const QString& areaid) {
    // The transformation, and so the target returned, belongs to the measures engine passed in.
    // The caller must keep that engine until it has finished with the target.
    const TransformationV1* transformation = measures.GetTransformation(measureid, transformationID);
    if (!transformation) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine GetInspectionRating: transformation not found for measureID %s, "
                                 "transformationID %s"),
                  {measureid, transformationID});
        return nullptr;
    }
    if (const TransformationActionV1* action = transformation->actionV1.get())
        for (AreaTarget* target : action->targets)
            if (target && target->areaCompareID == areaid) return target;
    // Also reached when the transformation has no action, so that case is reported as a missing
    // area.
    LogFormat(ltScriptError,
              QStringLiteral("Expression Engine GetInspectionRating: target area %s not found for measureID %s, "
                             "transformationID %s"),
              {areaid, measureid, transformationID});
    return nullptr;
}

}  // namespace

// Empty text means either that the target was not found, which is logged, or that its rating is
// empty.
QString TDataAccessor::GetInspectionRating(const QString& measureid, const QString& transformationID,
                                           const QString& areaid) {
    TMeasuresEngine measures;
    measures.SetFile(File());
    const AreaTarget* target = FindInspectionTarget(measures, measureid, transformationID, areaid);
    return target ? target->inspectionState : QString();
}

bool TDataAccessor::SetInspectionRating(const QString& measureid, const QString& transformationID,
                                        const QString& areaid, const QString& rating) {
    TMeasuresEngine measures;
    measures.SetFile(File());
    AreaTarget* target = FindInspectionTarget(measures, measureid, transformationID, areaid);
    if (!target) return false;
    // The rating is stored as given, with no check against a list of known values. This changes
    // only the target held by the local measures engine.
    target->inspectionState = rating;
    // Without this step the rating would be lost with the local engine. The result is that of the
    // update, so false can mean a missing target or an update that did not succeed.
    return measures.UpdateFile();
}
