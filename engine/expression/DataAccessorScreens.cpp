// Screen steering from item scripts: visibilities and background colours of the
// current item's fields (kept in its dynamic visibilities, which the item gets back
// after the run), temporary value lists, and tables of such rules in one call.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "model/ClassMappings.h"
#include "model/DynamicVisibility.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace {

// Flags appear in the log as "-1" for true and "0" for false.
QString FlagText(bool flag) { return flag ? QStringLiteral("-1") : QStringLiteral("0"); }

// The comparison codes of the bulk rules (the script constants "valEquals" ...).
enum : int32_t {
    // The values count up from 0, so valEquals is 0, valInRange 6 and valAlways 10. Scripts pass
    // these numbers, so the order must not change, and the bulk operations use the first and last
    // entry as the limits of a valid code.
    valEquals,
    valLess,
    valGreater,
    valNotEqual,
    valLessOrEqual,
    valGreaterOrEqual,
    valInRange,
    valNotInRange,
    valIsNullOrEmpty,
    valIsNotNullOrEmpty,
    valAlways,
};

}  // namespace

// Accepts two kinds of name: those starting with "group." in any case, and variables present in
// the current item's data. Everything else is refused with an error, as is every call made while
// there are no dynamic visibilities.
void TDataAccessor::SetVisibility(const QString& mappedPropertyName, bool visible) {
    // The prefix alone makes a name a group. Whether such a group exists is not checked, which is
    // why the success line for groups carries a reminder.
    const bool isGroup = rtl::AsciiLowerCase(mappedPropertyName).startsWith(QLatin1String("group."));
    const bool isVariable = owner.areaItemData && owner.areaItemData->contains(mappedPropertyName);
    if (!dynamicVisiblity || (!isGroup && !isVariable)) {
        LogFormat(ltScriptError, QStringLiteral("Scripter error => Data.SetVisibility(), property not found \"%s\""),
                  {mappedPropertyName});
        return;
    }
    dynamicVisiblity->AddOrModify(mappedPropertyName, visible);
    if (isGroup)
        LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetVisibility('%s', %s) => success. Note that group must exist."),
                  {mappedPropertyName, FlagText(visible)});
    else
        LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetVisibility('%s', %s) => success."),
                  {mappedPropertyName, FlagText(visible)});
}

bool TDataAccessor::GetVisibility(const QString& mappedPropertyName) {
    // Without dynamic visibilities nothing can have been hidden, so every name counts as visible.
    return !dynamicVisiblity || dynamicVisiblity->IsVisible(mappedPropertyName);
}

bool TDataAccessor::SetBackgroundColor(const QString& propertyName, uint32_t color) {
    // Groups get no exception here as they do in SetVisibility: only a variable in the item's data
    // can have a colour.
    if (dynamicVisiblity && owner.areaItemData && owner.areaItemData->contains(propertyName)) {
        dynamicVisiblity->AddOrModifyColor(propertyName, color);
        // The colour is logged as a signed 32-bit number, so 0xFFFFFFFF appears as -1.
        LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetBackgroundColor('%s', %s) => success."),
                  {propertyName, QString::number(static_cast<int32_t>(color))});
        return true;
    }
    LogFormat(ltScriptError, QStringLiteral("Scripter error => Data.SetBackgroundColor(), property not found \"%s\""),
              {propertyName});
    LogMessage(ltScriptError, QStringLiteral("List of registered available properties:"));
    if (owner.areaItemData) {
        // A sorted copy of the keys makes the list in the log easy to search; the item data itself
        // is not reordered.
        QStringList names = owner.areaItemData->keys();
        std::sort(names.begin(), names.end());
        for (const QString& name : names) LogMessage(ltScriptError, QLatin1Char('"') + name + QLatin1Char('"'));
    }
    return false;
}

// Replaces the entries of the value list behind a property. The checks run from the class mapping
// to the property, the array and the list, each with its own error, and nothing is overridden
// unless all of them pass.
bool TDataAccessor::OverrideValueListItems(const QString& propertyName, const rtl::Variant& items) {
    const TAreaItemClassMappingAccessor mapping(currentItem);
    if (!mapping.IsValidMapping()) {
        // The current item may be null at this point, hence the guard around its class identifier.
        // The later messages use the item directly, as they are reached only with a valid mapping.
        LogFormat(ltScriptError, QStringLiteral("TDataAccessor.OverrideValueListItems: classmapping for %s is invalid"),
                  {currentItem ? currentItem->GetClassIdentifier() : QString()});
        return false;
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError,
                  QStringLiteral("TDataAccessor.OverrideValueListItems: no accessor for property %s in Classmapping %s"),
                  {propertyName, currentItem->GetClassIdentifier()});
        return false;
    }
    if (!items.IsArray()) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.OverrideValueListItems: items is not an array"));
        return false;
    }
    if (!accessor->HasValueList()) {
        LogFormat(ltScriptError, QStringLiteral("TDataAccessor.OverrideValueListItems: property %s has no value list"),
                  {propertyName});
        return false;
    }
    QStringList entries;
    // Script arrays need not start at 0, so the loop runs over the real bounds, both included:
    // bounds 1 to 3 give three entries. An array whose high bound lies below its low bound gives
    // an empty list.
    const rtl::VarArrayBound bounds = items.Bounds(1);
    for (int i = bounds.Low; i <= bounds.High; ++i) entries << rtl::VarToStr(items[i]);
    // The override is registered under the class of the value list, not under the property name.
    TemporaryValueListOverrides().AddOverride(accessor->ValueListClassIdentifier(), entries);
    // The property is also noted as modified when the run keeps such a list; without one the
    // override still stands.
    if (modifiedRTTIProperties) modifiedRTTIProperties->push_back(accessor->RTTIProperty());
    return true;
}

