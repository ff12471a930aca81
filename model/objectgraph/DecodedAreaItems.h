#pragma once

#include "model/objectgraph/AreaItemTransport.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Decoded transport items kept while their text is unchanged, so that a text met
// again (the templates of the open file's measures, asked for by every landing and
// every check) is decoded and parsed once. Keyed by the whole text (its hash, then
// the text compared): a changed text is another key and is decoded afresh, while
// the entry of the text it replaced is no longer asked for and ages out (the
// least recently used entries go first once the store is full). Clear frees them
// all; the application clears the shared store when its open file changes.
//
// What the store holds is never handed out to be changed: View gives an item to
// read only, shared by every caller of the same text; Copy gives a new item of the
// caller's, read afresh from the parsed text, for callers that change it (a landing,
// an edit, the checklist's qualification). A text's parsed form is kept only once a
// copy of it was asked for: it takes many times the memory of its item, and memory
// first touched costs a page fault, so the views of a file's templates keep only the
// items.
// Texts that do not read (no Base64 of JSON) are not kept: each call logs and
// gives null as DeSerializeStringToAreaItem does. Safe to use from any thread.
class TDecodedAreaItems {
public:
    // At most `maxItems` texts, of at most `maxChars` characters together.
    explicit TDecodedAreaItems(int maxItems = 1024, int64_t maxChars = int64_t(16) << 20);
    ~TDecodedAreaItems();
    TDecodedAreaItems(const TDecodedAreaItems&) = delete;
    TDecodedAreaItems& operator=(const TDecodedAreaItems&) = delete;

    // The store the application's callers share.
    static TDecodedAreaItems& Shared();

    // The item the text reads to, to be read only (it stays valid while held, also
    // after the store lets it go); null when the text reads to nothing.
    // Errors as DeSerializeStringToAreaItem.
    std::shared_ptr<const TIBF_AreaItem> View(const QString& text);
    // A new item as DeSerializeStringToAreaItem gives it, owned by the caller (read
    // from the kept parsed text; a text kept for its view keeps that from its first
    // copy on).
    std::unique_ptr<TIBF_AreaItem> Copy(const QString& text);

    // Decodes the texts not kept yet on a few worker threads beside the calling one,
    // so that the View calls that follow find them kept; returns when all are done.
    // Few texts are left to those calls. At most as many texts as the store holds are
    // decoded. A text that does not read is not kept (its View reads and logs it again).
    void DecodeAhead(const std::vector<QString>& texts);

    // Frees every kept item (views still held stay valid until let go).
    void Clear();
    // The texts kept.
    int Count() const;
    // The texts decoded and parsed so far (a view of a kept text decodes nothing).
    int64_t Decodes() const;

private:
    struct Entry;
    struct State;
    // The item the text reads to, decoded now; null when it does not read or holds no
    // item (`parsed`, when given, tells which).
    std::unique_ptr<TIBF_AreaItem> Read(const QString& text, bool* parsed);
    void Keep(const QString& text, const std::shared_ptr<const TIBF_AreaItem>& view);

    std::unique_ptr<State> d;
};
