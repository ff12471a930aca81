/*
 * Builds filled instances of registered classes, writes them as JSON, reads them back and reports
 * what changed. Everything works through the class metadata, so a new model class needs no code
 * here. RoundTrip is the main path: Filler makes the object, the binding writes and reads it,
 * Comparer walks both objects side by side, and a second writing must repeat the first text.
 * Filler and Comparer skip the same proxy fields, and a change to one side's rules needs the same
 * change on the other. Problems are gathered as texts, not thrown.
 */
#include "tests/platform/json/support/JsonModelRoundTrip.h"

#include "platform/json/JsonBinding.h"
#include "platform/meta/Collections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"

#include <cmath>

namespace jsontest {

namespace {

using meta::ClassInfo;
using meta::FieldInfo;
using meta::TValue;
using meta::TypeInfo;
using meta::TypeKind;

// Decides whether a list may be given new objects: FillList hands over ownership, so a list of
// another kind is left without them.
bool IsOwningList(const ClassInfo* list) { return meta::IsGenericTypeOf(list, u"TObjectList"); }

// Candidate n of a value of `type`; successive n give different values.
TValue Candidate(const TypeInfo* type, int n) {
    switch (type->Kind()) {
    case TypeKind::String:
        return TValue(QStringLiteral("Text %1: \"quoted\", back\\slash,\ttab, caf\u00e9 \u2713 \U0001F600").arg(n));
    case TypeKind::Char: return TValue(QChar(char16_t(0x3A9 + n)));
    case TypeKind::Int32: return TValue(int32_t(100000 + n));
    // Above 2147483647, so a value that passes through a signed 32-bit integer comes back changed.
    case TypeKind::UInt32: return TValue(uint32_t(4000000000u + uint32_t(n)));
    // This is 2^53 + 1, the first whole number a double cannot hold, so a detour through a double
    // shows up as a difference.
    case TypeKind::Int64: return TValue(int64_t(9007199254740993) + n);
    case TypeKind::Double: {
        // Values of at most 15 significant digits in the fixed and the exponent forms.
        static const double kFloats[] = {1234.5, -0.001, 5e-7, 1.25e20, 0.1, 123456789012345.0, -2.0};
        return TValue(kFloats[n % 7]);
    }
    case TypeKind::Currency: return TValue(rtl::Currency::FromScaled(123456789 + n));
    case TypeKind::Boolean: return TValue(n % 2 == 0);
    case TypeKind::DateTime: return TValue::FromDateTime(rtl::EncodeDateTime(2021, 3, 4, 5, 6, 7, 89) + n);
    case TypeKind::Date: return TValue::FromDateTime(rtl::EncodeDate(2020, 2, 29) + n);
    // The remainder keeps the seconds within 0 to 59 however far the counter has run.
    case TypeKind::Time: return TValue::FromDateTime(rtl::EncodeTime(13, 14, n % 60, 16));
    // An enum type without names gets 0, which also avoids a remainder by zero.
    case TypeKind::Enum: return TValue(int32_t(type->EnumNames().isEmpty() ? 0 : n % type->EnumNames().size()));
    case TypeKind::Guid: return TValue(rtl::TGUID::NewGuid());
    case TypeKind::Variant: return TValue(QStringLiteral("variant %1").arg(n));
    case TypeKind::ByteArray: {
        // The explicit length keeps the leading zero byte, and the appended n makes successive
        // arrays differ.
        QByteArray bytes("\x00\x01\x7f\x80\xff", 5);
        bytes.append(char(n));
        return TValue(bytes);
    }
    case TypeKind::Nullable: return Candidate(type->ElementType(), n);
    case TypeKind::Class:
    case TypeKind::Proxy: break;
    }
    // Classes and proxies end here with an empty value; Fill handles both before it asks for a
    // candidate.
    return TValue();
}

// Values as they are written, so that equal texts mean equal values.
QString ValueText(const TypeInfo* type, const TValue& value) {
    // Must come before the switch, whose branches read the value as its type.
    if (value.IsEmptyOrNull()) return QStringLiteral("null");
    switch (type->Kind()) {
    // Seventeen significant digits are enough to tell any two different doubles apart.
    case TypeKind::Double: return QString::number(value.AsDouble(), 'g', 17);
    case TypeKind::DateTime:
    case TypeKind::Date:
    case TypeKind::Time: {
        const double d = value.AsDateTime();
        return std::isfinite(d) ? rtl::DateTimeToIso(d) : QString::number(d);
    }
    case TypeKind::Enum: return type->EnumNameOf(value.AsOrdinal());
    case TypeKind::ByteArray: return QString::fromLatin1(value.AsBytes().toHex());
    case TypeKind::Nullable: return ValueText(type->ElementType(), value);
    // The scaled integer is exact, so no rounding can hide a difference.
    case TypeKind::Currency: return QString::number(value.AsCurrency().Scaled);
    default: break;
    }
    try {
        return value.AsString();
    } catch (const rtl::Exception&) {
        return QStringLiteral("(a value of %1)").arg(type->Name());
    }
}

// Null equals only null. Doubles are compared as numbers, with NaN equal to NaN, which the plain
// comparison would deny; variants use their own equality, and the remaining kinds compare by
// ValueText, so dates are equal when their ISO texts are.
bool SameValue(const TypeInfo* type, const TValue& a, const TValue& b) {
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return a.IsEmptyOrNull() == b.IsEmptyOrNull();
    switch (type->Kind()) {
    case TypeKind::Double: {
        const double x = a.AsDouble(), y = b.AsDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case TypeKind::Nullable: return SameValue(type->ElementType(), a, b);
    case TypeKind::Variant: return a == b;
    default: return ValueText(type, a) == ValueText(type, b);
    }
}

// Fills an object tree from one running counter, so neighbouring fields of a type get different
// candidates and a mix-up between them can be seen.
class Filler {
public:
    std::unique_ptr<rtl::TObject> Make(const ClassInfo* cls, int depth) {
        std::unique_ptr<rtl::TObject> object(cls->CreateInstance());
        if (cls->IsList()) {
            FillList(object.get(), cls, depth);
            return object;
        }
        // A second, untouched instance supplies the defaults. A field left at its default would
        // survive the round trip even if it were never written or read.
        const std::unique_ptr<rtl::TObject> fresh(cls->CreateInstance());
        for (const FieldInfo* field : cls->Fields()) Fill(object.get(), fresh.get(), *field, depth);
        return object;
    }

private:
    void Fill(rtl::TObject* object, const rtl::TObject* fresh, const FieldInfo& field, int depth) {
        const TypeInfo* type = field.FieldType();
        if (type->Kind() == TypeKind::Proxy) return;
        if (const ClassInfo* cls = type->AsClass()) {
            if (cls->IsList()) {
                // A member list is filled in place, not replaced, so the object keeps the list it
                // was constructed with.
                FillList(field.GetValue(object).AsObject(), cls, depth);
            } else if (depth > 0 && cls->CanCreate()) {
                // The depth falls by one per nested object, which ends the recursion for classes
                // that contain themselves. At zero the member stays as the constructor left it.
                std::unique_ptr<rtl::TObject> child = Make(cls, depth - 1);
                field.SetValue(object, TValue(child.get()));
                child.release();  // the member owns it
            }
            return;
        }
        const TValue old = field.GetValue(fresh);
        // A candidate can hit the default: if a Boolean starts as true, an even counter gives true
        // again and the next, odd one gives false. An enum with a single name never differs, so
        // the third attempt is set regardless.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const TValue value = Candidate(type, m_next++);
            if (!SameValue(type, value, old) || attempt == 2) {
                field.SetValue(object, value);
                return;
            }
        }
    }

    void FillList(rtl::TObject* list, const ClassInfo* listClass, int depth) {
        if (!list) return;
        const meta::ListOps* ops = listClass->ListOperations();
        const TypeInfo* element = listClass->ElementType();
        // Two elements, so that their order is tested as well.
        for (int i = 0; i < 2; ++i) {
            if (const ClassInfo* cls = element->AsClass()) {
                // None of these conditions changes between rounds, so such a list is left empty
                // rather than half filled.
                if (!IsOwningList(listClass) || depth <= 0 || !cls->CanCreate()) return;
                std::unique_ptr<rtl::TObject> item = Make(cls, depth - 1);
                ops->add(list, TValue(item.get()));
                item.release();  // the list owns it
            } else {
                ops->add(list, Candidate(element, m_next++));
            }
        }
    }

    // Shared by the whole tree, including nested objects and list elements.
    int m_next = 1;
};

// Gathers all differences with their paths instead of stopping at the first. Objects, List and
// Values call one another down the tree.
class Comparer {
public:
    QStringList differences;

