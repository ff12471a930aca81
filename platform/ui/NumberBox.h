#pragma once
// A number field: an edit whose value is a double, whole (Integer) or with decimals
// (Float), kept between Min and Max. Typing takes digits, signs and (Float) the
// decimal point; the text becomes the value on Return or when the focus leaves: read
// with the format settings' decimal separator (a text that is no number keeps the
// value), truncated for Integer, clamped, and written back in its own form (whole, or
// with at most DecimalDigits decimals, no trailing zeros).
// Without a filter of its own the box also lets the comma through (and, whole, the
// point): a number so written is not read with them dropped but refused when the
// box commits, by its field's name (see NumberText.h); the text and the value stay.
//
// Events, in their order: typing fires OnChangeTracking and OnTyping, as an edit
// does; the value changing (committed text or code) fires OnChange once; the shown
// text changing in code fires OnChangeTracking before it.

#include "platform/ui/Edit.h"

namespace ui {

enum class NumValueType { Integer, Float };

class NumberBox : public Edit {
public:
    explicit NumberBox(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TNumberBox"); }

    double Value() const { return m_value; }
    void SetValue(double value);
    NumValueType ValueType() const { return m_valueType; }
    void SetValueType(NumValueType type);
    double Min() const { return m_min; }
    void SetMin(double min);
    double Max() const { return m_max; }
    void SetMax(double max);
    int DecimalDigits() const { return m_decimalDigits; }
    void SetDecimalDigits(int digits);
    // Text as a value: the number it reads as (truncated for Integer), clamped;
    // a text that is no number gives the current value.
    double ConvertTextToValue(const QString& text) const;
    // The value as the box shows it.
    QString ValueToText(double value) const;
    // Text set in code becomes the value at once.
    void SetText(const QString& text) override;
    // The caption of the box's field, which its refusals name; a box without one
    // refuses a number written with a comma without a message.
    void SetFieldName(const QString& name) { m_fieldName = name; }
    const QString& FieldName() const { return m_fieldName; }
    // Why the text cannot be taken for its separators (empty when it can).
    QString SeparatorError() const;

protected:
    void Commit() override;
    bool AcceptsChar(QChar c) const override;

private:
    double Normalize(double value) const;
    void Apply(double value);
    double m_value = 0;
    NumValueType m_valueType = NumValueType::Integer;
    double m_min = 0;
    double m_max = 100;
    int m_decimalDigits = 2;
    QString m_fieldName;
};

}  // namespace ui
