#pragma once
// Which columns of an entity take part in the content hash of an area item, as far as
// the column alone decides. The class mappings pick their hashed columns with these
// when they are built, and the content hash reads exactly those.

#include "platform/meta/Registry.h"

// Declared types whose values are hashed: text, 32-bit integer, double, currency,
// Boolean, date-time, other ordinals of up to 32 bits (enumerations, characters),
// and nullable 32-bit integer, double, currency, Boolean and text.
bool IsHashableType(const meta::TypeInfo* type);
// The property carries ExcludeFromHashAttribute.
bool IsExcludedFromHash(const meta::PropertyInfo* property);
// Whether a mapped column's values are hashed, as far as the column alone decides: a
// hashable type that is not a generic list, writable, not excluded from the hash.
bool IsHashedColumn(const meta::PropertyInfo* column);
