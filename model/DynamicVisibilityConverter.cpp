/*
 * Keeps one process-wide converter pointer and sends document conversions through it. Installation
 * has to come first, because fetching the converter throws while the pointer is null.
 */
#include "model/DynamicVisibilityConverter.h"

#include "platform/rtl/Exception.h"

#include <atomic>

namespace {
std::atomic<const IDynamicVisibilitiesConverter*> g_converter{nullptr};
}

void SetDynamicVisibilitiesConverter(const IDynamicVisibilitiesConverter* converter) {
    // Pairs with the acquire load, so a thread that sees the pointer also sees the converter as it
    // was built before this store.
    g_converter.store(converter, std::memory_order_release);
}

const IDynamicVisibilitiesConverter& DynamicVisibilitiesConverter() {
    const IDynamicVisibilitiesConverter* converter = g_converter.load(std::memory_order_acquire);
    if (!converter) throw rtl::Exception(QStringLiteral("No converter of dynamic visibility documents is installed"));
    return *converter;
}

JSONDynamicVisibilities* DynamicVisibilitiesFromText(const rtl::Nullable<QString>& text) {
    // Fetched before the text is examined, so even null text raises without a converter.
    const IDynamicVisibilitiesConverter& converter = DynamicVisibilitiesConverter();
    if (text.HasValue() && !text.Value().isEmpty()) return converter.FromJson(text.Value());
    return converter.CreateEmpty();
}

QString DynamicVisibilitiesToText(const JSONDynamicVisibilities* document) {
    if (!document) return QStringLiteral("");
    return DynamicVisibilitiesConverter().ToJson(*document);
}
