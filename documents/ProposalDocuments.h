#pragma once
// The measures and proposals documents of a project file (FileMeasures and
// FileProposals): read from the stored text into a new document, written back as
// one compact JSON object with every field of every object.

#include "platform/rtl/Nullable.h"
#include "documents/MeasuresAndProposals.h"

#include <QString>
#include <functional>
#include <memory>

class TIBF_File;

// A new document read from a stored text. No value, empty text and the exact
// text "null" give an empty document, and so does text of white space only or
// the literal null with white space around it (no document was stored). Other
// text must be a JSON object: text that does not parse raises
// json::EJsonParseError, another JSON value json::EConversionError.
std::unique_ptr<TMeasures> ReadMeasuresDocument(const rtl::Nullable<QString>& text);
std::unique_ptr<Proposals> ReadProposalsDocument(const rtl::Nullable<QString>& text);

// The document's JSON text; empty text for no document.
QString WriteMeasuresDocument(const TMeasures* measures);
QString WriteProposalsDocument(const Proposals* proposals);

// Sets the file's FileMeasures and then FileProposals to the written texts
// through the file's setters, so that the changes are reported; both get a
// value, also when a text is empty. Nothing is saved.
void StoreProposalDocuments(TIBF_File* file, const TMeasures* measures, const Proposals* proposals);

// Room for writing the documents again: the texts the last store replaced, when
// nothing else held them. A caller that stores the documents of a file again and
// again keeps one, so that each text is written into the memory the text before the
// last one held instead of fresh memory; the stored texts are the same either way.
struct ProposalDocumentBuffers {
    QString measures;
    QString proposals;
};
// Whether a document's stored text stays when the document is written again, given
// the stored text and the text just written (for example, the same content in another
// form); when it does not, the written text is stored.
using KeepStoredText = std::function<bool(const rtl::Nullable<QString>& stored, const QString& written)>;
// StoreProposalDocuments, writing into `buffers` and leaving the replaced texts in it;
// a document whose `keep` says so keeps its stored text (the text written goes back
// into `buffers`).
void StoreProposalDocuments(TIBF_File* file, const TMeasures* measures, const Proposals* proposals,
                            ProposalDocumentBuffers& buffers, const KeepStoredText& keepMeasures = {},
                            const KeepStoredText& keepProposals = {});
