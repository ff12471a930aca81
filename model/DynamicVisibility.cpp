// Operations of the dynamic visibility document. Every name argument is lower-cased
// first and compared exactly with the stored (lower-case) names.

#include "model/DynamicVisibility.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Gives the first entry in list order whose stored name equals `name`, skipping null entries. The
// caller must have lower-cased `name` already.
JSONDynamicVisibility* FirstOf(const meta::TObjectList<JSONDynamicVisibility>& items, const QString& name) {
    for (JSONDynamicVisibility* item : items) {
        if (item && item->mappedPropertyName == name) return item;
    }
    return nullptr;
}

// Searches backwards, so the writers get the last entry of a name where the readers get the first.
// Both are the same entry while a name occurs once, which holds for names added here because an
// entry is added only on a miss.
JSONDynamicVisibility* LastOf(const meta::TObjectList<JSONDynamicVisibility>& items, const QString& name) {
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (items[i] && items[i]->mappedPropertyName == name) return items[i];
    }
    return nullptr;
}

}  // namespace

bool JSONDynamicVisibilities::IsVisible(const QString& propertyName) const {
    const JSONDynamicVisibility* item = FirstOf(items, rtl::AsciiLowerCase(propertyName));
    return item ? item->isVisible : true;
}

// The result 0 covers both a missing entry and an entry whose colour is 0; HasItem tells them
// apart.
uint32_t JSONDynamicVisibilities::GetBackgroundColor(const QString& propertyName) const {
    const JSONDynamicVisibility* item = FirstOf(items, rtl::AsciiLowerCase(propertyName));
    return item ? item->backgroundColor : 0;
}

bool JSONDynamicVisibilities::HasItem(const QString& propertyName) const {
    return FirstOf(items, rtl::AsciiLowerCase(propertyName)) != nullptr;
}

void JSONDynamicVisibilities::AddOrModify(const QString& propertyName, bool visible) {
    const QString name = rtl::AsciiLowerCase(propertyName);
    JSONDynamicVisibility* item = LastOf(items, name);
    if (!item) {
        auto created = std::make_unique<JSONDynamicVisibility>();
        created->mappedPropertyName = name;
        // Matches what GetBackgroundColor returns for a missing entry, so setting only the
        // visibility leaves the reported colour at 0.
        created->backgroundColor = 0;
        item = created.get();
        items.Add(created.release());
    }
    item->isVisible = visible;
}

void JSONDynamicVisibilities::AddOrModifyColor(const QString& propertyName, uint32_t color) {
    const QString name = rtl::AsciiLowerCase(propertyName);
    JSONDynamicVisibility* item = LastOf(items, name);
    if (!item) {
        auto created = std::make_unique<JSONDynamicVisibility>();
        created->mappedPropertyName = name;
        // A property without an entry counts as visible, so giving it a colour must not hide it.
        created->isVisible = true;
        item = created.get();
        items.Add(created.release());
    }
    item->backgroundColor = color;
}

// Does not return null: null or empty text, or a null conversion result, gives a new empty
// document.
JSONDynamicVisibilities* JSONDynamicVisibilities::FromColumnText(const rtl::Nullable<QString>& text) {
    if (text.HasValue() && !text.Value().isEmpty()) {
        std::unique_ptr<JSONDynamicVisibilities> document =
            json::JsonToObject<JSONDynamicVisibilities>(*json::Parse(text.Value()));
        if (document) return document.release();
    }
    return new JSONDynamicVisibilities();
}

// No document becomes empty text, which FromColumnText reads back as an empty document.
QString JSONDynamicVisibilities::ToColumnText(const JSONDynamicVisibilities* document) {
    if (!document) return QStringLiteral("");
    return json::ObjectToJsonString(document);
}
