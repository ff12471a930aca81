#pragma once
// The converter of dynamic visibility documents that the model layer's entities use
// for their DynamicVisibility columns (model/DynamicVisibilityConverter.h): the
// JSON-model convention in both directions.

#include "model/DynamicVisibilityConverter.h"

class TJSONDynamicVisibilitiesConverter : public IDynamicVisibilitiesConverter {
public:
    JSONDynamicVisibilities* CreateEmpty() const override;
    // Raises the JSON layer's error for text that is not a JSON object; "null" gives
    // an empty document, since the entities promise one.
    JSONDynamicVisibilities* FromJson(const QString& text) const override;
    QString ToJson(const JSONDynamicVisibilities& document) const override;
};

// Registers the JSON models and installs the converter for the process (start-up and
// tests). Safe to call more than once.
void InstallDynamicVisibilitiesConverter();
