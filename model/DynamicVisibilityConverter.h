#pragma once
// Conversion of dynamic visibility documents (JSONDynamicVisibilities) to and from
// the JSON text kept in the DynamicVisibility columns of area items and of client,
// building and project information. The document class belongs to the JSON models
// layer above this one, which installs its converter at start-up; until one is
// installed the document operations raise.

#include "platform/rtl/Nullable.h"

#include <QString>

class JSONDynamicVisibilities;

class IDynamicVisibilitiesConverter {
public:
    virtual ~IDynamicVisibilitiesConverter() = default;
    // A new empty document, owned by the caller.
    virtual JSONDynamicVisibilities* CreateEmpty() const = 0;
    // A new document parsed from a non-empty text, owned by the caller; raises on malformed text.
    virtual JSONDynamicVisibilities* FromJson(const QString& text) const = 0;
    // The JSON text of a document.
    virtual QString ToJson(const JSONDynamicVisibilities& document) const = 0;
};

// Installs the converter (not owned); null uninstalls.
void SetDynamicVisibilitiesConverter(const IDynamicVisibilitiesConverter* converter);
// The installed converter; raises rtl::Exception when none is installed.
const IDynamicVisibilitiesConverter& DynamicVisibilitiesConverter();

// A new document owned by the caller: parsed from `text` when it holds a non-empty
// text, else empty.
JSONDynamicVisibilities* DynamicVisibilitiesFromText(const rtl::Nullable<QString>& text);
// The text to store for a document: its JSON text, or an empty (not null) text for none.
QString DynamicVisibilitiesToText(const JSONDynamicVisibilities* document);
