#pragma once
// A text as a hash key that compares and hashes with ASCII letters folded, as
// SameText compares: the engine's look-ups ignoring case find their entries without
// making a lower-cased copy of every text they are asked for.

#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <QString>

namespace proposal_detail {

struct FoldedText {
    QString text;
    bool operator==(const FoldedText& other) const { return rtl::SameText(text, other.text); }
    friend size_t qHash(const FoldedText& key, size_t seed) {
        size_t h = 0;
        for (const QChar c : key.text) {
            const char16_t u = c.unicode();
            h = h * 31 + ((u >= u'A' && u <= u'Z') ? u + 32 : u);
        }
        return qHash(h, seed);
    }
};

}  // namespace proposal_detail
