/*
 * Judges a column by its declared type, writability and attributes alone, without shared state;
 * IsHashedColumn combines the other two tests with its own.
 */
#include "model/HashedColumns.h"

#include "model/BusinessObjectAttributes.h"

bool IsHashableType(const meta::TypeInfo* type) {
    if (!type) return false;
    switch (type->Kind()) {
    case meta::TypeKind::String:
    case meta::TypeKind::Int32:
    case meta::TypeKind::Double:
    case meta::TypeKind::Currency:
    case meta::TypeKind::Boolean:
    case meta::TypeKind::DateTime:
    case meta::TypeKind::Enum:
    case meta::TypeKind::Char:
    case meta::TypeKind::UInt32:
        return true;
    case meta::TypeKind::Nullable: {
        const meta::TypeInfo* inner = type->ElementType();
        // A nullable without an element type counts as Class and so is refused. Fewer kinds pass
        // here than outside: a plain DateTime is hashable, a nullable one is not.
        switch (inner ? inner->Kind() : meta::TypeKind::Class) {
        case meta::TypeKind::Int32:
        case meta::TypeKind::Double:
        case meta::TypeKind::Currency:
        case meta::TypeKind::Boolean:
        case meta::TypeKind::String:
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

bool IsExcludedFromHash(const meta::PropertyInfo* property) {
    return property && property->HasAttribute<ExcludeFromHashAttribute>();
}

bool IsHashedColumn(const meta::PropertyInfo* column) {
    // The column must not be null: it is read here, before IsExcludedFromHash, which does accept
    // null.
    const meta::TypeInfo* type = column->PropertyType();
    return !meta::IsGenericTList(type) && IsHashableType(type) && column->IsWritable() && !IsExcludedFromHash(column);
}
