#pragma once
// Notes of one walk over the measures, one per list position (MeasureIndex): a plain
// table read and written by position instead of a hash set of pointers. A new walk
// moves the stamp on instead of clearing the table, so a walk that visits a few
// measures costs what it visits, not what the file holds; a note whose stamp is an
// earlier walk's reads as a fresh one.

#include <cstdint>
#include <vector>

namespace proposal_detail {

template <class Note>
class PositionNotes {
public:
    // Starts a walk over positions below `limit` (a position at or above it is
    // still answered: the table grows).
    void Begin(int32_t limit) {
        if (++m_stamp == 0) {  // the stamp wrapped: no note may look current
            m_entries.assign(m_entries.size(), Entry{});
            m_stamp = 1;
        }
        if (size_t(limit) > m_entries.size()) m_entries.resize(size_t(limit));
    }

    // The note of a position in this walk, fresh (Note{}) when the walk has not
    // written it.
    Note& At(int32_t position) {
        if (size_t(position) >= m_entries.size()) m_entries.resize(size_t(position) + 1);
        Entry& entry = m_entries[size_t(position)];
        if (entry.stamp != m_stamp) entry = {m_stamp, Note{}};
        return entry.note;
    }

    // Loads the line of a position's note ahead of its use.
    void Prefetch(int32_t position) const {
        if (position >= 0 && size_t(position) < m_entries.size()) __builtin_prefetch(&m_entries[size_t(position)]);
    }

private:
    struct Entry {
        uint32_t stamp = 0;
        Note note{};
    };
    std::vector<Entry> m_entries;
    uint32_t m_stamp = 0;
};

}  // namespace proposal_detail
