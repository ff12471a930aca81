// What the data-access object's operations share.

#include "engine/expression/DataAccessorSupport.h"

#include "model/ClassMappings.h"
#include "platform/rtl/Exception.h"

QString ScriptValueText(const rtl::Variant& value) {
    if (value.IsArray() || value.IsObject()) return QLatin1Char('(') + rtl::VarTypeName(value.VarType()) + QLatin1Char(')');
    try {
        return rtl::VarToStr(value);
    } catch (const std::exception&) {
        return QLatin1Char('(') + rtl::VarTypeName(value.VarType()) + QLatin1Char(')');
    }
}

QString FailureText(const std::exception& e) {
    if (const auto* ex = dynamic_cast<const rtl::Exception*>(&e)) return ex->Message();
    return QString::fromUtf8(e.what());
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
    if (!IsVector(vector)) return out;
    const rtl::VarArrayBound bounds = vector.Bounds(1);
    for (int i = bounds.Low; i <= bounds.High; ++i) out.push_back(vector[i]);
    return out;
}

bool TryWrite(const TAreaItemPropertyMappingAccessor& accessor, rtl::TObject* item, const rtl::Variant& value,
              QString& errorText) {
    try {
        return accessor.TrySetValue(item, value, errorText);
    } catch (const std::exception& e) {
        errorText = FailureText(e);
        return false;
    }
}
