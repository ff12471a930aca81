#pragma once
// The measures of the engine's document by id, kept by the engine while it is bound:
// Find answers what a walk of the list in stored order comparing ids ignoring case
// (ASCII letters, as SameText) would answer, FindExactly what the same walk comparing
// exactly would answer, without walking the list. The engine reports the measures it
// appends (Added) and takes out (Removed); the document's list is changed through the
// engine only. When the first of two ids that differ only in case is deleted, the
// other one is found.
//
// One flat table of (hash of the folded id, list position) and, by position, what the
// index holds of each measure: the measure, its id as a copy that shares the
// measure's text, and the units of that id copied into one text of all the ids. A
// look-up compares with that text, so it reads the table, a few lines of the text of
// all ids and the found measure's id field, never the measure's own text: in a
// large file the measures' texts lie far apart, between the large texts of their
// transformations. Since the index shares each id's text, that text is never changed
// in place (a change makes the measure a text of its own): a measure's id field that
// still points at the shared text still holds the id the index holds. Should the
// list's length differ, or the id of a measure whose hash matches not be the one the
// index shares, the index is built again before it answers.
//
// Each measure held has a position, unique among the measures held: its list index
// when the index was built, counting on for measures appended since. A walk keeps its
// notes per measure in a table by position (DependencyOrder); a rebuild numbers the
// measures anew and moves Generation on, and its positions stay below PositionLimit.
//
// The index also notes, per position, what Find answered for each id of the
// measure's dependency list (NoteDependencies), with copies that share the list's
// texts: those answers stand while the list holds the same texts in the same order
// and no measure was added, removed or numbered anew since (NotedDependencies), so a
// walk repeated on an unchanged file reads the measures' dependency lists but not
// the texts they name.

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
    int32_t PositionLimit() const { return int32_t(m_held.size()); }
    // Moves on whenever the measures are numbered anew.
    uint64_t Generation() const { return m_generation; }

    // A measure appended to the document's list.
    void Added(Measure* measure) {
        if (!measure) return;
        if (!m_measures || m_measures->items.Count() != m_count + 1) return Rebuild();
        ++m_count;
        ++m_version;
        Insert(measure);
    }
    // A measure taken out of the document's list (before it is freed).
    void Removed(Measure* measure) {
        if (!measure) return;
        if (!m_measures || m_measures->items.Count() != m_count - 1) return Rebuild();
        const uint64_t hash = FoldedHash(measure->id);
        for (size_t i = Home(hash);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.state == kEmpty) return Rebuild();  // not held: build again from the list
            if (slot.state == kUsed && m_held[size_t(slot.position)].measure == measure) {
                slot.state = kRemoved;
                Held& held = m_held[size_t(slot.position)];
                held.measure = nullptr;
                held.id = QString();
                ForgetDependencies(held);
                --m_count;
                ++m_removed;
                ++m_version;
                return;
            }
        }
    }

    // What Find answers for each of many ids, in one pass: each id, its text, its
    // table slot, what the index holds of the measure found there, that measure's
    // id field and the id's copy are loaded a few ids ahead of their use, so that
    // the cache misses of a large file's scattered measures overlap instead of
    // following one another. Each id is hashed once.
    void FindEach(const QString* const* ids, size_t n, std::vector<Found>& found) const {
        found.assign(n, Found{});
        if (!m_measures || n == 0) return;
        if (m_measures->items.Count() != m_count) Rebuild();
        constexpr size_t kAhead = 8;  // ids between one stage and the next
        constexpr size_t kStages = 5;
        std::vector<uint64_t> hashes(n);
        std::vector<int32_t> candidates(n, -1);
        for (size_t t = 0; t < n + kStages * kAhead; ++t) {
            if (t < n) __builtin_prefetch(ids[t]);
            if (t >= kAhead && t - kAhead < n) PrefetchUnits(*ids[t - kAhead]);
            if (t >= 2 * kAhead && t - 2 * kAhead < n) {
                const size_t k = t - 2 * kAhead;
                hashes[k] = FoldedHash(*ids[k]);
                __builtin_prefetch(&m_slots[Home(hashes[k])]);
            }
            if (t >= 3 * kAhead && t - 3 * kAhead < n) {
                const size_t k = t - 3 * kAhead;
                for (size_t i = Home(hashes[k]); m_slots[i].state != kEmpty; i = (i + 1) & m_mask) {
                    if (m_slots[i].state != kUsed || m_slots[i].hash != hashes[k]) continue;
                    candidates[k] = m_slots[i].position;
                    __builtin_prefetch(&m_held[size_t(candidates[k])]);
                    break;
                }
            }
            if (t >= 4 * kAhead && t - 4 * kAhead < n) {
                if (const int32_t candidate = candidates[t - 4 * kAhead]; candidate >= 0) {
                    const Held& held = m_held[size_t(candidate)];
                    if (held.measure) __builtin_prefetch(&held.measure->id);
                    __builtin_prefetch(m_units.data() + held.unitsFirst);
                }
            }
            if (t >= kStages * kAhead && t - kStages * kAhead < n) {
                const size_t k = t - kStages * kAhead;
                found[k] = Lookup(*ids[k], hashes[k], false);
            }
        }
    }

    // Appends to `answers` what Find answers for each id of the dependency list of
    // `f` (a measure this index found), as noted by NoteDependencies, and says true;
    // says false, appending nothing, when the answers must be looked up again: the
    // list holds other texts than those noted, or a measure was added, removed or
    // numbered anew since. A measure whose id is no longer the one the index holds
    // builds the index again (Generation moves on).
    bool NotedDependencies(const Found& f, std::vector<Found>& answers) const {
        if (!f.measure || f.position < 0 || size_t(f.position) >= m_held.size()) return false;
        const Held& held = m_held[size_t(f.position)];
        if (held.measure != f.measure) return false;
        if (!SharesText(f.measure->id, held.id)) {
            Rebuild();
            return false;
        }
        if (held.dependenciesVersion != m_version) return false;
        const std::vector<QString>& list = f.measure->scopeMeasureIDs.Items();
        if (list.size() != held.dependenciesCount) return false;
        const Dependency* noted = m_dependencies.data() + held.dependenciesFirst;
        for (size_t i = 0; i < list.size(); ++i)
            if (!SharesText(list[i], noted[i].id)) return false;
        for (size_t i = 0; i < list.size(); ++i) answers.push_back(noted[i].answer);
        return true;
    }

    // Loads what the index holds of a position ahead of NotedDependencies; with
    // `noted`, also the first noted answers (the position's entry is loaded by then).
    void Prefetch(int32_t position, bool noted) const {
        if (position < 0 || size_t(position) >= m_held.size()) return;
        const Held& held = m_held[size_t(position)];
        if (!noted) __builtin_prefetch(&held);
        else if (held.dependenciesCount > 0) __builtin_prefetch(m_dependencies.data() + held.dependenciesFirst);
    }

    // Notes what Find answered for each id of the dependency list of `f`, in list
    // order (`answers`, as many as the list holds), for NotedDependencies.
    void NoteDependencies(const Found& f, const Found* answers) const {
        if (!f.measure || f.position < 0 || size_t(f.position) >= m_held.size()) return;
        Held& held = m_held[size_t(f.position)];
        if (held.measure != f.measure) return;
        const std::vector<QString>& list = f.measure->scopeMeasureIDs.Items();
        if (list.size() > held.dependenciesRoom) {
            ForgetDependencies(held);
            if (m_unusedDependencies > m_dependencies.size() / 2) CompactDependencies();
            held.dependenciesFirst = uint32_t(m_dependencies.size());
            held.dependenciesRoom = uint32_t(list.size());
            m_dependencies.resize(m_dependencies.size() + list.size());
        }
        Dependency* noted = m_dependencies.data() + held.dependenciesFirst;
        for (size_t i = 0; i < list.size(); ++i) noted[i] = {list[i], answers[i]};
        for (size_t i = list.size(); i < held.dependenciesCount; ++i) noted[i] = {};
        held.dependenciesCount = uint32_t(list.size());
        held.dependenciesVersion = m_version;
    }

