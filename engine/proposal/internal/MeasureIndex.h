#pragma once
// The measures of the engine's document by id, kept by the engine while it is bound:
// Find answers what a walk of the list in stored order comparing ids ignoring case
// (ASCII letters, as SameText) would answer, FindExactly what the same walk comparing
// exactly would answer, without walking the list. The engine reports the measures it
// appends (Added) and takes out (Removed); the document's list is changed through the
// engine only. When the first of two ids that differ only in case is deleted, the
// other one is found.
//
// One flat table of (hash of the folded id, list position, measure): a look-up reads
// the table and only the measures whose hash matches, so it touches a few cache
// lines however many measures the file holds. Should the list's length or a found
// measure's id differ from what the index holds all the same, the index is built
// again before it answers.
//
// Each measure held has a position, unique among the measures held: its list index
// when the index was built, counting on for measures appended since. A walk keeps its
// notes per measure in a table by position (DependencyOrder); a rebuild numbers the
// measures anew and moves Generation on, and its positions stay below PositionLimit.

#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class TMeasuresEngine::MeasureIndex {
public:
    explicit MeasureIndex(const TMeasures* measures) : m_measures(measures) { Rebuild(); }

    // A measure found and its position; null and -1 for none.
    struct Found {
        Measure* measure = nullptr;
        int32_t position = -1;
    };

    // The first measure whose id equals `measureID` ignoring case; null for none.
    Measure* Find(const QString& measureID) const { return Lookup(measureID, false).measure; }
    // The first measure whose id equals `measureID` exactly; null for none.
    Measure* FindExactly(const QString& measureID) const { return Lookup(measureID, true).measure; }

    // Builds the index again when the list's length is not the one it was built for,
    // so that look-ups that follow number the measures as PositionLimit says.
    void Synchronize() const {
        if (m_measures && m_measures->items.Count() != m_count) Rebuild();
    }
    // Every position is below this.
    int32_t PositionLimit() const { return m_nextPosition; }
    // Moves on whenever the measures are numbered anew.
    uint64_t Generation() const { return m_generation; }

    // A measure appended to the document's list.
    void Added(Measure* measure) {
        if (!measure) return;
        if (!m_measures || m_measures->items.Count() != m_count + 1) return Rebuild();
        ++m_count;
        Insert(FoldedHash(measure->id), m_nextPosition++, measure);
    }
    // A measure taken out of the document's list (before it is freed).
    void Removed(Measure* measure) {
        if (!measure) return;
        if (!m_measures || m_measures->items.Count() != m_count - 1) return Rebuild();
        const uint64_t hash = FoldedHash(measure->id);
        for (size_t i = Home(hash);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.state == kEmpty) return Rebuild();  // not held: build again from the list
            if (slot.state == kUsed && slot.measure == measure) {
                slot.state = kRemoved;
                slot.measure = nullptr;
                --m_count;
                ++m_removed;
                return;
            }
        }
    }

    // What Find answers for each of many ids, in one pass: each id, its text, its
    // table slot, the measure found there and that measure's id and dependency list
    // are loaded a few ids ahead of their use, so that the cache misses of a large
    // file's scattered texts overlap instead of following one another. Each id is
    // hashed once.
    void FindEach(const std::vector<const QString*>& ids, std::vector<Found>& found) const {
        const size_t n = ids.size();
        found.assign(n, Found{});
        if (!m_measures || n == 0) return;
        if (m_measures->items.Count() != m_count) Rebuild();
        constexpr size_t kAhead = 8;  // ids between one stage and the next
        constexpr size_t kStages = 5;
        std::vector<uint64_t> hashes(n);
        std::vector<const Measure*> candidates(n, nullptr);
        for (size_t t = 0; t < n + kStages * kAhead; ++t) {
            if (t < n) __builtin_prefetch(ids[t]);
            if (t >= kAhead && t - kAhead < n) PrefetchText(*ids[t - kAhead]);
            if (t >= 2 * kAhead && t - 2 * kAhead < n) {
                const size_t k = t - 2 * kAhead;
                hashes[k] = FoldedHash(*ids[k]);
                __builtin_prefetch(&m_slots[Home(hashes[k])]);
            }
            if (t >= 3 * kAhead && t - 3 * kAhead < n) {
                const size_t k = t - 3 * kAhead;
                for (size_t i = Home(hashes[k]); m_slots[i].state != kEmpty; i = (i + 1) & m_mask) {
                    if (m_slots[i].state != kUsed || m_slots[i].hash != hashes[k]) continue;
                    candidates[k] = m_slots[i].measure;
                    __builtin_prefetch(&candidates[k]->id);
                    __builtin_prefetch(&candidates[k]->scopeMeasureIDs);
                    break;
                }
            }
            if (t >= 4 * kAhead && t - 4 * kAhead < n) {
                if (const Measure* candidate = candidates[t - 4 * kAhead]) {
                    PrefetchText(candidate->id);
                    __builtin_prefetch(candidate->scopeMeasureIDs.Items().data());
                }
            }
            if (t >= kStages * kAhead && t - kStages * kAhead < n) {
                const size_t k = t - kStages * kAhead;
                found[k] = Lookup(*ids[k], hashes[k], false);
            }
        }
    }

