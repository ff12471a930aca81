#pragma once
// The item texts that UpdateItemCosts wrote: a write-back sets the costs of every
// transformation of the proposal again, mostly to the values they already hold, and
// reading the transport text, setting the three costs and writing it again is the
// costly step of each. The new text depends on nothing but the old text and the three
// costs, so it is kept by those and served for the next transformation that carries
// the same text (the proposals' clones of a measure carry the same texts) or for the
// next write-back. A text that does not read is never kept, so it is logged on every
// call as before. SetFile starts a new cache.

#include "engine/proposal/MeasuresEngine.h"

#include <QHash>
#include <QString>

#include <cstring>
#include <optional>

class TMeasuresEngine::ItemCostTexts {
public:
    std::optional<QString> Find(const QString& text, double labor, double material, double maintenance) const {
        const auto found = byText.constFind(text);
        if (found == byText.constEnd() || !Same(found->labor, labor) || !Same(found->material, material) ||
            !Same(found->maintenance, maintenance))
            return std::nullopt;
        return found->written;
    }

    void Keep(const QString& text, double labor, double material, double maintenance, const QString& written) {
        byText.insert(text, Entry{labor, material, maintenance, written});
    }

private:
    // The same bits: 0.0 and -0.0, or two NaNs, may be written differently.
    static bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    struct Entry {
        double labor;
        double material;
        double maintenance;
        QString written;
    };
    // One entry per old text: the costs of its last write.
    QHash<QString, Entry> byText;
};
