// What the data-access object's operations share.

#include "engine/expression/DataAccessorSupport.h"

#include "model/ClassMappings.h"
#include "platform/rtl/Exception.h"

// Turns script values, flags and failures into text, and moves lists into and out of script
// arrays. Elements reads back what TextArray and ValueArray build, using IsVector as its gate, and
// TryWrite takes its exception text from FailureText. The functions share no state, so they can be
// called in any order.
QString ScriptValueText(const rtl::Variant& value) {
    if (value.IsArray() || value.IsObject()) return QLatin1Char('(') + rtl::VarTypeName(value.VarType()) + QLatin1Char(')');
    try {
        return rtl::VarToStr(value);
    } catch (const std::exception&) {
        return QLatin1Char('(') + rtl::VarTypeName(value.VarType()) + QLatin1Char(')');
    }
}

QString AccessorLine(const QString& operation, const char* text) {
    return QStringLiteral("TDataAccessor.") + operation + QString::fromLatin1(text);
}

QString TruthText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString FailureText(const std::exception& e) {
    return rtl::MessageOf(e);
}

rtl::Variant TextArray(const QStringList& texts) {
    QVector<rtl::Variant> values;
    values.reserve(texts.size());
    for (const QString& t : texts) values.push_back(rtl::Variant(t));
    return rtl::Variant::ArrayOf(values);
}

rtl::Variant ValueArray(const QVector<rtl::Variant>& values) { return rtl::Variant::ArrayOf(values); }

bool IsVector(const rtl::Variant& value) { return value.IsArray() && value.DimCount() == 1; }

QVector<rtl::Variant> Elements(const rtl::Variant& vector) {
    QVector<rtl::Variant> out;
    // Null, a scalar or a multi-dimensional array gives an empty list, the same as an empty array;
    // call IsVector first where that matters.
    if (!IsVector(vector)) return out;
    const rtl::VarArrayBound bounds = vector.Bounds(1);
    // Both bounds are inclusive and need not start at 0: an array over 1..3 fills positions 0..2
    // of the result.
    for (int i = bounds.Low; i <= bounds.High; ++i) out.push_back(vector[i]);
    return out;
}

bool TryWrite(const TAreaItemPropertyMappingAccessor& accessor, rtl::TObject* item, const rtl::Variant& value,
              QString& errorText) {
    try {
        // A refusal returned by the accessor and an exception thrown by it both reach the caller
        // as false.
        return accessor.TrySetValue(item, value, errorText);
    } catch (const std::exception& e) {
        errorText = FailureText(e);
        return false;
    }
}
