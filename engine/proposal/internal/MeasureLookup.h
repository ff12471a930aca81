#pragma once
// The measures of a document by id, for operations that look many ids up: Find
// answers what GetMeasure answers (the first measure in stored order whose id equals
// the id ignoring case) without walking the list each time. Built for one call; the
// call reports the measures it appends (Added) and deletes none while it holds one.

#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>

class TMeasuresEngine::MeasureLookup {
public:
    explicit MeasureLookup(const TMeasures* measures) {
        if (!measures) return;
        byID.reserve(measures->items.Count());
        for (Measure* measure : measures->items) Added(measure);
    }
    Measure* Find(const QString& measureID) const { return byID.value(FoldedID{measureID}, nullptr); }
    // A measure appended to the document: found only when no earlier one has its id.
    void Added(Measure* measure) {
        if (!measure) return;
        const FoldedID key{measure->id};
        if (!byID.contains(key)) byID.insert(key, measure);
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
    QHash<FoldedID, Measure*> byID;
};
