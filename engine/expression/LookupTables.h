#pragma once
// The lookup tables of a program as expressions use them ("tl1", "tl2"): a map from
// table name to a map from key to value text. A simple table is keyed by its key, a
// dual table by its primary key, "##" and its secondary key; names and keys are held
// in LookupTableKey form. The application object keeps them per program, filled when
// a program's data is loaded from its ProgramLookupTables document.

#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <QString>

using TLookupTable = QHash<QString, QString>;
using TProgramLookupTables = QHash<QString, TLookupTable>;

// The form names and keys are held and looked up in: ASCII letters lower-cased.
inline QString LookupTableKey(const QString& text) { return rtl::AsciiLowerCase(text); }

// The application object's cache of the programs' lookup tables. The application
// services hand it out (ProgramLookupTablesCache(), model/ApplicationServices.h).
class IProgramLookupTablesCache {
public:
    virtual ~IProgramLookupTablesCache() = default;
    // The tables of the program with that identifier, owned by the cache; null when
    // the cache holds none for it.
    virtual const TProgramLookupTables* FindProgramLookupTables(const rtl::TGUID& programID) const = 0;
};
