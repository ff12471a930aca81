// Which editor each property kind gets, and the two errors of kinds without one.

#include "screens/items/EditorKinds.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using K = TEditorKind;

// Asks EditorKindForCreate for the kind of each data type twice, without and with a value list,
// and compares it with a table in which an empty entry means that an EDetailViewError is expected.
// At creation two property names win over the type; EditorKindForUpdate goes by the type alone,
// which the last test shows with one name and one type that the two functions treat differently.
struct KindCase {
    const char* dataType;
    std::optional<K> plain;      // none: "Unkown property type: "
    std::optional<K> valueList;  // none: "Unsupported value list property type: "
};

// Upper and lower case do not matter, as String and NULLABLE<SYSTEM.DOUBLE> show, but the name
// must match as a whole: System.Nullable<System.Double> has no kind.
const KindCase kKinds[] = {
    {"string", K::String, K::ValueListString},
    {"String", K::String, K::ValueListString},
    {"integer", K::Integer, K::ValueListInteger},
    {"Double", K::Double, K::ValueListDouble},
    {"boolean", K::Boolean, std::nullopt},
    {"date", K::Date, std::nullopt},
    {"TDateTime", K::Date, std::nullopt},  // a date column as the class mappings name it
    {"Nullable<System.Integer>", K::NullableInteger, K::ValueListNullableInteger},
    {"NULLABLE<SYSTEM.DOUBLE>", K::NullableDouble, K::ValueListNullableDouble},
    {"Nullable<System.Boolean>", K::NullableBoolean, std::nullopt},
    {"nullable<system.string>", K::NullableString, K::ValueListNullableString},
    {"OperatingSchedule", K::OperatingSchedule, std::nullopt},
    {"float", std::nullopt, std::nullopt},
    {"System.Nullable<System.Double>", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
};

// Returns an empty string when no error is raised, which matches neither expected text.
QString CreateError(const QString& name, const QString& type, bool valueList) {
    try {
        EditorKindForCreate(name, type, valueList);
    } catch (const EDetailViewError& e) {
        return e.Message();
    }
    return QString();
}

TEST(EditorKinds, EveryDataTypeWithAndWithoutValueList) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.dataType);
        const QString type = QString::fromLatin1(c.dataType);
        if (c.plain) EXPECT_EQ(EditorKindForCreate(QStringLiteral("Watts"), type, false), *c.plain);
        else EXPECT_EQ(CreateError(QStringLiteral("Watts"), type, false), QStringLiteral("Unkown property type: Watts"));
        if (c.valueList) EXPECT_EQ(EditorKindForCreate(QStringLiteral("Watts"), type, true), *c.valueList);
        else
            EXPECT_EQ(CreateError(QStringLiteral("Watts"), type, true),
                      QStringLiteral("Unsupported value list property type: Watts"));
    }
}

TEST(EditorKinds, TheScheduleNamesChooseTheScheduleEditorWhateverTheType) {
    EXPECT_EQ(EditorKindForCreate(QStringLiteral("Operating_Schedule"), QStringLiteral("string"), false),
              K::OperatingSchedule);
    // Float has no kind and the schedule has no value-list editor, yet the name decides before
    // either can raise an error.
    EXPECT_EQ(EditorKindForCreate(QStringLiteral("Default_Operating_Schedule"), QStringLiteral("float"), true),
              K::OperatingSchedule);
    // The name counts only in its exact spelling.
    EXPECT_EQ(EditorKindForCreate(QStringLiteral("operating_schedule"), QStringLiteral("string"), false), K::String);
}

TEST(EditorKinds, TheRefreshGoesByDataTypeOnly) {
    EXPECT_EQ(EditorKindForUpdate(QStringLiteral("Operating_Schedule"), QStringLiteral("Nullable<System.Double>"), false),
              K::NullableDouble);
    try {
        // Creation accepts this type, the refresh does not. Without the failure line below, a call
        // that raises nothing would pass unnoticed.
        EditorKindForUpdate(QStringLiteral("Hours"), QStringLiteral("OperatingSchedule"), false);
        ADD_FAILURE() << "no error";
    } catch (const EDetailViewError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unkown property type: Hours"));
    }
}

}  // namespace
