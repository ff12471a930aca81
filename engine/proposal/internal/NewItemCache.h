#pragma once
// What the application of measures needs of a transformation's new item (its name,
// detail values, catalogue measure id and class), read once per item text: reading
// the transport text is the costly step of a proposal calculation, and the
// proposals' clones of a measure carry the same texts. Keyed by the text itself, an
// entry never goes stale; SetFile starts a new cache.

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "model/ProjectFile.h"

#include <QHash>
#include <QStringList>

struct TNewItemFacts {
    bool read = false;  // false: the text holds no item (logged when first read)
    QString name;
    QString detail1;
    QString detail2;
    QString measureID;
    QString classIdentifier;
};

class TMeasuresEngine::NewItemCache {
public:
    const TNewItemFacts& Of(const QString& text, const char* operation) {
        const auto found = byText.constFind(text);
        if (found != byText.constEnd()) return found.value();
        TNewItemFacts facts;
        if (const std::shared_ptr<const TIBF_AreaItem> item = proposal_detail::ViewTransportItem(text, operation)) {
            const QStringList details = proposal_detail::ObjectDetailValues(item.get());
            facts.read = true;
            facts.name = item->Name();
            facts.detail1 = details.value(0);
            facts.detail2 = details.value(1);
            facts.measureID = item->MeasureID().ValueOrDefault();
            facts.classIdentifier = item->ClassIdentifier();
        }
        return byText.insert(text, facts).value();
    }

private:
    QHash<QString, TNewItemFacts> byText;
};
