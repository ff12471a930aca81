// Object captions and display texts of typed values.

#include "model/ObjectCaption.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Captions of objects whose name property holds another object recurse; a cycle of
// such references ends here with the class name.
constexpr int kMaxCaptionDepth = 16;
// Counted per thread, so captions built at the same time on different threads do not use up each
// other's depth.
thread_local int t_captionDepth = 0;

// False means the text was written; True means the kind is not covered and the text is left as the
// caller cleared it. Class values go back to GetObjectCaption, which is how captions come to nest.
bool DisplayScalar(const meta::TypeInfo* type, const meta::TValue& value, QString& text) {
    switch (type->Kind()) {
    case meta::TypeKind::String: text = value.AsString(); return false;
    case meta::TypeKind::Int32: text = QString::number(value.AsInteger()); return false;
    case meta::TypeKind::Double: text = rtl::FloatToStr(value.AsDouble()); return false;
    case meta::TypeKind::Currency: text = rtl::FloatToStr(value.AsCurrency().ToDouble()); return false;
    case meta::TypeKind::Boolean:
        text = value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        return false;
    case meta::TypeKind::DateTime: text = rtl::DateTimeToStr(value.AsDateTime()); return false;
    case meta::TypeKind::Date: text = rtl::DateToStr(value.AsDateTime()); return false;
    case meta::TypeKind::Time: text = rtl::TimeToStr(value.AsDateTime()); return false;
    case meta::TypeKind::Enum: text = type->EnumNameOf(value.AsOrdinal()); return false;
    case meta::TypeKind::Class: text = GetObjectCaption(value.AsObject()); return false;
    default: return true;
    }
}

}  // namespace

bool ValueToDisplayText(const meta::TValue& value, QString& text) {
    text.clear();
    const meta::TypeInfo* type = value.Type();
    if (type && type->Kind() == meta::TypeKind::Nullable) {
        const meta::TypeKind inner = type->ElementType()->Kind();
        // The kind is tested before the value, so a nullable Boolean or text returns True even
        // when it holds nothing.
        if (inner != meta::TypeKind::Int32 && inner != meta::TypeKind::Double && inner != meta::TypeKind::Currency) {
            return true;
        }
        // A null number counts as shown, with an empty text, whereas an empty value of a type that
        // is not nullable becomes "N/A" below.
        if (value.IsEmptyOrNull()) return false;
        return DisplayScalar(type->ElementType(), value, text);
    }
    if (value.IsEmpty()) {
        text = QStringLiteral("N/A");
        return false;
    }
    if (type) return DisplayScalar(type, value, text);
    // An untyped value: shown by its payload.
    switch (value.GetTag()) {
    case meta::TValue::Tag::String: text = value.AsString(); return false;
    case meta::TValue::Tag::Int32: text = QString::number(value.AsInteger()); return false;
    case meta::TValue::Tag::Double: text = rtl::FloatToStr(value.AsDouble()); return false;
    case meta::TValue::Tag::Currency: text = rtl::FloatToStr(value.AsCurrency().ToDouble()); return false;
    case meta::TValue::Tag::Boolean:
        text = value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        return false;
    case meta::TValue::Tag::DateTime: text = rtl::DateTimeToStr(value.AsDateTime()); return false;
    case meta::TValue::Tag::Object: text = GetObjectCaption(value.AsObject()); return false;
    default: return true;
    }
}

QString GetObjectCaption(const rtl::TObject* obj) {
    if (!obj) return QStringLiteral("<NULL>");
    const meta::ClassInfo* cls = meta::ClassOf(obj);
    if (!cls) return QString();
    // With 16 captions in progress on this thread, the 17th nested call returns the class name.
    // Two objects that name each other thus end here instead of exhausting the stack.
    if (t_captionDepth >= kMaxCaptionDepth) return cls->Name();
    // Lowers the count on each way out, including an exception from a property getter.
    struct DepthGuard {
        DepthGuard() { ++t_captionDepth; }
        ~DepthGuard() { --t_captionDepth; }
    } guard;

    QString text;
    const auto& properties = cls->Properties();
    for (const meta::PropertyInfo* p : properties) {
        // The first property whose value can be shown ends the search even if its text is empty,
        // as with a null nullable number; one that cannot be shown passes the turn to the next.
        if (p->IsReadable() && p->HasAttribute<ObjectCaptionAttribute>() && !ValueToDisplayText(p->GetValue(obj), text)) {
            return text;
        }
    }
    for (const meta::PropertyInfo* p : properties) {
        if (p->IsReadable() && rtl::AsciiUpperCase(p->Name()) == QLatin1String("NAME")) {
            // The result is ignored here, unlike above: a NAME property that cannot be shown gives
            // an empty caption, and the later choices are not tried.
            ValueToDisplayText(p->GetValue(obj), text);
            return text;
        }
    }
    for (const meta::PropertyInfo* p : properties) {
        // Takes the first match in property order, so "FileName" or "Surname" will do.
        if (p->IsReadable() && rtl::AsciiUpperCase(p->Name()).contains(QLatin1String("NAME"))) {
            ValueToDisplayText(p->GetValue(obj), text);
            return text;
        }
    }
    if (const auto* display = cls->GetAttribute<DisplayNameAttribute>()) return display->name;
    return cls->Name();
}
