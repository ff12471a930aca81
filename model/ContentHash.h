#pragma once
// The content hash of an area item: an MD5 digest of the values that describe what
// the item is (its mapped slot values in mapping order, then its class identifier
// and name), stored in AreaItemHashID so that equal items are recognised as the same
// kind of item. The digest text is part of the data exchanged with the server: the
// same item always gives the same 32 upper-case hexadecimal digits.

#include "model/HashedColumns.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/Nullable.h"

#include <QByteArray>
#include <QString>

class TIBF_AreaItem;

// The text a value contributes, chosen by the property's declared type: texts as
// they are, integers in decimal, doubles in the general 15-digit form with ".",
// currency with 19 digits, date-times as "yyyy-mm-dd hh:nn:ss.zzz" (always ":"),
// Booleans and other ordinals as their ordinal ("1"/"0"), nullable Booleans as
// "-1"/"0", null nullables as empty text. Empty text for types that are not hashed.
QString HashValueToText(const meta::PropertyInfo* property, const meta::TValue& value);
// The same by a declared type.
QString HashValueToText(const meta::TypeInfo* type, const meta::TValue& value);

// The bytes hashed for an item: each text's UTF-16 code units below 128 as bytes,
// every other code unit as '?', no separators. Empty when the item's class
// identifier has no class mapping. Columns of another entity (a mapping whose
// target is not the area item) are not read.
QByteArray GetObjectHashInput(const TIBF_AreaItem& item);
// The MD5 digest of GetObjectHashInput as 32 upper-case hexadecimal digits (the
// digest of nothing, D41D8CD98F00B204E9800998ECF8427E, without a class mapping).
QString GetObjectMD5Hash(const TIBF_AreaItem& item);

// The content hash the area item's save hook stores: GetObjectMD5Hash, or null
// (and a log line) when the item's class identifier has no class mapping for area
// items, so that the save hook keeps the stored hash instead of giving unrelated
// items one digest.
rtl::Nullable<QString> GetAreaItemContentHash(const TIBF_AreaItem& item);
