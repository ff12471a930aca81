#pragma once
// The measures and proposals documents of a project file (FileMeasures and
// FileProposals): read from the stored text into a new document, written back as
// one compact JSON object with every field of every object.

#include "platform/rtl/Nullable.h"
#include "documents/MeasuresAndProposals.h"

#include <QString>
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
