#pragma once
// A list of objects with captions above a search box, narrowed word by word while
// the user types. Every intermediate result is kept as a stage: typing one more
// character filters only the newest stage, deleting characters steps back to a stage
// already computed.
//
// Captions are stored lower-cased and the search text is lower-cased, both for the
// letters A to Z only, so matching ignores the case of ASCII letters and nothing
// else. An entry passes when its caption holds every word of the text as a substring,
// in any order; words are separated by runs of blanks and control characters.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace rtl {
class TObject;
}

// One entry: the caption (lower-cased) and its object.
struct TItemLookupEntry {
    QString caption;
    rtl::TObject* object = nullptr;
};
using TItemLookupEntries = std::vector<TItemLookupEntry>;

// One stage: the text it was filtered with and the entries that passed.
class TItemLookupFilterItem {
public:
    QString filter;
    TItemLookupEntries items;
};

class TItemLookup {
public:
    TItemLookup() = default;
    TItemLookup(const TItemLookup&) = delete;
    TItemLookup& operator=(const TItemLookup&) = delete;

    // The caption of an object; set it before SetItems.
    void SetOnItemLookupObjectToString(std::function<QString(rtl::TObject*)> callback) {
        FOnItemLookupObjectToString = std::move(callback);
    }

    // Replaces the content with the objects, in order, each with its caption, and
    // drops every stage. With `freeItems`, the objects of the previous call are freed
    // first, each once, except those passed again now. The objects otherwise stay
    // the caller's.
    void SetItems(const std::vector<rtl::TObject*>& items, bool freeItems);
    // Replaces the `count` entries from `first` on with the objects, each with its
    // caption, and drops every stage, as SetItems would give for the whole list so
    // changed; the objects stay the caller's.
    void ReplaceItems(size_t first, size_t count, const std::vector<rtl::TObject*>& items);
    // Applies a search text (see the file comment); an empty text shows everything.
    void Filter(const QString& text);
    // Empties the list and drops every stage; no object is freed.
    void Clear();

    // The entries of the newest stage, or every entry when there is none.
    const TItemLookupEntries& FilteredList() const;
    const TItemLookupEntries& UnFilteredList() const { return unfilteredItems; }
    int FilterCount() const { return static_cast<int>(FilteredList().size()); }
    int TotalCount() const { return static_cast<int>(unfilteredItems.size()); }
    // The stages, oldest first.
    const std::vector<std::unique_ptr<TItemLookupFilterItem>>& Stages() const { return filteredItems; }
    // The text last applied.
    const QString& CurrentFilter() const { return currentFilter; }

    // Free for the screens' use; false at creation.
    bool FIsListAvailable = false;

private:
    // An object's entry: its caption in lower case.
    TItemLookupEntry EntryFor(rtl::TObject* object) const;
    void DropStagesAfter(int index);

    TItemLookupEntries unfilteredItems;
    std::vector<std::unique_ptr<TItemLookupFilterItem>> filteredItems;
    int totalItems = 0;
    std::function<QString(rtl::TObject*)> FOnItemLookupObjectToString;
    QString currentFilter;
};

// The words of a search text: split at runs of blanks and control characters
// (U+0000 to U+0020), without empty words.
QStringList SearchWords(const QString& text);
