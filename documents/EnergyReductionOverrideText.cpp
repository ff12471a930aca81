/*
 * Turns energy reduction overrides into JSON text and back through the JSON binding, keeping no
 * state between calls.
 */
#include "documents/EnergyReductionOverrideText.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"

QString TOverrideEnergyReductionSerDes::ToString(const OverrideEnergyReductions* overrides) {
    return json::ObjectToJsonString(overrides);
}

std::unique_ptr<OverrideEnergyReductions> TOverrideEnergyReductionSerDes::FromString(const QString& text) {
    if (text.isEmpty() || text == u"null") return std::make_unique<OverrideEnergyReductions>();
    // A conversion that yields no object ends in the exception below, so callers never receive a
    // null pointer.
    std::unique_ptr<OverrideEnergyReductions> overrides = json::JsonToObject<OverrideEnergyReductions>(*json::Parse(text));
    if (!overrides)
        throw json::EConversionError(QStringLiteral("JSON conversion failed: OverrideEnergyReductions needs a JSON object"));
    return overrides;
}