    void Objects(const QString& path, const rtl::TObject* a, const rtl::TObject* b) {
        if (!a || !b) {
            if (a != b) differences << QStringLiteral("%1: %2 != %3").arg(At(path), Presence(a), Presence(b));
            return;
        }
        // The class comes from the object, not from the declared type of the member, so a subclass
        // that came back as its base is reported.
        const ClassInfo* cls = meta::ClassOf(a);
        if (!cls || cls != meta::ClassOf(b)) {
            differences << QStringLiteral("%1: objects of different or unregistered classes").arg(At(path));
            return;
        }
        if (cls->IsList()) {
            List(path, a, b, cls);
            return;
        }
        for (const FieldInfo* field : cls->Fields()) {
            // Paths use the JSON keys and grow on the way down: stages, then stages[1], then
            // stages[1].id.
            const QString fieldPath = path.isEmpty() ? field->JsonKey() : path + QLatin1Char('.') + field->JsonKey();
            const TypeInfo* type = field->FieldType();
            if (type->Kind() == TypeKind::Proxy) continue;
            Values(fieldPath, type, field->GetValue(a), field->GetValue(b));
        }
    }

private:
    static QString At(const QString& path) { return path.isEmpty() ? QStringLiteral("(object)") : path; }
    static QString Presence(const rtl::TObject* o) { return o ? QStringLiteral("an object") : QStringLiteral("none"); }

