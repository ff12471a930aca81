#pragma once
// What an editor's content becomes when it is written back into the business object:
// a value, a null, nothing (a number still being typed), or nothing with a message
// for the user. Numbers are read with double precision and 64-bit integers, with the
// format settings' decimal separator ("."); whole numbers are stored in the 32-bit
// integer columns only when they fit.

#include "platform/meta/Value.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Nullable.h"

#include <QString>
#include <optional>

struct TEditorWrite {
    enum class Kind { Nothing, Value, Message };
    Kind kind = Kind::Nothing;
    meta::TValue value;  // a typed value or TValue::Null()
    QString message;     // shown to the user, nothing written

    static TEditorWrite None() { return {}; }
    static TEditorWrite Of(meta::TValue v) { return {Kind::Value, std::move(v), {}}; }
    static TEditorWrite Null() { return {Kind::Value, meta::TValue::Null(), {}}; }
    static TEditorWrite Refused(QString text) { return {Kind::Message, {}, std::move(text)}; }
    bool Writes() const { return kind == Kind::Value; }
};

namespace editorconv {

// " is not a valid integer number" / " is not a valid floating point number".
QString NotAnInteger(const QString& text);
QString NotAFloat(const QString& text);

// Text as a whole number: an integer text as it stands, a decimal rounded to the
// nearest (ties to even); none for anything else.
std::optional<int64_t> ParseWhole(const QString& text);
// Text as a floating-point number; none when it does not read.
std::optional<double> ParseFloat(const QString& text);

// Number box of an integer property: the whole number of the text (a decimal rounded,
// ties to even); nothing while the text is no number.
TEditorWrite IntegerBox(const QString& text, double currentValue);
// Number box of a decimal property.
TEditorWrite DoubleBox(const QString& text, double currentValue);
// Text field of a nullable integer: empty -> null, "-" -> nothing, a whole number ->
// it, else a message.
TEditorWrite NullableInteger(const QString& text);
// Text field of a nullable decimal: empty -> null, "-" or "." -> nothing, a number ->
// it, else a message.
TEditorWrite NullableDouble(const QString& text);
// Editable value lists: integer (text that is no integer gives 0), decimal (text that
// is no number gives a message, nothing written), nullable integer and nullable
// decimal (text that does not convert gives null).
TEditorWrite ValueListInteger(const QString& text);
TEditorWrite ValueListDouble(const QString& text);
TEditorWrite ValueListNullableInteger(const QString& text);
TEditorWrite ValueListNullableDouble(const QString& text);
// A picked date against the stored value: nothing within two seconds (both bounds
// included), else the picked date plus one second.
std::optional<rtl::TDateTime> DateToWrite(rtl::TDateTime stored, rtl::TDateTime picked);
// The operating-schedule hours typed: a number, else null.
rtl::Nullable<double> ScheduleHours(const QString& text);

// Display texts: integers in decimal, decimals in the general format with 15
// significant digits, null as empty text.
QString IntegerText(const meta::TValue& value);
QString FloatText(const meta::TValue& value);
QString FloatText(double value);

}  // namespace editorconv