private:
    enum State : uint8_t { kEmpty, kUsed, kRemoved };
    struct Slot {
        uint64_t hash = 0;
        Measure* measure = nullptr;
        int32_t position = 0;  // in list order (appended measures count on)
        State state = kEmpty;
    };

    // The id's hash with ASCII letters folded, so that ids equal ignoring case meet.
    static uint64_t FoldedHash(const QString& id) { return rtl::SameTextHash(id); }

    // The lines of a text's units (an id is a few dozen).
    static void PrefetchText(const QString& text) {
        const char* first = reinterpret_cast<const char*>(text.constData());
        const char* end = first + text.size() * qsizetype(sizeof(QChar));
        for (const char* line = first; line < end; line += 64) __builtin_prefetch(line);
    }

    size_t Home(uint64_t hash) const { return size_t(hash) & m_mask; }

    void Insert(uint64_t hash, int32_t position, Measure* measure) const {
        if ((m_count + m_removed) * 2 >= m_slots.size()) {
            // Room for twice the measures held; removed slots are dropped on the way.
            Grow(std::max<size_t>(16, size_t(m_count) * 4));
        }
        size_t i = Home(hash);
        while (m_slots[i].state == kUsed) i = (i + 1) & m_mask;
        if (m_slots[i].state == kRemoved) --m_removed;
        m_slots[i] = {hash, measure, position, kUsed};
    }

    void Grow(size_t atLeast) const {
        size_t size = 16;
        while (size < atLeast) size *= 2;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_removed = 0;
        for (const Slot& slot : old) {
            if (slot.state != kUsed) continue;
            size_t i = Home(slot.hash);
            while (m_slots[i].state == kUsed) i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    void Rebuild() const {
        m_slots.clear();
        m_mask = 0;
        m_count = 0;
        m_removed = 0;
        m_nextPosition = 0;
        ++m_generation;
        if (!m_measures) return;
        const int count = m_measures->items.Count();
        Grow(std::max<size_t>(16, size_t(count) * 2 + 1));
        for (Measure* measure : m_measures->items) {
            ++m_count;
            const int32_t position = m_nextPosition++;
            if (!measure) continue;
            const uint64_t hash = FoldedHash(measure->id);
            size_t i = Home(hash);
            while (m_slots[i].state == kUsed) i = (i + 1) & m_mask;
            m_slots[i] = {hash, measure, position, kUsed};
        }
    }

    // The match of lowest list position; a measure whose hash matches but whose id does
    // not (the id was changed in place) builds the index again once.
    Found Lookup(const QString& measureID, bool exactly) const {
        return Lookup(measureID, FoldedHash(measureID), exactly);
    }
    Found Lookup(const QString& measureID, uint64_t hash, bool exactly) const {
        if (!m_measures) return {};
        if (m_measures->items.Count() != m_count) Rebuild();
        for (int attempt = 0; attempt < 2; ++attempt) {
            Found best;
            bool stale = false;
            for (size_t i = Home(hash); m_slots[i].state != kEmpty; i = (i + 1) & m_mask) {
                const Slot& slot = m_slots[i];
                if (slot.state != kUsed || slot.hash != hash) continue;
                if (!rtl::SameText(slot.measure->id, measureID)) {
                    if (FoldedHash(slot.measure->id) == slot.hash) continue;  // another id of the same hash
                    stale = true;
                    break;
                }
                if (exactly && slot.measure->id != measureID) continue;
                if (!best.measure || slot.position < best.position) best = {slot.measure, slot.position};
            }
            if (!stale) return best;
            Rebuild();
        }
        return {};
    }

    const TMeasures* m_measures;
    mutable std::vector<Slot> m_slots;  // open addressing, linear probing; never full
    mutable size_t m_mask = 0;
    mutable int m_count = 0;    // the list's length the index was built for
    mutable size_t m_removed = 0;
    mutable int32_t m_nextPosition = 0;
    mutable uint64_t m_generation = 0;
};
