#pragma once
// The one stand-in of the dynamic visibility document in the model tests (the real
// class belongs to the JSON models layer) and a converter that keeps the text as is.
// Include this header rather than defining the class again: two definitions in one
// test executable would break the one-definition rule.

#include "model/DynamicVisibilityConverter.h"

#include <QString>
#include <QStringList>

class JSONDynamicVisibilities {
public:
    QString text;
};

class FakeDynamicVisibilitiesConverter : public IDynamicVisibilitiesConverter {
public:
    JSONDynamicVisibilities* CreateEmpty() const override {
        calls.append(QStringLiteral("CreateEmpty"));
        return new JSONDynamicVisibilities();
    }
    JSONDynamicVisibilities* FromJson(const QString& text) const override {
        calls.append(QStringLiteral("FromJson ") + text);
        auto* document = new JSONDynamicVisibilities();
        document->text = text;
        return document;
    }
    QString ToJson(const JSONDynamicVisibilities& document) const override {
        calls.append(QStringLiteral("ToJson ") + document.text);
        return document.text;
    }

    mutable QStringList calls;
};

// Installs a converter for a scope (tests).
class DynamicVisibilitiesConverterScope {
public:
    explicit DynamicVisibilitiesConverterScope(const IDynamicVisibilitiesConverter* converter) {
        SetDynamicVisibilitiesConverter(converter);
    }
    ~DynamicVisibilitiesConverterScope() { SetDynamicVisibilitiesConverter(nullptr); }
    DynamicVisibilitiesConverterScope(const DynamicVisibilitiesConverterScope&) = delete;
    DynamicVisibilitiesConverterScope& operator=(const DynamicVisibilitiesConverterScope&) = delete;
};
