#pragma once
// The measures of the engine's document by id, kept by the engine while it is bound:
// Find answers what a walk of the list in stored order comparing ids ignoring case
// (ASCII letters, as SameText) would answer, FindExactly what the same walk comparing
// exactly would answer, without walking the list. Every id's measures are kept in
// list order, so when the first of two ids that differ only in case is deleted the
// other one is found. The engine reports the measures it appends (Added) and takes
// out (Removed); the document's list is changed through the engine only. Should the
// list's length or a measure's id differ from what the index holds all the same, the
// index is built again before it answers.

#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <algorithm>
#include <vector>

class TMeasuresEngine::MeasureIndex {
public:
    explicit MeasureIndex(const TMeasures* measures) : m_measures(measures) { Rebuild(); }

    // The first measure whose id equals `measureID` ignoring case; null for none.
    Measure* Find(const QString& measureID) const {
        const std::vector<Measure*>* candidates = Candidates(measureID);
        return candidates ? candidates->front() : nullptr;
    }
    // The first measure whose id equals `measureID` exactly; null for none.
    Measure* FindExactly(const QString& measureID) const {
        const std::vector<Measure*>* candidates = Candidates(measureID);
        if (!candidates) return nullptr;
        for (Measure* measure : *candidates)
            if (measure->id == measureID) return measure;
        return nullptr;
    }
    // A measure appended to the document's list.
    void Added(Measure* measure) {
        if (!measure) return;
        if (!InStep(1)) return Rebuild();
        m_byID[FoldedID{measure->id}].push_back(measure);
        ++m_count;
    }
    // A measure taken out of the document's list (before it is freed).
    void Removed(Measure* measure) {
        if (!measure) return;
        if (!InStep(-1)) return Rebuild();
        const auto it = m_byID.find(FoldedID{measure->id});
        if (it == m_byID.end()) return Rebuild();
        std::vector<Measure*>& list = it.value();
        const auto found = std::find(list.begin(), list.end(), measure);
        if (found == list.end()) return Rebuild();
        list.erase(found);
        if (list.empty()) m_byID.erase(it);
        --m_count;
    }

private:
    // An id that hashes and compares with ASCII letters folded, so that a look-up
    // makes no lower-cased copy.
    struct FoldedID {
        QString text;
        bool operator==(const FoldedID& other) const { return rtl::SameText(text, other.text); }
        friend size_t qHash(const FoldedID& key, size_t seed) {
            size_t h = 0;
            for (const QChar c : key.text) {
                const char16_t u = c.unicode();
                h = h * 31 + ((u >= u'A' && u <= u'Z') ? u + 32 : u);
            }
            return qHash(h, seed);
        }
    };

    // The list's length after a change of `change` measures is what the index will hold.
    bool InStep(int change) const { return m_measures && m_measures->items.Count() == m_count + change; }

    void Rebuild() const {
        m_byID.clear();
        m_count = 0;
        if (!m_measures) return;
        m_byID.reserve(m_measures->items.Count());
        for (Measure* measure : m_measures->items) {
            if (measure) m_byID[FoldedID{measure->id}].push_back(measure);
            ++m_count;
        }
    }

    // The measures of the id ignoring case, in list order; null for none. An entry
    // whose measure no longer carries its id, or a list of another length, builds
    // the index again first.
    const std::vector<Measure*>* Candidates(const QString& measureID) const {
        if (!m_measures) return nullptr;
        if (m_measures->items.Count() != m_count) Rebuild();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto it = m_byID.constFind(FoldedID{measureID});
            if (it == m_byID.constEnd()) return nullptr;
            bool current = true;
            for (const Measure* measure : it.value())
                if (!rtl::SameText(measure->id, measureID)) current = false;
            if (current) return &it.value();
            Rebuild();
        }
        return nullptr;
    }

    const TMeasures* m_measures;
    mutable QHash<FoldedID, std::vector<Measure*>> m_byID;
    mutable int m_count = 0;  // the list's length the index was built for
};
