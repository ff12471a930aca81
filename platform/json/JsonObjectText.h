#pragma once
// Reading a stored document text that must hold one JSON object.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"

#include <QStringView>
#include <memory>

namespace json {

// Raises json::EConversionError: `cls` expected an object, `value` is none.
[[noreturn]] void ThrowNotAnObject(const meta::ClassInfo* cls, const json::Node& value);

// A new T read from `text` by the JSON-model convention. Text that does not parse
// raises json::EJsonParseError; a JSON value other than an object (null included)
// raises json::EConversionError. Callers apply their own rule for empty text first.
template <class T>
std::unique_ptr<T> ReadJsonObjectText(QStringView text) {
    const std::unique_ptr<json::Node> value = json::Parse(text);
    if (!value->IsObject()) ThrowNotAnObject(json::RegisteredClass(typeid(T)), *value);
    return json::JsonToObject<T>(*value);
}

}  // namespace json
