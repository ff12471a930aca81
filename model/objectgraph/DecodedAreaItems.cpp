#include "model/objectgraph/DecodedAreaItems.h"

#include "model/ProjectFile.h"
#include "platform/json/Json.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

struct TDecodedAreaItems::Entry {
    std::shared_ptr<const TIBF_AreaItem> view;
    // The parsed text, kept once a copy was asked for (copies are read from it).
    std::shared_ptr<const json::Node> document;
    std::list<QString>::iterator use;  // its place in `uses`
};

struct TDecodedAreaItems::State {
    int maxItems;
    int64_t maxChars;
    mutable std::mutex mutex;
    QHash<QString, Entry> entries;
    std::list<QString> uses;  // the texts kept, the most recently used first
    int64_t chars = 0;
    std::atomic<int64_t> decodes{0};

    // Marks the entry used now.
    void Touch(Entry& entry) { uses.splice(uses.begin(), uses, entry.use); }
    // Lets the least recently used entries go until the store fits its bounds again.
    // What they hold is handed to `freed`, to be freed outside the lock.
    void Trim(std::vector<Entry>& freed) {
        while (!uses.empty() && (entries.size() > maxItems || chars > maxChars)) {
            const QString text = uses.back();
            uses.pop_back();
            chars -= text.size();
            freed.push_back(entries.take(text));
        }
    }
};

TDecodedAreaItems::TDecodedAreaItems(int maxItems, int64_t maxChars) : d(std::make_unique<State>()) {
    d->maxItems = std::max(maxItems, 1);
    d->maxChars = std::max<int64_t>(maxChars, 1);
}

TDecodedAreaItems::~TDecodedAreaItems() = default;

TDecodedAreaItems& TDecodedAreaItems::Shared() {
    static TDecodedAreaItems store;
    return store;
}

std::unique_ptr<TIBF_AreaItem> TDecodedAreaItems::Read(const QString& text, bool* parsed) {
    const std::unique_ptr<json::Node> document = TDeSerializeStringToAreaItem::ParseTransportText(text);
    d->decodes.fetch_add(1, std::memory_order_relaxed);
    if (parsed) *parsed = document != nullptr;
    return document ? TDeSerializeStringToAreaItem::ReadAreaItem(*document) : nullptr;
}

void TDecodedAreaItems::Keep(const QString& text, const std::shared_ptr<const TIBF_AreaItem>& view) {
    std::vector<Entry> freed;  // freed after the lock is let go
    std::lock_guard lock(d->mutex);
    // Another thread may have kept its view of the text first: that one stays.
    if (d->entries.contains(text)) return;
    // A text longer than the store holds is not kept.
    if (text.size() > d->maxChars) return;
    d->uses.push_front(text);
    d->chars += text.size();
    Entry entry;
    entry.view = view;
    entry.use = d->uses.begin();
    d->entries.insert(text, std::move(entry));
    d->Trim(freed);
}

std::shared_ptr<const TIBF_AreaItem> TDecodedAreaItems::View(const QString& text) {
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->entries.find(text);
        if (found != d->entries.end()) {
            d->Touch(*found);
            return found->view;
        }
    }
    // Decoded outside the lock: two threads may decode one text at once, and the
    // first to finish keeps its item. A text that reads but holds no item is kept
    // too, as no item.
    bool parsed = false;
    std::shared_ptr<const TIBF_AreaItem> view = Read(text, &parsed);
    if (!parsed) return nullptr;
    Keep(text, view);
    // Every caller gets the item kept.
    std::lock_guard lock(d->mutex);
    const auto found = d->entries.constFind(text);
    return found != d->entries.constEnd() ? found->view : view;
}

std::unique_ptr<TIBF_AreaItem> TDecodedAreaItems::Copy(const QString& text) {
    std::shared_ptr<const json::Node> document;
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->entries.find(text);
        if (found != d->entries.end() && found->document) {
            d->Touch(*found);
            document = found->document;
        }
    }
    if (!document) {
        document = TDeSerializeStringToAreaItem::ParseTransportText(text);
        d->decodes.fetch_add(1, std::memory_order_relaxed);
        if (!document) return nullptr;
        // A text kept for its view keeps its parsed text too, for the next copies.
        std::lock_guard lock(d->mutex);
        const auto found = d->entries.find(text);
        if (found != d->entries.end() && !found->document) found->document = document;
    }
    return TDeSerializeStringToAreaItem::ReadAreaItem(*document);
}

void TDecodedAreaItems::DecodeAhead(const std::vector<QString>& texts) {
    // Below this many texts per thread, starting threads costs more than it saves.
    constexpr size_t kTextsPerThread = 8;
    constexpr unsigned kMaxThreads = 8;
    std::vector<const QString*> missing;
    {
        std::lock_guard lock(d->mutex);
        QSet<QString> seen;
        for (const QString& text : texts) {
            if (missing.size() >= size_t(d->maxItems)) break;
            if (d->entries.contains(text) || seen.contains(text)) continue;
            seen.insert(text);
            missing.push_back(&text);
        }
    }
    const unsigned threads = std::min<unsigned>({std::max(std::thread::hardware_concurrency(), 1u), kMaxThreads,
                                                 unsigned(missing.size() / kTextsPerThread)});
    if (threads < 2) return;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < missing.size(); i = next++) {
            try {
                View(*missing[i]);
            } catch (...) {
                // Not kept: the caller's own View meets the text again and raises.
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
}

void TDecodedAreaItems::Clear() {
    QHash<QString, Entry> freed;  // freed after the lock is let go
    std::lock_guard lock(d->mutex);
    freed.swap(d->entries);
    d->uses.clear();
    d->chars = 0;
}

int TDecodedAreaItems::Count() const {
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

int64_t TDecodedAreaItems::Decodes() const { return d->decodes.load(std::memory_order_relaxed); }
