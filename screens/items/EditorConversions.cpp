/*
 * Turns the text of an editor into the write to make, and stored values back into text. A write is
 * a value, a null, nothing at all, or a refusal with a message. The functions keep no state; they
 * differ mainly in what they do with text that is no number.
 */
#include "screens/items/EditorConversions.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace editorconv {

namespace {

// Takes "12", "-12" and "+7", but not a sign alone or "1.5". The limit of 127 is needed because
// isDigit also accepts the digits of other scripts.
bool IsPlainInteger(const QString& t) {
    if (t.isEmpty()) return false;
    int i = (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!t[i].isDigit() || t[i].unicode() > 127) return false;
    return true;
}

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

QString NotAnInteger(const QString& text) { return text + QStringLiteral(" is not a valid integer number"); }
QString NotAFloat(const QString& text) { return text + QStringLiteral(" is not a valid floating point number"); }

std::optional<int64_t> ParseWhole(const QString& text) {
    const QString t = text.trimmed();
    if (IsPlainInteger(t)) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (ok) return int64_t(v);
        return std::nullopt;  // beyond 64 bits
    }
    const std::optional<double> d = ParseFloat(t);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(*d);  // the default rounding mode: ties to even
    // The bound lies just below the 64-bit limit of about 9.223e18, since converting a double
    // outside that range to an integer is undefined.
    if (r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return int64_t(r);
}

std::optional<double> ParseFloat(const QString& text) {
    double v = 0;
    if (!rtl::TryStrToFloat(text, v)) return std::nullopt;
    return v;
}

// A text that is no number yet (empty, a sign, a point) writes nothing: the box's
// value is the one committed last, and writing it back would undo what was typed
// since.
TEditorWrite IntegerBox(const QString& text, double) {
    const std::optional<int64_t> v = ParseWhole(text);
    if (!v) return TEditorWrite::None();
    // 3000000000 parses as 64 bits but does not fit into 32, so it is refused with a message
    // instead of being ignored.
    if (!FitsInt32(*v)) return TEditorWrite::Refused(NotAnInteger(text));
    return TEditorWrite::Of(meta::TValue(int32_t(*v)));
}

TEditorWrite DoubleBox(const QString& text, double) {
    const std::optional<double> v = ParseFloat(text);
    return v ? TEditorWrite::Of(meta::TValue(*v)) : TEditorWrite::None();
}

// Stricter than IntegerBox: nothing is rounded, so 2.5 is refused. Only a truly empty text means
// null; one of blanks alone is refused.
TEditorWrite NullableInteger(const QString& text) {
    if (text.isEmpty()) return TEditorWrite::Null();
    if (text == QLatin1String("-")) return TEditorWrite::None();
    const QString t = text.trimmed();
    if (IsPlainInteger(t)) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (ok && FitsInt32(v)) return TEditorWrite::Of(meta::TValue(int32_t(v)));
    }
    return TEditorWrite::Refused(NotAnInteger(text));
}

TEditorWrite NullableDouble(const QString& text) {
    if (text.isEmpty()) return TEditorWrite::Null();
    if (text == QLatin1String("-") || text == QLatin1String(".")) return TEditorWrite::None();
    if (const std::optional<double> v = ParseFloat(text)) return TEditorWrite::Of(meta::TValue(*v));
    return TEditorWrite::Refused(NotAFloat(text));
}

// Text that cannot be read is written as 0, where ValueListNullableInteger writes null.
TEditorWrite ValueListInteger(const QString& text) {
    int32_t v = 0;
    if (!rtl::TryStrToInt(text, v)) v = 0;
    return TEditorWrite::Of(meta::TValue(v));
}

TEditorWrite ValueListDouble(const QString& text) {
    if (const std::optional<double> v = ParseFloat(text)) return TEditorWrite::Of(meta::TValue(*v));
    return TEditorWrite::Refused(NotAFloat(text));
}

TEditorWrite ValueListNullableInteger(const QString& text) {
    int32_t v = 0;
    if (!rtl::TryStrToInt(text, v)) return TEditorWrite::Null();
    return TEditorWrite::Of(meta::TValue(v));
}

TEditorWrite ValueListNullableDouble(const QString& text) {
    if (const std::optional<double> v = ParseFloat(text)) return TEditorWrite::Of(meta::TValue(*v));
    return TEditorWrite::Null();
}

// Dates count in days, so 1/43200 is two seconds and 1/86400 is one. Picking 10:05:00 over a
// stored 10:00:00 writes 10:05:01; the same pick compared with that stored value is then one
// second off and writes nothing.
std::optional<rtl::TDateTime> DateToWrite(rtl::TDateTime stored, rtl::TDateTime picked) {
    constexpr double twoSeconds = 1.0 / 43200.0;
    if (std::fabs(picked - stored) <= twoSeconds) return std::nullopt;
    return picked + 1.0 / 86400.0;
}

rtl::Nullable<double> ScheduleHours(const QString& text) {
    if (const std::optional<double> v = ParseFloat(text)) return rtl::Nullable<double>(*v);
    return {};
}

// Null gives an empty text, which NullableInteger turns back into null.
QString IntegerText(const meta::TValue& value) {
    if (value.IsEmptyOrNull()) return QString();
    return QString::number(value.AsInt64());
}

QString FloatText(const meta::TValue& value) {
    if (value.IsEmptyOrNull()) return QString();
    return FloatText(value.AsDouble());
}

QString FloatText(double value) { return rtl::FloatToStr(value); }

}  // namespace editorconv
