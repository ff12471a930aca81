/*
 * Keeps a number and its shown text in step. Typed text stays mere text until Commit(); values and
 * texts set in code take effect at once. Both ways pass Normalize(), which rounds and limits, and
 * end in Apply(), which stores the value, rewrites the text and reports a change. Changing the
 * type, a limit or the decimals sends the current value down the same path.
 */
#include "platform/ui/NumberBox.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

NumberBox::NumberBox(Component* owner) : Edit(owner) {
    SetKeyboardType(VirtualKeyboardType::NumberPad);
    ui::TextSettings s = TextSettings();
    s.horzAlign = TextAlign::Trailing;
    SetTextSettings(s);
    ReplaceText(ValueToText(m_value));
    SetReported(GetText());
}

bool NumberBox::AcceptsChar(QChar c) const {
    if (!FilterChar().isEmpty()) return Edit::AcceptsChar(c);
    if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+')) return true;
    // Let through to be refused by name rather than dropped.
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) return true;
    return m_valueType == NumValueType::Float && c == rtl::FormatSettings().DecimalSeparator;
}

QString NumberBox::SeparatorError() const {
    return NumberTextError(m_fieldName, GetText(), m_valueType == NumValueType::Integer);
}

namespace {

// `value` rounded to `digits` decimals, halves away from zero as the decimal text
// reads (1.255 is 1.26, though its double lies a hair below).
double RoundDecimals(double value, int digits) {
    const double f = std::pow(10.0, std::clamp(digits, 0, 15));
    const double scaled = value * f;
    // 1.255 times 100 comes out just under 125.5; the nudge of a few epsilons lifts it over,
    // giving 126 and so 1.26. copysign pushes negative values away from zero likewise.
    return std::round(scaled + std::copysign(std::fabs(scaled) * 4 * std::numeric_limits<double>::epsilon(), scaled)) / f;
}

}  // namespace

double NumberBox::Normalize(double value) const {
    if (!std::isfinite(value)) value = m_value;
    value = m_valueType == NumValueType::Integer ? std::trunc(value) : RoundDecimals(value, m_decimalDigits);
    // A minimum above the maximum wins, since std::clamp must not get crossed bounds. Adding 0.0
    // turns the -0.0 that truncating -0.5 leaves into 0.
    return std::clamp(value, m_min, std::max(m_min, m_max)) + 0.0;  // no negative zero
}

double NumberBox::ConvertTextToValue(const QString& text) const {
    double v = 0;
    if (!rtl::TryStrToFloat(text.trimmed(), v)) return m_value;
    return Normalize(v);
}

QString NumberBox::ValueToText(double value) const {
    if (m_valueType == NumValueType::Integer) return rtl::FloatToStr(std::trunc(value));
    return rtl::FloatToStr(RoundDecimals(value, m_decimalDigits));
}

void NumberBox::Apply(double value) {
    // Compared before the value is overwritten. The text is rewritten even when the value is the
    // same, which tidies how it was typed.
    const bool changed = value != m_value;
    m_value = value;
    ReplaceText(ValueToText(value));
    SetReported(GetText());
    if (changed) FireChange();
}

void NumberBox::SetValue(double value) { Apply(Normalize(value)); }

void NumberBox::SetText(const QString& text) { Apply(ConvertTextToValue(text)); }

void NumberBox::Commit() {
    // Separators are checked before the text is read as a number.
    const QString error = SeparatorError();
    if (error.isEmpty()) {
        Apply(ConvertTextToValue(GetText()));
        return;
    }
    // The text stays for the user to correct; the value stays what it was.
    SetReported(GetText());
    if (!m_fieldName.isEmpty()) Dialogs::ShowMessage(error);
}

void NumberBox::SetValueType(NumValueType type) {
    m_valueType = type;
    SetValue(m_value);
}

void NumberBox::SetMin(double min) {
    // Raising Min to 200 while Max is still 100 makes the value 200.
    m_min = min;
    SetValue(m_value);
}

void NumberBox::SetMax(double max) {
    m_max = max;
    SetValue(m_value);
}

void NumberBox::SetDecimalDigits(int digits) {
    // Fewer decimals round the stored value itself: 2.75 becomes 2.8 with one, and a later
    // increase does not bring it back.
    m_decimalDigits = digits;
    SetValue(m_value);
}

}  // namespace ui
