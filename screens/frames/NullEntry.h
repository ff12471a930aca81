#pragma once
// Lists read from JSON keep a JSON null element as a null entry (a downloaded file or
// a damaged stored text may hold one). A screen that walks such a list passes over
// its null entries, each one logged:
//
//     for (const JSONModel_AdditionalMaterial* material : materials->items) {
//         if (frames::NullEntry(material, QStringLiteral("Material list: additional materials"))) continue;
//         ...
//     }

#include "platform/log/Log.h"

#include <QString>

namespace frames {

// True, with a log line naming `list`, for a null entry.
inline bool NullEntry(const void* entry, const QString& list) {
    if (entry) return false;
    LogMessage(ltInfo, QStringLiteral("%1: a null entry is skipped").arg(list));
    return true;
}

}  // namespace frames
