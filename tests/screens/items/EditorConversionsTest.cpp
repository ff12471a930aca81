// What an editor's text becomes in the object: the conversions of every editor kind,
// numbers kept exact in double precision and 64-bit integers, and the date rule.

#include "screens/items/EditorConversions.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using W = TEditorWrite::Kind;

// Calls the editorconv functions directly, with no control and no item. A conversion takes the
// editor's text and returns a TEditorWrite, whose kind tells whether a value is written, nothing
// is written or a message is shown. A table runs the conversions through one test, where each row
// gives the text and the expected kind, value and message; the later tests look at exact decimals,
// the date rule and the schedule hours.
struct ConvCase {
    const char* what;
    TEditorWrite (*convert)(const QString&);
    const char* text;
    W kind;
    meta::TValue value;  // for W::Value
    // Compared in every row, so a conversion that writes a value or nothing must leave its message
    // empty.
    const char* message = "";
};

// Bind the second argument, so that the box conversions fit the one-parameter pointer of the
// table. No row expects 7 or 7.5, so that argument never shows up in a result.
TEditorWrite IntBox(const QString& t) { return editorconv::IntegerBox(t, 7); }
TEditorWrite DblBox(const QString& t) { return editorconv::DoubleBox(t, 7.5); }

// The same text means different things by kind. Empty text is null for a nullable field and writes
// nothing for a double box; abc gives 0 in an integer list, null in a nullable integer list and a
// message in a double list. 3000000000 lies above 2147483647 and is refused, not wrapped.
const ConvCase kCases[] = {
    {"nullable int: digits", editorconv::NullableInteger, "12", W::Value, meta::TValue(int32_t(12))},
    {"nullable int: empty is null", editorconv::NullableInteger, "", W::Value, meta::TValue::Null()},
    {"nullable int: a sign alone", editorconv::NullableInteger, "-", W::Nothing, {}},
    {"nullable int: negative", editorconv::NullableInteger, "-40", W::Value, meta::TValue(int32_t(-40))},
    {"nullable int: letters", editorconv::NullableInteger, "1a", W::Message, {}, "1a is not a valid integer number"},
    {"nullable int: beyond 32 bits", editorconv::NullableInteger, "99999999999", W::Message, {},
     "99999999999 is not a valid integer number"},
    {"nullable int: 2^24 + 1", editorconv::NullableInteger, "16777217", W::Value, meta::TValue(int32_t(16777217))},
    {"nullable double: empty is null", editorconv::NullableDouble, "", W::Value, meta::TValue::Null()},
    {"nullable double: a point alone", editorconv::NullableDouble, ".", W::Nothing, {}},
    {"nullable double: a sign alone", editorconv::NullableDouble, "-", W::Nothing, {}},
    {"nullable double: 0.1", editorconv::NullableDouble, "0.1", W::Value, meta::TValue(0.1)},
    {"nullable double: 12345.67", editorconv::NullableDouble, "12345.67", W::Value, meta::TValue(12345.67)},
    {"nullable double: two points", editorconv::NullableDouble, "1.2.3", W::Message, {},
     "1.2.3 is not a valid floating point number"},
    {"integer box: 2^24 + 1", IntBox, "16777217", W::Value, meta::TValue(int32_t(16777217))},
    {"integer box: a half rounds to even", IntBox, "2.5", W::Value, meta::TValue(int32_t(2))},
    {"integer box: 3.5 rounds to even", IntBox, "3.5", W::Value, meta::TValue(int32_t(4))},
    {"integer box: a sign alone writes nothing", IntBox, "-", W::Nothing, {}},
    {"integer box: beyond 32 bits", IntBox, "3000000000", W::Message, {}, "3000000000 is not a valid integer number"},
    {"double box: 0.1", DblBox, "0.1", W::Value, meta::TValue(0.1)},
    {"double box: 16777217", DblBox, "16777217", W::Value, meta::TValue(16777217.0)},
    {"double box: empty writes nothing", DblBox, "", W::Nothing, {}},
    {"double box: a point alone writes nothing", DblBox, ".", W::Nothing, {}},
    {"int list: text gives 0", editorconv::ValueListInteger, "abc", W::Value, meta::TValue(int32_t(0))},
    {"int list: a number", editorconv::ValueListInteger, "100", W::Value, meta::TValue(int32_t(100))},
    {"double list: a number", editorconv::ValueListDouble, "0.88", W::Value, meta::TValue(0.88)},
    {"double list: text is refused", editorconv::ValueListDouble, "abc", W::Message, {},
     "abc is not a valid floating point number"},
    {"nullable int list: text gives null", editorconv::ValueListNullableInteger, "abc", W::Value, meta::TValue::Null()},
    {"nullable double list: text gives null", editorconv::ValueListNullableDouble, "x", W::Value, meta::TValue::Null()},
    {"nullable double list: a number", editorconv::ValueListNullableDouble, "1.15", W::Value, meta::TValue(1.15)},
};

TEST(EditorConversions, EveryKindOfEditorText) {
    for (const ConvCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const TEditorWrite w = c.convert(QString::fromLatin1(c.text));
        ASSERT_EQ(w.kind, c.kind);
        if (c.kind == W::Value) {
            // Tags are compared as well, so an integer 12 cannot stand in for a double 12 or a 0
            // for null.
            EXPECT_EQ(w.value.GetTag(), c.value.GetTag());
            EXPECT_TRUE(w.value == c.value) << w.value.AsString().toStdString();
        }
        EXPECT_EQ(w.message, QString::fromLatin1(c.message));
    }
}

TEST(EditorConversions, DecimalsAreStoredWithoutPassingThroughSinglePrecision) {
    // 0.1 as single precision would be 0.100000001490116.
    EXPECT_EQ(editorconv::NullableDouble(QStringLiteral("0.1")).value.AsDouble(), 0.1);
    EXPECT_EQ(editorconv::DoubleBox(QStringLiteral("12345.67"), 0).value.AsDouble(), 12345.67);
    EXPECT_EQ(editorconv::FloatText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(editorconv::FloatText(12345.67), QStringLiteral("12345.67"));
    EXPECT_EQ(editorconv::IntegerText(meta::TValue(int32_t(16777217))), QStringLiteral("16777217"));
}

TEST(EditorConversions, APickedDateIsWrittenWithOneSecondUnlessItIsTheStoredOne) {
    // Dates are days since 30 December 1899, with the time of day as the fraction; one second is
    // 1/86400.
    const rtl::TDateTime march14 = 46095;  // 14 March 2026, midnight
    const double second = 1.0 / 86400;
    // The first argument is the stored date, the second the picked one. The stored 0 lies far from
    // the pick, so the date is written, moved to 00:00:01.
    std::optional<rtl::TDateTime> w = editorconv::DateToWrite(0, march14);
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(*w, march14 + second);
    // The same day picked again: the stored 00:00:01 lies within two seconds.
    EXPECT_FALSE(editorconv::DateToWrite(march14 + second, march14));
    // Two seconds apart still counts as the stored date; three seconds, as on the next line, make
    // a new one.
    EXPECT_FALSE(editorconv::DateToWrite(march14, march14 + 2 * second));
    EXPECT_TRUE(editorconv::DateToWrite(march14, march14 + 3 * second));
}

TEST(EditorConversions, ScheduleHoursAreANumberOrNull) {
    EXPECT_EQ(editorconv::ScheduleHours(QStringLiteral("2500")).Value(), 2500.0);
    EXPECT_FALSE(editorconv::ScheduleHours(QStringLiteral("-")).HasValue());
}

}  // namespace
