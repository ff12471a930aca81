#pragma once
// Whether two new-item texts hold the same item (SameNewItem). A text the file came
// with (the server's form) and one this program wrote of the same item differ in
// form only; such texts are read and written again in one form to compare them, and
// the answer is kept by the pair of texts, so that equalising on every refresh reads
// nothing again. SetFile starts anew.

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"

#include <QHash>
#include <QPair>
#include <QString>

class TMeasuresEngine::NewItemContent {
public:
    bool Same(const QString& a, const QString& b) {
        if (a == b) return true;
        const QPair<QString, QString> key(a, b);
        const auto found = known.constFind(key);
        if (found != known.constEnd()) return found.value();
        const std::unique_ptr<TIBF_AreaItem> x = proposal_detail::ReadTransportItem(a, "SameNewItem");
        const std::unique_ptr<TIBF_AreaItem> y = proposal_detail::ReadTransportItem(b, "SameNewItem");
        const bool same = x && y && SerializeToBase64(x.get()) == SerializeToBase64(y.get());
        known.insert(key, same);
        return same;
    }

private:
    QHash<QPair<QString, QString>, bool> known;
};
