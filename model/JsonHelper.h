#pragma once
// JSONHelper: the application's names for the object-to-JSON conversion with a
// policy for numbers that are not finite (platform/json/ObjectToJson.h). They are
// the platform's classes under the names the application's code uses; the
// conversion and its texts are the platform's.

#include "platform/json/ObjectToJson.h"

// What a number that is not finite becomes: null (cmNull) or 999999999 (cm999999).
using TTAVOJsonConverterMethod = json::TNonFiniteNumberPolicy;
inline constexpr TTAVOJsonConverterMethod cmNull = json::TNonFiniteNumberPolicy::AsNull;
inline constexpr TTAVOJsonConverterMethod cm999999 = json::TNonFiniteNumberPolicy::As999999999;

using TTAVOJSONConverter = json::TNonFiniteNumberConverter;
using TTAVOJson = json::TObjectToJson;

// Dates written from the stored value without zone conversion, in ISO 8601.
inline json::TJsonOptions DefaultTAVOJsonOptions() { return json::DefaultObjectToJsonOptions(); }
