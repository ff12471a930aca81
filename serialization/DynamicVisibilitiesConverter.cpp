/*
 * Turns dynamic visibility documents into JSON text and back, and installs the converter,
 * registering the serialization types first.
 */
#include "serialization/DynamicVisibilitiesConverter.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "serialization/SerializationRegistration.h"
#include "serialization/UJSONDynamicVisibility.h"

JSONDynamicVisibilities* TJSONDynamicVisibilitiesConverter::CreateEmpty() const {
    return new JSONDynamicVisibilities();
}

JSONDynamicVisibilities* TJSONDynamicVisibilitiesConverter::FromJson(const QString& text) const {
    std::unique_ptr<JSONDynamicVisibilities> document = json::JsonToObject<JSONDynamicVisibilities>(*json::Parse(text));
    // JSON null yields no object, so an empty document stands in. Either way the caller receives a
    // raw pointer that no smart pointer here still owns.
    return document ? document.release() : CreateEmpty();
}

QString TJSONDynamicVisibilitiesConverter::ToJson(const JSONDynamicVisibilities& document) const {
    return json::ObjectToJsonString(&document);
}

void InstallDynamicVisibilitiesConverter() {
    RegisterSerializationTypes();
    // Being static, the converter outlives this call, so the installed address stays valid, and
    // repeated calls install the same instance.
    static const TJSONDynamicVisibilitiesConverter converter;
    SetDynamicVisibilitiesConverter(&converter);
}
