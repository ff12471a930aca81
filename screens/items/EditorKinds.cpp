/*
 * Picks the editor kind for a mapped property from a table keyed by lower-case data type; a row
 * holds the kind for a plain value and, where there is one, the kind for a value list. Both entry
 * points end in the same dispatch, which returns a kind or raises EDetailViewError with the
 * property's name. They differ only on operating schedules: creation accepts them by name or by
 * type, a refresh by neither.
 */
#include "screens/items/EditorKinds.h"

#include <QHash>
#include <optional>

namespace {

struct KindRow {
    TEditorKind plain;
    std::optional<TEditorKind> valueList;  // none: a value list is not supported
};

std::optional<KindRow> RowFor(const QString& dataType) {
    using K = TEditorKind;
    // A date column's own type name is "TDateTime" (or "TDate"); the class mappings
    // report a mapped column by that name, so both stand for "date".
    static const QHash<QString, KindRow> table = {
        {QStringLiteral("string"), {K::String, K::ValueListString}},
        {QStringLiteral("integer"), {K::Integer, K::ValueListInteger}},
        {QStringLiteral("double"), {K::Double, K::ValueListDouble}},
        {QStringLiteral("boolean"), {K::Boolean, std::nullopt}},
        {QStringLiteral("date"), {K::Date, std::nullopt}},
        {QStringLiteral("tdatetime"), {K::Date, std::nullopt}},
        {QStringLiteral("tdate"), {K::Date, std::nullopt}},
        {QStringLiteral("nullable<system.integer>"), {K::NullableInteger, K::ValueListNullableInteger}},
        {QStringLiteral("nullable<system.double>"), {K::NullableDouble, K::ValueListNullableDouble}},
        {QStringLiteral("nullable<system.boolean>"), {K::NullableBoolean, std::nullopt}},
        {QStringLiteral("nullable<system.string>"), {K::NullableString, K::ValueListNullableString}},
    };
    // The keys are stored in lower case, so "Nullable<System.Double>" is lowered before it finds
    // NullableDouble. A key added with a capital letter would never match.
    const auto it = table.constFind(dataType.toLower());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

TEditorKind Dispatch(const QString& name, const QString& dataType, bool hasValueList, bool withSchedule) {
    std::optional<KindRow> row = RowFor(dataType);
    if (!row && withSchedule && dataType.compare(QLatin1String("operatingschedule"), Qt::CaseInsensitive) == 0)
        row = KindRow{TEditorKind::OperatingSchedule, std::nullopt};
    if (!hasValueList) {
        if (!row) throw EDetailViewError(QStringLiteral("Unkown property type: ") + name);
        return row->plain;
    }
    // Two cases share this message: a type without a row, and a known type without a list editor,
    // such as "boolean" with a value list.
    if (!row || !row->valueList)
        throw EDetailViewError(QStringLiteral("Unsupported value list property type: ") + name);
    return *row->valueList;
}

}  // namespace

TEditorKind EditorKindForCreate(const QString& name, const QString& dataType, bool hasValueList) {
    // The name decides before type and value list are looked at, so these two properties never
    // raise here.
    if (name == QLatin1String("Default_Operating_Schedule") || name == QLatin1String("Operating_Schedule"))
        return TEditorKind::OperatingSchedule;
    return Dispatch(name, dataType, hasValueList, true);
}

TEditorKind EditorKindForUpdate(const QString& name, const QString& dataType, bool hasValueList) {
    return Dispatch(name, dataType, hasValueList, false);
}
