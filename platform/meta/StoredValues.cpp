// Value members read and written through their address, by their kind.

#include "platform/meta/StoredValues.h"

#include "platform/meta/Types.h"

namespace meta {

namespace {

// The cast is unchecked: `at` must point to a constructed object of exactly type T. The callers
// keep that rule by picking T from the TypeInfo's kind.
template <class T>
const T& At(const void* at) {
    return *static_cast<const T*>(at);
}

template <class T>
T& At(void* at) {
    return *static_cast<T*>(at);
}

// A nullable's value boxed as the plain member of the element kind would be (TValue's
// constructor from a nullable), null without value.
template <class T>
TValue LoadNullable(const void* at) {
    return TValue(At<rtl::Nullable<T>>(at));
}

}  // namespace

// A null type answers false. A nullable is judged by its element, so a nullable of Int32 passes
// while a nullable of Enum, Char or UInt32 does not. The ten elements accepted here are the ones
// both switches below handle, so the three lists must change together.
bool IsStoredValueType(const TypeInfo* type) {
    if (!type) return false;
    switch (type->Kind()) {
    case TypeKind::Class:
    case TypeKind::Proxy:
        return false;
    case TypeKind::Nullable: {
        const TypeInfo* element = type->ElementType();
        if (!element) return false;
        switch (element->Kind()) {
        case TypeKind::String:
        case TypeKind::Int32:
        case TypeKind::Int64:
        case TypeKind::Double:
        case TypeKind::Currency:
        case TypeKind::Boolean:
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time:
        case TypeKind::Guid:
            return true;
        default:
            return false;
        }
    }
    // Kinds not named above pass by default. A kind added to TypeKind is therefore accepted here
    // at once, and needs cases in LoadStoredValue and StoreValue or both will raise for it.
    default:
        return true;
    }
}

// `type` must not be null, and the storage at `at` must hold the C++ type of its kind.
// FieldInfo::GetValue sets the declared type on the result afterwards, which is how an enumeration
// boxed as a plain Int32 gets its own type back.
TValue LoadStoredValue(const TypeInfo* type, const void* at) {
    switch (type->Kind()) {
    case TypeKind::String: return TValue(At<QString>(at));
    case TypeKind::Char: return TValue(At<QChar>(at));
    case TypeKind::Int32: return TValue(At<int32_t>(at));
    case TypeKind::Enum: return TValue(StoredOrdinal(at));
    case TypeKind::UInt32: return TValue(At<uint32_t>(at));
    case TypeKind::Int64: return TValue(At<int64_t>(at));
    case TypeKind::Double: return TValue(At<double>(at));
    case TypeKind::Currency: return TValue(At<rtl::Currency>(at));
    case TypeKind::Boolean: return TValue(At<bool>(at));
    case TypeKind::DateTime:
    case TypeKind::Date:
    case TypeKind::Time: return TValue::FromDateTime(At<rtl::TDateTime>(at));
    case TypeKind::Guid: return TValue(At<rtl::TGUID>(at));
    case TypeKind::Variant: return TValue::FromVariant(At<rtl::Variant>(at));
    case TypeKind::ByteArray: return TValue(At<QByteArray>(at));
    case TypeKind::Nullable:
        // Needs a non-null element type, which IsStoredValueType tests for.
        switch (type->ElementType()->Kind()) {
        case TypeKind::String: return LoadNullable<QString>(at);
        case TypeKind::Int32: return LoadNullable<int32_t>(at);
        case TypeKind::Int64: return LoadNullable<int64_t>(at);
        case TypeKind::Double: return LoadNullable<double>(at);
        case TypeKind::Currency: return LoadNullable<rtl::Currency>(at);
        case TypeKind::Boolean: return LoadNullable<bool>(at);
        case TypeKind::Guid: return LoadNullable<rtl::TGUID>(at);
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time: {
            // LoadNullable would box the content as the plain double a date is held in. Going
            // through FromDateTime keeps it marked as a date, which AsVariant and operator== tell
            // apart from a number.
            const auto& value = At<rtl::Nullable<rtl::TDateTime>>(at);
            return value.HasValue() ? TValue::FromDateTime(value.Value()) : TValue::Null();
        }
        default: break;
        }
        break;
    default: break;
    }
    // Reached by Class and Proxy, and by a nullable whose element has no case above, such as Char.
    throw rtl::EArgumentException(QStringLiteral("Type %1 is not a stored value type").arg(type->Name()));
}

// The member is assigned to, not constructed, so it must already hold an object of its type. The
// value is converted before the assignment, so a reader that raises leaves the old content in
// place. Nothing here marks the owning object as changed; callers that need that do it themselves.
void StoreValue(const TypeInfo* type, void* at, const TValue& value) {
    switch (type->Kind()) {
    case TypeKind::String: At<QString>(at) = value.AsString(); return;
    case TypeKind::Char: At<QChar>(at) = value.AsChar(); return;
    case TypeKind::Int32: At<int32_t>(at) = value.AsInteger(); return;
    case TypeKind::Enum: {
        // AsOrdinal counts a Boolean as 0 or 1 and a Char by its code, so True stores 1 and the
        // letter A stores 65.
        const auto ordinal = int32_t(value.AsOrdinal());
        // The counterpart of StoredOrdinal: both copy the same four bytes, so the width must stay
        // equal in the two places.
        std::memcpy(at, &ordinal, sizeof ordinal);
        return;
    }
    // AsCardinal raises outside 0 to 4294967295, so storing -1 raises instead of wrapping round to
    // a large number.
    case TypeKind::UInt32: At<uint32_t>(at) = value.AsCardinal(); return;
    case TypeKind::Int64: At<int64_t>(at) = value.AsInt64(); return;
    case TypeKind::Double: At<double>(at) = value.AsDouble(); return;
    case TypeKind::Currency: At<rtl::Currency>(at) = value.AsCurrency(); return;
    case TypeKind::Boolean: At<bool>(at) = value.AsBoolean(); return;
    case TypeKind::DateTime:
    case TypeKind::Date:
    case TypeKind::Time: At<rtl::TDateTime>(at) = value.AsDateTime(); return;
    case TypeKind::Guid: At<rtl::TGUID>(at) = value.AsGuid(); return;
    case TypeKind::Variant: At<rtl::Variant>(at) = value.AsVariant(); return;
    case TypeKind::ByteArray: At<QByteArray>(at) = value.AsBytes(); return;
    case TypeKind::Nullable:
        switch (type->ElementType()->Kind()) {
        case TypeKind::String: At<rtl::Nullable<QString>>(at) = value.AsNullable<QString>(); return;
        case TypeKind::Int32: At<rtl::Nullable<int32_t>>(at) = value.AsNullable<int32_t>(); return;
        case TypeKind::Int64: At<rtl::Nullable<int64_t>>(at) = value.AsNullable<int64_t>(); return;
        // Date kinds read as numbers here, as their nullable C++ type (a double) does.
        case TypeKind::Double:
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time: At<rtl::Nullable<double>>(at) = value.AsNullable<double>(); return;
        case TypeKind::Currency: At<rtl::Nullable<rtl::Currency>>(at) = value.AsNullable<rtl::Currency>(); return;
        case TypeKind::Boolean: At<rtl::Nullable<bool>>(at) = value.AsNullable<bool>(); return;
        case TypeKind::Guid: At<rtl::Nullable<rtl::TGUID>>(at) = value.AsNullable<rtl::TGUID>(); return;
        default: break;
        }
        break;
    default: break;
    }
    // Nothing has been written at `at` when this is raised.
    throw rtl::EArgumentException(QStringLiteral("Type %1 is not a stored value type").arg(type->Name()));
}

}  // namespace meta