// Evaluates one comparison code for the bulk rules. The first variant is the property's value, the
// other two come from the rule; the last one matters only for the two range codes, and valAlways
// and the two empty tests use neither rule value.
bool TDataAccessor::RuleHolds(int32_t operation, const rtl::Variant& v, const rtl::Variant& value,
                              const rtl::Variant& value2) {
    using R = rtl::VarCompareResult;
    auto compare = [](const rtl::Variant& a, const rtl::Variant& b) { return rtl::VarCompareValue(a, b); };
    auto inRange = [&] {
        // Both ends belong to the range: 5 lies in 1 to 5, because it is greater than the low end
        // and equal to the high end. A comparison that yields neither order nor equality puts the
        // value outside.
        const R low = compare(v, value);
        const R high = compare(v, value2);
        return (low == R::GreaterThan || low == R::Equal) && (high == R::LessThan || high == R::Equal);
    };
    switch (operation) {
        case valEquals: return compare(v, value) == R::Equal;
        case valLess: return compare(v, value) == R::LessThan;
        case valGreater: return compare(v, value) == R::GreaterThan;
        // Holds for every outcome other than Equal, including values that cannot be put in order.
        case valNotEqual: return compare(v, value) != R::Equal;
        case valLessOrEqual: {
            const R c = compare(v, value);
            return c == R::LessThan || c == R::Equal;
        }
        case valGreaterOrEqual: {
            const R c = compare(v, value);
            return c == R::GreaterThan || c == R::Equal;
        }
        case valInRange: return inRange();
        // The plain negation of the range test, so a value that cannot be compared with the bounds
        // counts as not in range. With the bounds 1 and 5, 0 holds and 5 does not.
        case valNotInRange: return !inRange();
        // A string is empty when it has no characters, and anything else only when it is null. The
        // number 0 and a text of blanks are therefore not empty.
        case valIsNullOrEmpty: return v.IsString() ? v.AsString().isEmpty() : v.IsNull();
        case valIsNotNullOrEmpty: return v.IsString() ? !v.AsString().isEmpty() : !v.IsNull();
        case valAlways: return true;
        default: return false;
    }
}

// Each row holds eight values: property name, comparison code, two comparison values, the colours
// for a true and a false outcome, and the visibilities for a true and a false outcome. Rows are
// applied in order, so a later row for the same property overrides an earlier one.
void TDataAccessor::BulkValidation(const rtl::Variant& data) {
    if (!IsVector(data)) return;
    for (const rtl::Variant& row : Elements(data)) {
        // A row of another shape is skipped without a log line, and the rows after it still run.
        if (!IsVector(row) || row.ArrayLength() != 8) continue;
        const QVector<rtl::Variant> r = Elements(row);
        const QString name = rtl::VarToStr(r[0]);
        const int32_t operation = r[1].AsInteger();
        // Read as 64 bits so that -1, meaning no colour change, stays distinct from 4294967295,
        // which is a full 32-bit colour.
        const int64_t trueColor = r[4].AsInt64();
        const int64_t falseColor = r[5].AsInt64();
        const int32_t trueVisibility = r[6].AsInteger();
        const int32_t falseVisibility = r[7].AsInteger();
        if (operation < valEquals || operation > valAlways) continue;
        // An unconditional rule does not read the property, so it can also name something that has
        // no value, such as a group.
        const rtl::Variant v = operation == valAlways ? rtl::Variant() : GetProperty(name);
        const bool holds = RuleHolds(operation, v, r[2], r[3]);
        const int32_t visibility = holds ? trueVisibility : falseVisibility;
        const int64_t color = holds ? trueColor : falseColor;
        // 1 hides and 2 shows; any other number leaves the visibility as it is. With 2 for true
        // and 1 for false, a field is shown exactly while its rule holds.
        if (visibility == 1) SetVisibility(name, false);
        else if (visibility == 2) SetVisibility(name, true);
        // The mask keeps the low 32 bits, so a colour passed as -2 arrives as 0xFFFFFFFE.
        if (color != -1) SetBackgroundColor(name, static_cast<uint32_t>(color & 0xFFFFFFFF));
    }
}

// Writes the message of the first rule that holds into the given property and stops. A row holds
// the property name, comparison code, two comparison values and the message, plus an optional
// sixth value. If no rule holds, the message property keeps what it had.
void TDataAccessor::BulkTavoMessage(const rtl::Variant& data, const QString& messagePropertyName) {
    if (!IsVector(data)) return;
    for (const rtl::Variant& row : Elements(data)) {
        if (!IsVector(row) || (row.ArrayLength() != 5 && row.ArrayLength() != 6)) continue;
        const QVector<rtl::Variant> r = Elements(row);
        // A sixth value other than 0 switches the row off before its code or property is looked
        // at; rows of five are always active.
        if (r.size() == 6 && r[5].AsInteger() != 0) continue;  // ignored
        const QString name = rtl::VarToStr(r[0]);
        const int32_t operation = r[1].AsInteger();
        if (operation < valEquals || operation > valAlways) continue;
        const rtl::Variant v = operation == valAlways ? rtl::Variant() : GetProperty(name);
        if (!RuleHolds(operation, v, r[2], r[3])) continue;
        SetProperty(messagePropertyName, rtl::Variant(rtl::VarToStr(r[4])));
        // Stopping here makes the row order a priority: if rows 2 and 4 both hold, only the
        // message of row 2 is written.
        return;
    }
}
