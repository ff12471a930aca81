#pragma once
// What the row actions of the add-items tab share (AddItemsRowActions*.cpp): the
// recommendation a row of lvAddItemsInArea stands for, and its read-only check.

#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"

#include <QString>
#include <cstdint>

namespace addrowactions {

using RowKind = TFlattenedAreaItemsAndOptionsType;

// The recommendation a row stands for: its measure, transformation and count.
struct TRowActionOption {
    bool found = false;
    QString measureID;
    QString transformationID;
    int32_t count = 0;
};

inline const TOptionalReplacement* RowActionReplacementAt(const TAreaItemWithOptions* link, int32_t index) {
    if (!link || index < 0 || size_t(index) >= link->optionalReplacements.size()) return nullptr;
    return link->optionalReplacements[size_t(index)].get();
}

template <class Option>
TRowActionOption RowActionOptionFrom(const Option* option) {
    TRowActionOption result;
    if (!option) return result;
    result.found = true;
    result.measureID = option->responsibleMeasureID;
    result.transformationID = option->transformationID;
    result.count = option->count;
    return result;
}

// Existing rows: the first option; added rows the option at optionIndex; associated
// rows the accessory at associationIndex of that option; accessories of an existing
// item the option at associationIndex.
inline TRowActionOption RowActionOptionOf(const TFlattenedAreaItemsAndOptions& row) {
    const TAreaItemWithOptions* link = row.itemLink;
    switch (row.kind) {
    case RowKind::isExisting:
    case RowKind::isExistingWithRecommendation: return RowActionOptionFrom(RowActionReplacementAt(link, 0));
    case RowKind::isAdded: return RowActionOptionFrom(RowActionReplacementAt(link, row.optionIndex));
    case RowKind::isAssociatedToExisting:
        return RowActionOptionFrom(RowActionReplacementAt(link, row.associationIndex));
    case RowKind::isAssociated:
        if (const TOptionalReplacement* option = RowActionReplacementAt(link, row.optionIndex))
            if (row.associationIndex >= 0 && size_t(row.associationIndex) < option->associatedItems.size())
                return RowActionOptionFrom(option->associatedItems[size_t(row.associationIndex)].get());
        return {};
    }
    return {};
}

// The item a row installs: an exchange's new item is the row's recommendation; an
// added or associated item is the row's own name (such a row has no recommendation
// name).
inline const QString& RowActionInstalledName(const TFlattenedAreaItemsAndOptions& row) {
    return row.kind == RowKind::isExistingWithRecommendation ? row.recommendationName : row.name;
}

// The first target of the recommendation's transformation is read-only; a missing
// transformation, action or target is not.
inline bool RowActionFirstTargetReadOnly(const TMeasuresEngine& engine, const TRowActionOption& option) {
    const TransformationV1* transformation = engine.GetTransformation(option.measureID, option.transformationID);
    if (!transformation || !transformation->actionV1 || transformation->actionV1->targets.IsEmpty()) return false;
    const AreaTarget* first = transformation->actionV1->targets[0];
    return first && first->isReadOnly;
}

}  // namespace addrowactions
