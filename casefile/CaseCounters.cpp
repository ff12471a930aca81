// Counters of the case overview.

#include "casefile/CaseCounters.h"

#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/AuditStepState.h"
#include "documents/ExpressionDocuments.h"
#include "documents/SignableDocuments.h"

#include <functional>

namespace {

enum class NoteKind { Photo, Text };

// Parses the whole column on each call, so asking for photo and text counts reads the same text
// twice. The helper owns the notes and frees them on return; only the number leaves. An empty
// column loads as an empty document and counts 0.
int32_t CountNotes(const rtl::Nullable<QString>& column, NoteKind kind) {
    TAreaItemNoteHelper helper;
    helper.FromJson(column.ValueOrDefault());
    return static_cast<int32_t>(kind == NoteKind::Photo ? helper.GetPhotoNotes().size()
                                                        : helper.GetTextNotes().size());
}

// Shared loop of both step counters; the predicate sees only steps that have a state. With three
// steps, one without state, one visible and one hidden, the visible count is 1.
int32_t CountAuditSteps(const TIBF_File* file, const std::function<bool(const JSONAuditStepStateData&)>& counts) {
    if (!file) return 0;
    const std::unique_ptr<JSONAuditScriptDataArray> steps =
        JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault());
    if (!steps) return 0;  // the text "null"
    int32_t count = 0;
    for (const JSONAuditScriptData* step : steps->items)
        if (step && step->stateData && counts(*step->stateData)) ++count;
    return count;
}

}  // namespace

int32_t GetFilePhotoNoteCount(const TIBF_File* file) {
    return file ? CountNotes(file->FileNotes(), NoteKind::Photo) : 0;
}
int32_t GetFileTextNoteCount(const TIBF_File* file) { return file ? CountNotes(file->FileNotes(), NoteKind::Text) : 0; }
int32_t GetAreaItemPhotoNoteCount(const TIBF_File* file) {
    return file ? CountNotes(file->AreaItemNotes(), NoteKind::Photo) : 0;
}
int32_t GetAreaItemTextNoteCount(const TIBF_File* file) {
    return file ? CountNotes(file->AreaItemNotes(), NoteKind::Text) : 0;
}
int32_t GetAreaPhotoNoteCount(const TIBF_File* file) {
    return file ? CountNotes(file->AreaNotes(), NoteKind::Photo) : 0;
}
int32_t GetAreaTextNoteCount(const TIBF_File* file) { return file ? CountNotes(file->AreaNotes(), NoteKind::Text) : 0; }

int32_t GetVisibleAuditStepCount(const TIBF_File* file) {
    return CountAuditSteps(file, [](const JSONAuditStepStateData& state) { return state.isVisible; });
}

// Visibility is not looked at, so a completed but hidden step counts here and this number can
// exceed the visible count.
int32_t GetCompletedAuditStepCount(const TIBF_File* file) {
    return CountAuditSteps(file, [](const JSONAuditStepStateData& state) { return state.isCompleted; });
}

// Three cases give 0 before any entry is counted: no file, an empty column, and a text that yields
// no document. The parsed document lives only for this call.
int32_t GetFileSignableDocumentCount(const TIBF_File* file) {
    if (!file) return 0;
    const QString text = file->SignableDocuments().ValueOrDefault();
    if (text.isEmpty()) return 0;
    // Blank text and the literal null hold no document either.
    const std::unique_ptr<TSignableDocuments> documents = json::JsonToObject<TSignableDocuments>(QStringView(text));
    return documents ? static_cast<int32_t>(documents->documents.Count()) : 0;
}

// Kept as a plain forward, so both names give the same number.
int32_t GetSignableDocumentCount(const TIBF_File* file) { return GetFileSignableDocumentCount(file); }
