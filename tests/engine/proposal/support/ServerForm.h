#pragma once
// A document text as another writer (the server) gives the same content: whole
// numbers without a fraction ("6" where this program writes "6.0") and every object's
// members in the reverse order.

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>

namespace proposaltest_form {

inline std::unique_ptr<json::Node> InServerForm(const json::Node& node) {
    if (const json::Object* object = node.AsObject()) {
        auto copy = std::make_unique<json::Object>();
        for (int i = object->Count() - 1; i >= 0; --i) copy->Add(object->Name(i), InServerForm(*object->ValueAt(i)));
        return copy;
    }
    if (const json::Array* array = node.AsArray()) {
        auto copy = std::make_unique<json::Array>();
        for (const auto& element : array->Items()) copy->Add(InServerForm(*element));
        return copy;
    }
    double value = 0;
    if (const json::Number* number = node.AsNumber();
        number && number->ToDouble(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::make_unique<json::Number>(int64_t(value));
    return node.Clone();
}

}  // namespace proposaltest_form

inline QString ServerForm(const QString& text) {
    return json::ToJson(*proposaltest_form::InServerForm(*json::Parse(text)));
}
