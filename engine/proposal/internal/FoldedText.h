#pragma once
// A text as a hash key that compares and hashes with ASCII letters folded, as
// SameText compares: the engine's look-ups ignoring case find their entries without
// making a lower-cased copy of every text they are asked for. The folded hash is
// kept with the text, so a look-up compares the texts of the keys whose hash matches
// only, and never reads the text of another key of the table.

#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <QString>
#include <utility>

namespace proposal_detail {

struct FoldedText {
    FoldedText() = default;
    FoldedText(QString key) : text(std::move(key)), folded(rtl::SameTextHash(text)) {}  // NOLINT: converts

    QString text;
    size_t folded = 0;
    bool operator==(const FoldedText& other) const { return folded == other.folded && rtl::SameText(text, other.text); }
    friend size_t qHash(const FoldedText& key, size_t seed) { return qHash(key.folded, seed); }
};

}  // namespace proposal_detail
