// A filterable list of captioned objects with a stack of filter stages.

#include "casefile/ItemLookup.h"

#include "platform/rtl/Object.h"
#include "platform/rtl/StrUtils.h"

#include <QSet>
#include <algorithm>
#include <iterator>

namespace {

bool IsSeparator(QChar c) { return c.unicode() <= 0x20; }

// The entries of `source` whose caption holds every word.
TItemLookupEntries Matching(const TItemLookupEntries& source, const QStringList& words) {
    TItemLookupEntries result;
    for (const TItemLookupEntry& entry : source) {
        bool all = true;
        for (const QString& word : words) {
            if (!entry.caption.contains(word)) {
                all = false;
                break;
            }
        }
        if (all) result.push_back(entry);
    }
    return result;
}

}  // namespace

QStringList SearchWords(const QString& text) {
    QStringList words;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        while (i < n && IsSeparator(text[i])) ++i;
        const int start = i;
        while (i < n && !IsSeparator(text[i])) ++i;
        // Nothing is between `start` and `i` when the text ends in separators, so " ab  c " gives
        // "ab" and "c" without an empty third word.
        if (i > start) words << text.mid(start, i - start);
    }
    return words;
}

void TItemLookup::SetItems(const std::vector<rtl::TObject*>& items, bool freeItems) {
    filteredItems.clear();
    currentFilter.clear();
    if (freeItems) {
        // Each object of the previous call once, and none that is handed in again.
        const QSet<rtl::TObject*> kept(items.begin(), items.end());
        QSet<rtl::TObject*> freed;
        for (const TItemLookupEntry& entry : unfilteredItems) {
            // The sets compare pointers only, so an object listed twice is not touched again after
            // its deletion.
            if (!entry.object || kept.contains(entry.object) || freed.contains(entry.object)) continue;
            freed.insert(entry.object);
            delete entry.object;
        }
    }
    unfilteredItems.clear();
    totalItems = static_cast<int>(items.size());
    unfilteredItems.reserve(items.size());
    for (rtl::TObject* object : items) unfilteredItems.push_back(EntryFor(object));
}

// Without a callback the caption is empty, and the entry then shows only while the filter holds no
// word. Null objects are passed to the callback too.
TItemLookupEntry TItemLookup::EntryFor(rtl::TObject* object) const {
    const QString caption = FOnItemLookupObjectToString ? FOnItemLookupObjectToString(object) : QString();
    return {rtl::AsciiLowerCase(caption), object};
}

void TItemLookup::ReplaceItems(size_t first, size_t count, const std::vector<rtl::TObject*>& items) {
    filteredItems.clear();
    currentFilter.clear();
    // `first` is clamped before `count`, as the unsigned subtraction would wrap otherwise. With 5
    // entries, first 3 and count 10 replace the last 2; first 9 becomes 5 with count 0, which
    // appends.
    first = std::min(first, unfilteredItems.size());
    count = std::min(count, unfilteredItems.size() - first);
    TItemLookupEntries added;
    added.reserve(items.size());
    for (rtl::TObject* object : items) added.push_back(EntryFor(object));
    const auto at = unfilteredItems.begin() + std::ptrdiff_t(first);
    unfilteredItems.erase(at, at + std::ptrdiff_t(count));
    // The erase invalidated `at`, so the position is computed afresh.
    unfilteredItems.insert(unfilteredItems.begin() + std::ptrdiff_t(first), std::make_move_iterator(added.begin()),
                           std::make_move_iterator(added.end()));
    totalItems = static_cast<int>(unfilteredItems.size());
}

void TItemLookup::Clear() {
    unfilteredItems.clear();
    filteredItems.clear();
    currentFilter.clear();
}

// The reference points into the list or the newest stage, so it must not be kept across a call
// that changes either.
const TItemLookupEntries& TItemLookup::FilteredList() const {
    return filteredItems.empty() ? unfilteredItems : filteredItems.back()->items;
}

void TItemLookup::DropStagesAfter(int index) { filteredItems.resize(static_cast<size_t>(index + 1)); }

// While currentFilter is not empty, the newest stage was filtered with exactly that text, and each
// stage's text is a prefix of the next one's. Narrowing a stage is enough because lengthening a
// text only adds words or extends its last one: whatever holds "bc" also holds "b".
void TItemLookup::Filter(const QString& rawText) {
    const QString text = rtl::AsciiLowerCase(rawText);
    const QStringList words = SearchWords(text);
    // Only the words count: going from "ab" to "ab " changes nothing, and currentFilter stays
    // "ab".
    if (words.join(QLatin1Char(' ')) == SearchWords(currentFilter).join(QLatin1Char(' '))) return;

    if (text.isEmpty()) {
        filteredItems.clear();
        currentFilter = text;
        return;
    }

    // The newest stage whose text is a prefix of the new one: the stages after it are
    // dropped and it is the source; without one, every entry is.
    auto fromNewestPrefixStage = [&]() -> const TItemLookupEntries* {
        // With stages "a", "ab" and "abc", the text "abd" drops "abc" and is searched for among
        // the entries of "ab".
        for (int i = static_cast<int>(filteredItems.size()) - 1; i >= 0; --i) {
            if (text.startsWith(filteredItems[static_cast<size_t>(i)]->filter)) {
                DropStagesAfter(i);
                return &filteredItems.back()->items;
            }
        }
        filteredItems.clear();
        return &unfilteredItems;
    };

    const TItemLookupEntries* source = nullptr;
    if (!currentFilter.isEmpty() && text.startsWith(currentFilter)) {
        // Typed on: the newest stage narrows further.
        source = filteredItems.empty() ? &unfilteredItems : &filteredItems.back()->items;
    } else if (currentFilter.startsWith(text)) {
        // Deleted at the end: a stage of exactly this text is the answer as it stands.
        for (size_t i = 0; i < filteredItems.size(); ++i) {
            if (filteredItems[i]->filter == text) {
                DropStagesAfter(static_cast<int>(i));
                currentFilter = text;
                return;
            }
        }
        // No stage has this text when characters were skipped: after "a" and a pasted "abc",
        // deleting one letter filters "ab" from stage "a".
        source = fromNewestPrefixStage();
    } else if (!currentFilter.isEmpty()) {
        source = fromNewestPrefixStage();
    } else {
        filteredItems.clear();
        source = &unfilteredItems;
    }

    auto stage = std::make_unique<TItemLookupFilterItem>();
    stage->filter = text;
    stage->items = Matching(*source, words);
    // A stage without matches is pushed as well; otherwise FilteredList would fall back to an
    // earlier stage or the whole list.
    filteredItems.push_back(std::move(stage));
    currentFilter = text;
}
