#pragma once
// Class mappings: what the anonymous slot columns (S100_1, F1, I1, B1, ...) of area
// items and of client, building and project information mean for a class
// identifier, read from the class-mapping library the server delivers, and typed
// access to an object's logical properties by name. Also the value-list mappings
// (which value column of TIBF_ValueList holds a list's values). The temporary
// value-list overrides that scripts install live with the value lists
// (model/programlibrary/ValueLists.h).
//
// Tables and threads: the tables are rebuilt on the main thread and on the
// synchronisation worker while screens, scripts and the content hash read them. A
// rebuild builds a complete new table aside and publishes it by swapping a shared
// pointer; a reader takes the table (or one mapping of it, which keeps the whole
// table alive) once per operation and keeps it to the end of that operation, so a
// rebuild never frees what a reader still uses. A class-mapping accessor holds its
// mapping that way; the property accessors it hands out live as long as it does.

#include "platform/meta/Registry.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orm {
class TObjectManager;
}
class TBOBaseObject;
class TIBF_AreaItem;
class TIBF_Program;
class TIBF_ValueList;

// ---- area-item class mappings ----------------------------------------------------------

// One logical property of a class mapping, bound to the column that holds it.
class TAreaItemPropertyMappingAccessor {
public:
    const QString& Name() const { return FName; }
    const QString& DisplayGroup() const { return FDisplayGroup; }
    // The type name that governs conversions: the column's declared type name
    // ("Nullable<System.Double>", "string", ...), or its qualified name when the
    // library names a data type this system does not support.
    const QString& DataType() const { return FDataType; }
    bool HasValueList() const { return FHasValueList; }
    const QString& ValueListClassIdentifier() const { return FValueListClassIdentifier; }
    bool IsValueListManualEntry() const { return FIsValueListManualEntry; }
    bool IsReadOnly() const { return FIsReadOnly; }
    bool IsExcludeFromHash() const { return FIsExcludeFromHash; }
    // The column (a property of the target class); never null for a built accessor.
    const meta::PropertyInfo* RTTIProperty() const { return FRTTIProperty; }

    // The column's typed value on `item`. Reading, like writing below, raises
    // meta::EInvalidCast when `item` is not of the class that declares the column
    // (a mapping of another target entity).
    meta::TValue GetValue(const rtl::TObject* item) const;
    // Writes the typed value through the column's descriptor unchanged.
    void SetValue(rtl::TObject* item, const meta::TValue& value) const;
    // Converts the variant by DataType and writes it (no checks: a column that cannot
    // be written raises the descriptor's error). A data type outside the conversion
    // table writes the column type's empty value. Conversion errors (a null for a
    // number, text that is no number) raise.
    void SetValue(rtl::TObject* item, const rtl::Variant& value) const;
    // Converts with checks and writes. False with `errorText` set, writing nothing,
    // for: no item ("no item"), no column ("property %s has no rtti accessor"), a
    // column without setter ("property %s is not writable") and a data type outside
    // the table ("datatype %s of property %s is not supported for value assignment").
    // Null and empty variants give null for nullable data types. Conversion errors raise.
    bool TrySetValue(rtl::TObject* item, const rtl::Variant& value, QString& errorText) const;
    // The entries of the property's value list (empty when it has none), from
    // GetValueListValues (model/programlibrary/ValueLists.h), which may change
    // `isManualEntries` from the program's settings; it starts as IsValueListManualEntry.
    QStringList GetValueListStrings(const TIBF_Program* _program, bool& isManualEntries) const;

private:
    friend class TAreaItemClassMappings;
    QString FName;
    bool FIsValueListManualEntry = false;
    QString FDataType;
    bool FHasValueList = false;
    QString FDisplayGroup;
    QString FValueListClassIdentifier;
    const meta::PropertyInfo* FRTTIProperty = nullptr;
    bool FIsReadOnly = false;
    bool FIsExcludeFromHash = false;
};

