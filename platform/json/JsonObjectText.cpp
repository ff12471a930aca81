/*
 * Names the kind of a non-object root and throws the conversion error on which ReadJsonObjectText
 * ends.
 */
#include "platform/json/JsonObjectText.h"

namespace json {

[[noreturn]] void ThrowNotAnObject(const meta::ClassInfo* cls, const json::Node& value) {
    QString found;
    // Four kinds are tested and the rest counts as a Boolean, so an object must not get here.
    if (value.IsNull()) found = QStringLiteral("null");
    else if (value.IsArray()) found = QStringLiteral("an array");
    else if (value.IsString()) found = QStringLiteral("a string");
    else if (value.IsNumber()) found = QStringLiteral("a number");
    else found = QStringLiteral("a Boolean");
    throw json::EConversionError(
        QStringLiteral("JSON conversion of %1 failed: an object expected, found %2").arg(cls->Name(), found));
}

}  // namespace json
