#pragma once
// Conversion of energy reduction overrides (OverrideEnergyReductions) to and from
// the text of an area's OverrideEnergyReduction column.

#include "documents/EnergyReductionOverrides.h"

#include <QString>
#include <memory>

class TOverrideEnergyReductionSerDes {
public:
    static QString ToString(const OverrideEnergyReductions* overrides);
    // Empty text or "null": a new empty document; other text converted (the JSON
    // layer's error for text that is not a JSON object). Owned by the caller.
    static std::unique_ptr<OverrideEnergyReductions> FromString(const QString& text);
};
