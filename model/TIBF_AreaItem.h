#pragma once
// The content hash that the area item's save hook stores in AreaItemHashID. The
// hash unit, which needs the class mappings, installs its function at start-up.

#include "platform/rtl/Nullable.h"

#include <QString>

class TIBF_AreaItem;

// The item's content hash, or null when none can be computed (no valid class
// mapping): the save hook then keeps the stored hash.
using AreaItemContentHashFunction = rtl::Nullable<QString> (*)(const TIBF_AreaItem& item);

// Installs the hash function; null uninstalls (the save hook then keeps every stored hash).
void SetAreaItemContentHashFunction(AreaItemContentHashFunction function);
AreaItemContentHashFunction AreaItemContentHash();
