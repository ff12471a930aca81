#pragma once
// The signable documents of a project file (its SignableDocuments text), read and
// written as the documents screen and the document pop-ups share them.

#include <QString>
#include <memory>

class TIBF_File;
class TSignableDocument;
class TSignableDocuments;

namespace documentlist {

// The file's documents: an empty list when the text is empty. Null (logged) when the
// text cannot be read; the callers then write nothing back, so the stored text is
// never replaced by an empty list.
std::unique_ptr<TSignableDocuments> Read(const TIBF_File* file);
// Stores the list as the file's SignableDocuments text, directly (no change report).
void Write(TIBF_File* file, const TSignableDocuments& documents);
// A copy of one document.
std::unique_ptr<TSignableDocument> Copy(const TSignableDocument& document);

}  // namespace documentlist
