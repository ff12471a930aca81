#include "documents/ProposalDocuments.h"

#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonObjectText.h"
#include "platform/json/JsonWriter.h"

namespace {

bool IsJsonWhiteSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// True for stored text that holds no document: empty, JSON white space only, or
// the literal null (with white space around it).
bool IsNoDocument(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsJsonWhiteSpace(text[first])) ++first;
    while (last > first && IsJsonWhiteSpace(text[last - 1])) --last;
    const QStringView core = QStringView(text).mid(first, last - first);
    return core.isEmpty() || core == u"null";
}

template <class T>
std::unique_ptr<T> ReadDocument(const rtl::Nullable<QString>& stored) {
    const QString text = stored.ValueOrDefault();
    if (IsNoDocument(text)) return std::make_unique<T>();
    return json::ReadJsonObjectText<T>(text);
}

QString WriteDocument(const rtl::TObject* document) {
    return document ? json::ObjectToJsonString(document) : QString();
}

}  // namespace

std::unique_ptr<TMeasures> ReadMeasuresDocument(const rtl::Nullable<QString>& text) {
    return ReadDocument<TMeasures>(text);
}

std::unique_ptr<Proposals> ReadProposalsDocument(const rtl::Nullable<QString>& text) {
    return ReadDocument<Proposals>(text);
}

QString WriteMeasuresDocument(const TMeasures* measures) { return WriteDocument(measures); }

QString WriteProposalsDocument(const Proposals* proposals) { return WriteDocument(proposals); }

namespace {

// Writes the document into `buffer` (or fresh room) of the length its stored text has
// (a document written back after an edit is about as long as before, so its text is
// not copied as it grows) and sets it, unless `keep` keeps the stored text: the room
// written into then stays in `buffer`. The replaced text goes back into `buffer` when
// the file held the only other reference to it.
void StoreDocument(TIBF_File* file, const rtl::TObject* document, rtl::Nullable<QString> (TIBF_File::*get)() const,
                   void (TIBF_File::*set)(const rtl::Nullable<QString>&), QString& buffer, const KeepStoredText& keep) {
    rtl::Nullable<QString> replaced = (file->*get)();
    QString text = std::move(buffer);
    buffer = QString();
    if (document)
        json::ObjectToJsonString(document, replaced.ValueOrDefault().size() + 64, text);
    else
        text = QString();
    if (keep && keep(replaced, text)) {
        buffer = std::move(text);
        return;
    }
    (file->*set)(rtl::Nullable<QString>(std::move(text)));
    if (!replaced.HasValue()) return;
    QString previous = replaced.Value();
    replaced.SetNull();
    if (previous.isDetached()) buffer = std::move(previous);
}

}  // namespace

void StoreProposalDocuments(TIBF_File* file, const TMeasures* measures, const Proposals* proposals,
                            ProposalDocumentBuffers& buffers, const KeepStoredText& keepMeasures,
                            const KeepStoredText& keepProposals) {
    if (!file) return;
    StoreDocument(file, measures, &TIBF_File::FileMeasures, &TIBF_File::SetFileMeasures, buffers.measures, keepMeasures);
    StoreDocument(file, proposals, &TIBF_File::FileProposals, &TIBF_File::SetFileProposals, buffers.proposals,
                  keepProposals);
}

void StoreProposalDocuments(TIBF_File* file, const TMeasures* measures, const Proposals* proposals) {
    ProposalDocumentBuffers buffers;
    StoreProposalDocuments(file, measures, proposals, buffers);
}
