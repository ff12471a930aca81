#pragma once
// Object-to-JSON conversion for documents that may hold numbers that are not
// finite: JSON has no text for NaN or the infinities, so such a number is written
// as null or as 999999999, as the caller chooses. Everything else is written as
// the plain object-to-JSON conversion writes it.

#include "platform/json/Json.h"
#include "platform/json/JsonConverter.h"

#include <QString>
#include <memory>

namespace json {

enum TTAVOJsonConverterMethod {
    cmNull = 0,    // write null
    cm999999 = 1,  // write the number 999999999 (nine digits)
};

class TTAVOJSONConverter : public Converter {
public:
    explicit TTAVOJSONConverter(TTAVOJsonConverterMethod errorHandling) : FErrorHandling(errorHandling) {}
    // The text of a finite number becomes a number with exactly that text; any
    // other text ("NAN", "INF", "-INF", ...) becomes null or 999999999.
    void OnNumber(const QString& Data) override;

private:
    TTAVOJsonConverterMethod FErrorHandling;
};

class TTAVOJson {
public:
    // A new value owned by the caller. With joIgnoreEmptyStrings or
    // joIgnoreEmptyArrays an object result is cleaned of empty strings or empty
    // arrays (in objects nested in it and in the objects inside its arrays).
    static std::unique_ptr<Node> ObjectToJsonValue(const ObjectWalk& AObject, TJsonOptions AOptions,
                                                   TTAVOJsonConverterMethod errorHandling);
    // The compact JSON text of ObjectToJsonValue (note: policy before options).
    static QString ObjectToJsonString(const ObjectWalk& AObject, TTAVOJsonConverterMethod errorHandling,
                                      TJsonOptions AOptions = {});
};

}  // namespace json