private:
    enum State : uint8_t { kEmpty, kUsed, kRemoved };
    struct Slot {
        uint64_t hash = 0;
        int32_t position = 0;  // in list order (appended measures count on)
        State state = kEmpty;
    };
    // What the index holds of the measure at a position.
    struct Held {
        Measure* measure = nullptr;  // null: no measure there (removed, or a null entry)
        QString id;                  // shares the measure's text
        uint32_t unitsFirst = 0;     // the id's units in m_units
        // The noted answers for the dependency list: `dependenciesCount` of them from
        // `dependenciesFirst` on in m_dependencies, room for `dependenciesRoom`; they
        // stand while dependenciesVersion is the index's version.
        uint32_t dependenciesFirst = 0;
        uint32_t dependenciesRoom = 0;
        uint32_t dependenciesCount = 0;
        uint64_t dependenciesVersion = 0;
    };
    struct Dependency {
        QString id;  // shares the text of the list's entry
        Found answer;
    };

    // The id's hash with ASCII letters folded, so that ids equal ignoring case meet.
    static uint64_t FoldedHash(const QString& id) { return rtl::SameTextHash(id); }

    // Whether two texts are the same units in the same place: a text the index shares
    // is never changed in place, so a field still pointing there still holds it.
    static bool SharesText(const QString& a, const QString& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    }

    // The lines of a text's units (an id is a few dozen).
    static void PrefetchUnits(const QString& text) {
        const char* first = reinterpret_cast<const char*>(text.constData());
        const char* end = first + text.size() * qsizetype(sizeof(QChar));
        for (const char* line = first; line < end; line += 64) __builtin_prefetch(line);
    }

    size_t Home(uint64_t hash) const { return size_t(hash) & m_mask; }

    // The copy of a held id's units, as a text that borrows them (valid until the
    // next measure is held).
    QString HeldUnits(const Held& held) const {
        return QString::fromRawData(reinterpret_cast<const QChar*>(m_units.data() + held.unitsFirst), held.id.size());
    }

    // Holds a measure at the next position; the slot table has room for it.
    void Hold(Measure* measure, uint64_t hash) const {
        const auto position = int32_t(m_held.size());
        Held& held = m_held.emplace_back();
        held.measure = measure;
        held.id = measure->id;
        held.unitsFirst = uint32_t(m_units.size());
        const auto* units = reinterpret_cast<const char16_t*>(measure->id.constData());
        m_units.insert(m_units.end(), units, units + measure->id.size());
        size_t i = Home(hash);
        while (m_slots[i].state == kUsed) i = (i + 1) & m_mask;
        if (m_slots[i].state == kRemoved) --m_removed;
        m_slots[i] = {hash, position, kUsed};
    }

    void Insert(Measure* measure) const {
        if ((m_count + m_removed) * 2 >= m_slots.size()) {
            // Room for twice the measures held; removed slots are dropped on the way.
            Grow(std::max<size_t>(16, size_t(m_count) * 4));
        }
        Hold(measure, FoldedHash(measure->id));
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
        m_held.clear();
        m_units.clear();
        m_dependencies.clear();
        m_unusedDependencies = 0;
        m_mask = 0;
        m_count = 0;
        m_removed = 0;
        ++m_generation;
        ++m_version;
        if (!m_measures) return;
        const int count = m_measures->items.Count();
        Grow(std::max<size_t>(16, size_t(count) * 2 + 1));
        m_held.reserve(size_t(count));
        for (Measure* measure : m_measures->items) {
            ++m_count;
            if (measure) Hold(measure, FoldedHash(measure->id));
            else m_held.emplace_back();
        }
    }

    void ForgetDependencies(Held& held) const {
        Dependency* noted = m_dependencies.data() + held.dependenciesFirst;
        for (size_t i = 0; i < held.dependenciesCount; ++i) noted[i] = {};
        m_unusedDependencies += held.dependenciesRoom;
        held.dependenciesFirst = held.dependenciesRoom = held.dependenciesCount = 0;
        held.dependenciesVersion = 0;
    }

    // Moves the noted answers together, dropping the room of lists noted again.
    void CompactDependencies() const {
        std::vector<Dependency> kept;
        kept.reserve(m_dependencies.size() - m_unusedDependencies);
        for (Held& held : m_held) {
            const uint32_t first = uint32_t(kept.size());
            for (size_t i = 0; i < held.dependenciesCount; ++i)
                kept.push_back(std::move(m_dependencies[held.dependenciesFirst + i]));
            held.dependenciesFirst = first;
            held.dependenciesRoom = held.dependenciesCount;
        }
        m_dependencies.swap(kept);
        m_unusedDependencies = 0;
    }

    // The match of lowest list position; a measure whose hash matches but whose id is
    // not the one held (the id was changed in place) builds the index again once.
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
                const Held& held = m_held[size_t(slot.position)];
                if (!SharesText(held.measure->id, held.id)) {
                    stale = true;
                    break;
                }
                const QString units = HeldUnits(held);
                if (!rtl::SameText(units, measureID)) continue;  // another id of the same hash
                if (exactly && units != measureID) continue;
                if (!best.measure || slot.position < best.position) best = {held.measure, slot.position};
            }
            if (!stale) return best;
            Rebuild();
        }
        return {};
    }

    const TMeasures* m_measures;
    mutable std::vector<Slot> m_slots;  // open addressing, linear probing; never full
    mutable std::vector<Held> m_held;   // by position
    mutable std::vector<char16_t> m_units;  // the held ids' units, one after another
    mutable std::vector<Dependency> m_dependencies;
    mutable size_t m_unusedDependencies = 0;  // room in m_dependencies no measure uses
    mutable size_t m_mask = 0;
    mutable int m_count = 0;  // the list's length the index was built for
    mutable size_t m_removed = 0;
    mutable uint64_t m_generation = 0;
    mutable uint64_t m_version = 0;  // moves on with every measure added, removed or numbered anew
};
