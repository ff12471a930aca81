#pragma once
// Value members held in the C++ type of their kind, read and written through their
// address: a member registered this way needs no access functions of its own, and
// callers that know the kind read it without a TValue on the way.
//
// Kind              C++ type
// String            QString            Char      QChar
// Int32, Enum       int32_t (an enumeration's underlying type)
// UInt32            uint32_t           Int64     int64_t
// Double            double             Currency  rtl::Currency
// Boolean           bool               Guid      rtl::TGUID
// DateTime, Date, Time  rtl::TDateTime
// Variant           rtl::Variant       ByteArray QByteArray
// Nullable          rtl::Nullable<T> of the element's C++ type, for the elements
//                   String, Int32, Int64, Double, Currency, Boolean, DateTime, Date,
//                   Time and Guid

#include "platform/meta/Value.h"

#include <cstdint>
#include <cstring>

namespace meta {

class TypeInfo;

// The type is one of the kinds above.
bool IsStoredValueType(const TypeInfo* type);

// The value held at `at`, as generated getters box it: enumerations as Int32,
// Cardinal as Int64, date kinds as DateTime, a nullable without value as Null. The
// declared type is not set.
TValue LoadStoredValue(const TypeInfo* type, const void* at);
// Stores `value` at `at`, converted by the reader of the kind (AsString, AsInteger,
// ...; nullables take Empty and Null as null).
void StoreValue(const TypeInfo* type, void* at, const TValue& value);

// An enumeration's ordinal at `at` (enumerations are stored in their 32-bit
// underlying type; copied bytewise, so no enumeration type is named).
inline int32_t StoredOrdinal(const void* at) {
    int32_t ordinal;
    std::memcpy(&ordinal, at, sizeof ordinal);
    return ordinal;
}

}  // namespace meta
