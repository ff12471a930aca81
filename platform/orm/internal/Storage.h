#pragma once
// How member values become column values and back: the SQL declaration of each
// column, binding a member's value to a statement parameter, reading a column into
// the value form the member's getter gives (so that a value read at load compares
// equal to the same value read from the object later), and the GUID text form.

#include "platform/meta/Value.h"
#include "platform/orm/Mapping.h"
#include "platform/orm/SQLite.h"

namespace orm::storage {

// 38 characters: braces, upper-case hex digits in groups 8-4-4-4-12.
void FormatGuid(const rtl::TGUID& guid, char* out);
// Accepts the 38-character form quickly, any form rtl::TGUID accepts otherwise.
bool ParseGuid(const char* text, int length, rtl::TGUID& out);

// The column may hold NULL: nullable values and every reference.
bool IsNullableColumn(const TRttiOptimization& member);
// "VARCHAR(100)", "TEXT", "INTEGER", "REAL", "CHAR(38)", "BLOB".
QString SqlType(const TRttiOptimization& member);
// The affinity SQLite gives that type: "TEXT", "INTEGER", "REAL", "BLOB" or "NUMERIC".
QString Affinity(const QString& declaredType);
// The default of a NOT NULL column ("''", "0", ...); empty for nullable columns.
QString SqlDefault(const TRttiOptimization& member);

// Raises EInvalidStoredValue: the column holds text that is no value of the member.
[[noreturn]] void InvalidStored(const TRttiOptimization& member, const QString& text);

// The member's value as stored in its state (references: the target's identifier).
meta::TValue ReadCell(const Statement& statement, int column, const TRttiOptimization& member);
void BindCell(Statement& statement, int index, const TRttiOptimization& member, const meta::TValue& value);
void BindGuid(Statement& statement, int index, const rtl::TGUID& guid);
// Whether two state values of the member are the same stored value.
bool SameCell(const TRttiOptimization& member, const meta::TValue& a, const meta::TValue& b);

}  // namespace orm::storage
