/*
 * Turns attributes attached to properties, and the joined group-order text, into answers callers
 * can use directly.
 */
#include "model/BusinessObjectAttributes.h"

#include "platform/meta/Types.h"

bool IsPropertyOfferedToExpressions(const meta::PropertyInfo& property) {
    for (const meta::TCustomAttribute* a : property.Attributes()) {
        if (dynamic_cast<const MobileHideAttribute*>(a)) return false;
        // A False here does not end the search; a later True still offers the property.
        if (const auto* visible = dynamic_cast<const VisibleInDetailViewAttribute*>(a); visible && visible->visible) {
            return true;
        }
    }
    return false;
}

std::optional<int> TextEditorMaxLength(const meta::PropertyInfo& property) {
    // StringSize(101) allows 100 characters.
    if (const auto* size = property.GetAttribute<StringSizeAttribute>()) return size->size - 1;
    return std::nullopt;
}

QStringList DisplayGroupOrderNames(const QString& order) {
    // Splitting empty text would yield one empty name.
    if (order.isEmpty()) return {};
    return order.split(QStringLiteral("~~##~~"));
}