    void Values(const QString& path, const TypeInfo* type, const TValue& a, const TValue& b) {
        if (type->IsClass()) {
            Objects(path, a.AsObject(), b.AsObject());
        } else if (!SameValue(type, a, b)) {
            differences << QStringLiteral("%1: %2 != %3").arg(path, ValueText(type, a), ValueText(type, b));
        }
    }

    void List(const QString& path, const rtl::TObject* a, const rtl::TObject* b, const ClassInfo* listClass) {
        const meta::ListOps* ops = listClass->ListOperations();
        const int count = ops->count(a);
        // With different counts the elements are not compared: the indices would run past the
        // shorter list.
        if (count != ops->count(b)) {
            differences << QStringLiteral("%1: %2 elements != %3").arg(At(path)).arg(count).arg(ops->count(b));
            return;
        }
        for (int i = 0; i < count; ++i)
            Values(path + QStringLiteral("[%1]").arg(i), listClass->ElementType(), ops->get(a, i), ops->get(b, i));
    }
};

}  // namespace

std::unique_ptr<rtl::TObject> MakeFilledInstance(const meta::ClassInfo* cls, int depth) {
    // A new Filler each time restarts the counter at 1, so a class gets the same values on each
    // call, apart from its GUIDs.
    return Filler().Make(cls, depth);
}

QStringList CompareObjects(const rtl::TObject* expected, const rtl::TObject* actual) {
    Comparer comparer;
    comparer.Objects(QString(), expected, actual);
    return comparer.differences;
}

// Writing and reading are each guarded, and a failure there returns at once with the problems
// found so far, because the later steps need its result.
RoundTripResult RoundTrip(const meta::ClassInfo* cls, int depth) {
    RoundTripResult result;
    const std::unique_ptr<rtl::TObject> filled = MakeFilledInstance(cls, depth);
    try {
        result.text = json::ObjectToJsonString(filled.get());
    } catch (const rtl::Exception& e) {
        result.problems << QStringLiteral("writing failed: ") + e.Message();
        return result;
    }
    // Written as the walk goes, into room far too small, it is the same text.
    if (json::ObjectToJsonString(filled.get(), 8) != result.text)
        result.problems << QStringLiteral("written as the walk goes differently: ") +
                               json::ObjectToJsonString(filled.get(), 8);
    std::unique_ptr<rtl::TObject> back;
    try {
        back = json::JsonTextToNewObject(result.text, cls);
    } catch (const rtl::Exception& e) {
        result.problems << QStringLiteral("reading failed: ") + e.Message();
        return result;
    }
    if (!back) {
        result.problems << QStringLiteral("reading gave no object");
        return result;
    }
    result.problems << CompareObjects(filled.get(), back.get());
    // The text is checked as well as the objects because SameValue is looser: it takes 0.0 and
    // -0.0 as equal, for example.
    const QString again = json::ObjectToJsonString(back.get());
    if (again != result.text) result.problems << QStringLiteral("written again differently: ") + again;
    return result;
}

std::vector<const meta::ClassInfo*> JsonModelClasses(QStringView qualifiedNamePrefix) {
    std::vector<const meta::ClassInfo*> classes;
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        // CanCreate is required because the round trip starts from a new instance. An empty prefix
        // matches each name.
        if (cls->GetClassKind() == meta::ClassKind::JsonModel && cls->CanCreate() &&
            cls->QualifiedName().startsWith(qualifiedNamePrefix))
            classes.push_back(cls);
    }
    return classes;
}

}  // namespace jsontest
