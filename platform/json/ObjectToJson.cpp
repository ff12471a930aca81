#include "platform/json/ObjectToJson.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"

namespace json {

void TNonFiniteNumberConverter::OnNumber(const QString& Data) {
    if (IsNumberText(QStringView(Data))) {
        auto number = std::make_unique<Number>(QStringView(Data));
        double value = 0;
        if (number->ToDouble(value)) {
            SetCurrentValue(std::move(number));
            return;
        }
    }
    if (FErrorHandling == TNonFiniteNumberPolicy::As999999999)
        SetCurrentValue(std::make_unique<Number>(int64_t(999999999)));
    else
        SetCurrentValue(std::make_unique<Null>());
}

namespace {

void Clean(Object& object, bool emptyStrings, bool emptyArrays) {
    for (int i = object.Count() - 1; i >= 0; --i) {
        Node* value = object.ValueAt(i);
        if (Object* inner = value->AsObject()) {
            Clean(*inner, emptyStrings, emptyArrays);
        } else if (Array* array = value->AsArray()) {
            if (emptyArrays && array->Count() == 0) {
                object.Remove(i);
            } else {
                for (const auto& item : array->Items())
                    if (Object* element = item->AsObject())
                        Clean(*element, emptyStrings, emptyArrays);
            }
        } else if (emptyStrings && value->IsString() && value->AsString()->Value().isEmpty()) {
            object.Remove(i);
        }
    }
}

}  // namespace

std::unique_ptr<Node> TObjectToJson::ObjectToJsonValue(const ObjectWalk& AObject, TJsonOptions AOptions,
                                                       TNonFiniteNumberPolicy errorHandling) {
    TNonFiniteNumberConverter converter(errorHandling);
    if (AObject)
        AObject(converter, MarshalSettingsFor(AOptions));
    std::unique_ptr<Node> value = converter.TakeResult();
    if (!value)
        value = std::make_unique<Null>();  // nothing to convert
    const bool emptyStrings = AOptions.Contains(joIgnoreEmptyStrings);
    const bool emptyArrays = AOptions.Contains(joIgnoreEmptyArrays);
    if (Object* object = value->AsObject(); object && (emptyStrings || emptyArrays))
        Clean(*object, emptyStrings, emptyArrays);
    return value;
}

std::unique_ptr<Node> TObjectToJson::ObjectToJsonValue(const rtl::TObject* AObject, TJsonOptions AOptions,
                                                       TNonFiniteNumberPolicy errorHandling) {
    return ObjectToJsonValue(ObjectFieldsWalk(AObject), AOptions, errorHandling);
}

QString TObjectToJson::ObjectToJsonString(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                          TJsonOptions AOptions) {
    return ToJson(*ObjectToJsonValue(AObject, AOptions, errorHandling));
}

QString TObjectToJson::ObjectToJsonString(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                          TJsonOptions AOptions) {
    return ToJson(*ObjectToJsonValue(AObject, AOptions, errorHandling));
}

}  // namespace json
