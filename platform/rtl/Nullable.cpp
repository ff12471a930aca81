/*
 * Throws on behalf of Nullable<T>::Value() when no value is held.
 */
#include "platform/rtl/Nullable.h"

namespace rtl {

void RaiseNullValue() { throw ENullValueException(QStringLiteral("Nullable value is null")); }

}  // namespace rtl
