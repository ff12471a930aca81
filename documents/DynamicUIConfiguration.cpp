#include "documents/DynamicUIConfiguration.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"

QString JSONDynamicUIConfiguration::ToJSONString(const JSONDynamicUIConfiguration* configuration) {
    return json::ObjectToJsonString(configuration);
}

// Only a file without a stored configuration gets the defaults; a stored text is
// taken as it is (an empty object leaves everything false).
std::unique_ptr<JSONDynamicUIConfiguration> JSONDynamicUIConfiguration::FromJSONString(const QString& text) {
    if (text.isEmpty() || text == u"null") {
        auto configuration = std::make_unique<JSONDynamicUIConfiguration>();
        configuration->isEnabledPhotoButton = true;
        configuration->isFileUploadButtonDisabled = true;  // every other member false or empty
        return configuration;
    }
    std::unique_ptr<JSONDynamicUIConfiguration> configuration =
        json::JsonToObject<JSONDynamicUIConfiguration>(*json::Parse(text));
    if (!configuration)
        throw json::EConversionError(
            QStringLiteral("JSON conversion failed: JSONDynamicUIConfiguration needs a JSON object"));
    return configuration;
}