// One class identifier: its module, target entity, flags, display groups and logical
// properties (at most one per column, in library order). Never changed once published.
class TAreaItemClassMapping {
public:
    using PropertyList = std::vector<std::unique_ptr<TAreaItemPropertyMappingAccessor>>;

    const QString& ClassIdentifier() const { return FClassIdentifier; }
    const QString& MappingModul() const { return FMappingModule; }
    bool IsControl() const { return FIsControl; }
    const QStringList& DisplayGroups() const { return FDisplayGroups; }
    // The entity the mapping applies to, without the leading T: "IBF_AreaItem",
    // "IBF_ClientInfo", "IBF_BuildingInfo" or "IBF_ProjectInfo".
    const QString& TargetType() const { return FTargetType; }
    const QString& ControllableClassIdentifiers() const { return FControllableClassIdentifiers; }
    const PropertyList& Properties() const { return FProperties; }
    // The columns whose values enter the content hash, in mapping order: those the
    // library does not exclude and IsHashedColumn (model/HashedColumns.h) accepts.
    const std::vector<const meta::PropertyInfo*>& HashedColumns() const { return FHashedColumns; }

private:
    friend class TAreaItemClassMappings;
    PropertyList FProperties;
    std::vector<const meta::PropertyInfo*> FHashedColumns;
    bool FIsControl = false;
    QString FMappingModule;
    QStringList FDisplayGroups;
    QString FClassIdentifier;
    QString FTargetType;
    QString FControllableClassIdentifiers;
};

// A published class-mapping table: lower-cased class identifier -> mapping.
using TAreaItemClassMappingTable = QHash<QString, std::shared_ptr<TAreaItemClassMapping>>;

// The process-wide class-mapping table (AreaItemClassMappings()).
class TAreaItemClassMappings {
public:
    TAreaItemClassMappings();
    TAreaItemClassMappings(const TAreaItemClassMappings&) = delete;
    TAreaItemClassMappings& operator=(const TAreaItemClassMappings&) = delete;

    // Rebuilds the table from the library stored in `manager` and publishes it. Run
    // the value-list table's Initialize first: value lists are looked up in it. The
    // stored library entities are only read. Library rows naming no column of the
    // target class and entries of another target type are skipped; a class identifier
    // met again (ignoring case, the two built-in ones included) is logged and skipped,
    // the first one kept. What the store raises passes out and leaves the published
    // table as it was.
    void Initialize(orm::TObjectManager& manager);

    // The table published last (empty before the first rebuild).
    std::shared_ptr<const TAreaItemClassMappingTable> Table() const;
    // The mapping of a class identifier (any case), or null. The pointer keeps the
    // mapping and its property accessors alive through later rebuilds.
    std::shared_ptr<const TAreaItemClassMapping> GetMapping(const QString& index) const;
    // Every key (lower-cased class identifiers), in no defined order.
    QStringList GetMappings() const;
    // The modules of area-item mappings, sorted and without duplicates, both ignoring case.
    QStringList GetModuleNames() const;
    // The keys of the mappings in the module of `classIdentifier`'s mapping (itself
    // included); empty when it has none.
    QStringList GetListOfClassIdentifiersInSameModule(const QString& classIdentifier) const;
    // The keys of the mappings of module `moduleName` (ignoring case).
    QStringList GetListOfClassIdentifiersInModule(const QString& moduleName) const;

    // "string", "double", "int32", "boolean", "date", "OperatingSchedule".
    const QStringList supportedDataTypes;

private:
    mutable std::mutex FMutex;  // guards FTable (the pointer, not the table)
    std::shared_ptr<const TAreaItemClassMappingTable> FTable;
};

TAreaItemClassMappings& AreaItemClassMappings();

// A view of the mapping of one object or class identifier, for one operation.
class TAreaItemClassMappingAccessor {
public:
    // The mapping of item->GetClassIdentifier(); valid only when found and "T" + its
    // TargetType is exactly the item's class name. No item or an empty class
    // identifier: invalid, no mapping.
    explicit TAreaItemClassMappingAccessor(const TBOBaseObject* item);
    // The mapping of a class identifier; valid when one exists (target not compared).
    explicit TAreaItemClassMappingAccessor(const QString& classIdentifier);

    bool IsValidMapping() const { return FIsMappingValid; }
    // The mapping found, also when the target check rejected it; null when none.
    const TAreaItemClassMapping* Mapping() const { return FMapping.get(); }
    // Number of logical properties; 0 when not valid.
    int PropertyCount() const;

    // Null when not valid; else the accessor at `index` (raises rtl::EListError
    // outside 0 .. PropertyCount - 1). Accessors live as long as this object.
    const TAreaItemPropertyMappingAccessor* GetPropertyAccessor(int index) const;
    // The first accessor whose Name equals `index` ignoring case, or null.
    const TAreaItemPropertyMappingAccessor* GetPropertyAccessorByString(const QString& index) const;
    // The Name of the first accessor whose column is named `index` (ignoring case),
    // or empty text.
    QString GetPropertyNameByColumnName(const QString& index) const;
    // The first accessor on exactly that column descriptor, or null.
    const TAreaItemPropertyMappingAccessor* GetPropertyAccessorByRTTIProperty(const meta::PropertyInfo* index) const;

private:
    bool FIsMappingValid = false;
    std::shared_ptr<const TAreaItemClassMapping> FMapping;
};

struct TAreaItemClassMappingHelper {
    // The item's class identifier has a mapping whose IsControl is True.
    static bool IsControl(const TIBF_AreaItem* item);
    static bool IsControl(const QString& classIdentifier);
};

// ---- value-list mappings ---------------------------------------------------------------

// Which column of TIBF_ValueList holds the values of one value list.
class TValueListClassMapping {
public:
    const QString& ClassIdentifier() const { return FClassIdentifier; }
    const QString& DataType() const { return FDataType; }
    const meta::PropertyInfo* RTTIProperty() const { return FRTTIProperty; }
    meta::TValue GetValue(const TIBF_ValueList* item) const;
    void SetValue(TIBF_ValueList* item, const meta::TValue& value) const;

private:
    friend class TValueListClassMappings;
    QString FClassIdentifier;
    const meta::PropertyInfo* FRTTIProperty = nullptr;
    QString FDataType;
};

// A published value-list table: value-list name as stored (case-sensitive) -> mapping.
using TValueListClassMappingTable = QHash<QString, std::shared_ptr<TValueListClassMapping>>;

// The process-wide value-list mapping table (ValueListClassMappings()).
class TValueListClassMappings {
public:
    TValueListClassMappings();
    TValueListClassMappings(const TValueListClassMappings&) = delete;
    TValueListClassMappings& operator=(const TValueListClassMappings&) = delete;

    // Rebuilds the table from the stored TIBF_ValueListMapping rows and publishes it.
    // Rows naming no column are skipped; a name met again is logged and skipped, the
    // first one kept. What the store raises passes out, leaving the published table.
    void Initialize(orm::TObjectManager& manager);

    std::shared_ptr<const TValueListClassMappingTable> Table() const;
    // Every key, in no defined order.
    QStringList GetMappings() const;
    // The mapping stored under exactly `index`, or null.
    std::shared_ptr<const TValueListClassMapping> GetMapping(const QString& index) const;
    // False for empty text, else whether a mapping is stored under exactly `index`.
    bool GetHasMapping(const QString& index) const;

    // "string", "double", "int32".
    const QStringList supportedDataTypes;

private:
    mutable std::mutex FMutex;
    std::shared_ptr<const TValueListClassMappingTable> FTable;
};

TValueListClassMappings& ValueListClassMappings();
