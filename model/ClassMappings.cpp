// Class mappings, value-list mappings and temporary value-list overrides.

#include "model/ClassMappings.h"

#include "model/BusinessObject.h"
#include "model/FileInfo.h"
#include "model/HashedColumns.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <atomic>

namespace {

// Turns stored library rows into two lookup tables and uses them to read and write an object's
// columns under logical names. Both Initialize methods fill a private table, reading the rows
// under the connection's mutex, and then swap it in under FMutex. Lookups copy the shared pointer
// under FMutex and go on without a lock. The value-list table has to be filled first, because the
// class-mapping rebuild records for each property whether its list exists at that moment. For
// access, a class-mapping accessor resolves an object to its mapping, and the property accessor
// then checks the object's class, converts the variant by data type name and writes through the
// column descriptor.
QString Lower(const QString& text) { return rtl::AsciiLowerCase(text); }

// Ignores case, unlike QStringList::contains with its default argument. This matters for
// "OperatingSchedule" in supportedDataTypes, which is stored in mixed case and would be missed by
// a plain search for lower-cased text.
bool ContainsText(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(), [&](const QString& s) { return rtl::SameText(s, text); });
}

// How a variant becomes the value written for a data type.
enum class Conversion { None, Text, Integer, Double, Boolean, Date, NullableInteger, NullableDouble,
                        NullableBoolean, NullableText };

// The data types SetValue converts (lower-cased).
Conversion SetValueConversion(const QString& dt) {
    // Built on the first call and only read afterwards, so concurrent callers need no lock. The
    // keys must stay lower case because callers pass Lower(FDataType): "Nullable<System.Double>"
    // is found as "nullable<system.double>".
    static const QHash<QString, Conversion> table = {
        {QStringLiteral("string"), Conversion::Text},
        {QStringLiteral("integer"), Conversion::Integer},
        {QStringLiteral("double"), Conversion::Double},
        {QStringLiteral("boolean"), Conversion::Boolean},
        {QStringLiteral("date"), Conversion::Date},
        {QStringLiteral("nullable<system.integer>"), Conversion::NullableInteger},
        {QStringLiteral("nullable<system.double>"), Conversion::NullableDouble},
        {QStringLiteral("operatingschedule"), Conversion::NullableDouble},
        {QStringLiteral("nullable<system.boolean>"), Conversion::NullableBoolean},
        {QStringLiteral("nullable<system.string>"), Conversion::NullableText},
    };
    // An unlisted name, "int32" for example, gives None. SetValue does not refuse that but writes
    // the empty value Convert returns for it.
    return table.value(dt, Conversion::None);
}

// The data types TrySetValue converts (lower-cased): the type names of the column
// types, the qualified names of the plain ones, and the library's own spellings. The
// qualified names of the nullable slot types ("Rtl.Nullable<System.Double>") are none
// of them: an accessor gets one only when the library names a data type this system
// does not support, and such a property is refused rather than written.
Conversion TrySetValueConversion(const QString& dt) {
    // Accepts more spellings than the SetValue table. "int32", "tdatetime" and the "system." forms
    // are found only here, so a new data type has to be considered for both tables.
    static const QHash<QString, Conversion> table = {
        {QStringLiteral("string"), Conversion::Text},
        {QStringLiteral("system.string"), Conversion::Text},
        {QStringLiteral("integer"), Conversion::Integer},
        {QStringLiteral("int32"), Conversion::Integer},
        {QStringLiteral("system.integer"), Conversion::Integer},
        {QStringLiteral("double"), Conversion::Double},
        {QStringLiteral("system.double"), Conversion::Double},
        {QStringLiteral("boolean"), Conversion::Boolean},
        {QStringLiteral("system.boolean"), Conversion::Boolean},
        {QStringLiteral("date"), Conversion::Date},
        {QStringLiteral("tdatetime"), Conversion::Date},
        {QStringLiteral("system.tdatetime"), Conversion::Date},
        {QStringLiteral("nullable<system.integer>"), Conversion::NullableInteger},
        {QStringLiteral("system.nullable<system.integer>"), Conversion::NullableInteger},
        {QStringLiteral("nullable<system.double>"), Conversion::NullableDouble},
        {QStringLiteral("system.nullable<system.double>"), Conversion::NullableDouble},
        {QStringLiteral("operatingschedule"), Conversion::NullableDouble},
        {QStringLiteral("nullable<system.boolean>"), Conversion::NullableBoolean},
        {QStringLiteral("system.nullable<system.boolean>"), Conversion::NullableBoolean},
        {QStringLiteral("nullable<system.string>"), Conversion::NullableText},
        {QStringLiteral("system.nullable<system.string>"), Conversion::NullableText},
    };
    return table.value(dt, Conversion::None);
}

// The value to write; `isNull` says whether the variant counts as null for the
// nullable conversions. Conversion errors raise.
meta::TValue Convert(Conversion conversion, const rtl::Variant& value, bool isNull) {
    // `isNull` affects the nullable kinds alone. A null variant under Integer still reaches
    // AsInteger, which raises for it, while NullableInteger returns null without touching the
    // variant.
    switch (conversion) {
    case Conversion::Text: return meta::TValue(rtl::VarToStr(value));
    case Conversion::Integer: return meta::TValue(value.AsInteger());
    case Conversion::Double: return meta::TValue(value.AsDouble());
    case Conversion::Boolean: return meta::TValue(value.AsBoolean());
    case Conversion::Date: return meta::TValue::FromDateTime(value.AsDateTime());
    case Conversion::NullableInteger: return isNull ? meta::TValue::Null() : meta::TValue(value.AsInteger());
    case Conversion::NullableDouble: return isNull ? meta::TValue::Null() : meta::TValue(value.AsDouble());
    case Conversion::NullableBoolean: return isNull ? meta::TValue::Null() : meta::TValue(value.AsBoolean());
    case Conversion::NullableText: return isNull ? meta::TValue::Null() : meta::TValue(rtl::VarToStr(value));
    case Conversion::None: break;
    }
    return meta::TValue();  // the column type's empty value
}

// Columns are read and written only on objects of the class that declares them (or a
// descendant): a mapping of another target entity names another class's columns,
// and the descriptor would otherwise reach into an object of the wrong layout.
void RequireColumnOf(const meta::PropertyInfo* column, const rtl::TObject* item) {
    const meta::ClassInfo* cls = item ? meta::ClassOf(item) : nullptr;
    // The comparison covers the declaring class itself, InheritsFrom its descendants. A null item
    // leaves `cls` null and so ends in the invalid cast below, without the column being
    // dereferenced.
    if (cls && (cls == column->Parent() || cls->InheritsFrom(column->Parent()))) return;
    meta::TValue::RaiseInvalidCast();
}

// The entity class whose columns a mapping of this target names.
const meta::ClassInfo* TargetClass(const QString& target) {
    // Empty target text in the library means an area item. The names are compared
    // case-sensitively, so "ibf_areaitem" matches none of them.
    if (target.isEmpty() || target == QLatin1String("IBF_AreaItem"))
        return orm::TObjectManager::ClassOfType<TIBF_AreaItem>();
    if (target == QLatin1String("IBF_ClientInfo")) return orm::TObjectManager::ClassOfType<TIBF_ClientInfo>();
    if (target == QLatin1String("IBF_BuildingInfo")) return orm::TObjectManager::ClassOfType<TIBF_BuildingInfo>();
    if (target == QLatin1String("IBF_ProjectInfo")) return orm::TObjectManager::ClassOfType<TIBF_ProjectInfo>();
    // Null tells Initialize to skip the whole library entry.
    return nullptr;
}

}  // namespace

// ---- TAreaItemPropertyMappingAccessor ---------------------------------------------------

meta::TValue TAreaItemPropertyMappingAccessor::GetValue(const rtl::TObject* item) const {
    // The check must precede the descriptor call in this and the writing methods, as the column
    // pointer alone does not tell whether it fits the object passed in.
    RequireColumnOf(FRTTIProperty, item);
    return FRTTIProperty->GetValue(item);
}

// Overload for a value that already has the column's type; FDataType plays no part here. Passing
// an rtl::Variant selects the converting overload below instead.
void TAreaItemPropertyMappingAccessor::SetValue(rtl::TObject* item, const meta::TValue& value) const {
    RequireColumnOf(FRTTIProperty, item);
    FRTTIProperty->SetValue(item, value);
}

void TAreaItemPropertyMappingAccessor::SetValue(rtl::TObject* item, const rtl::Variant& value) const {
    RequireColumnOf(FRTTIProperty, item);
    // Conversion finishes before the write, so a conversion error leaves the object unchanged.
    // Only IsNull counts as null here: an empty variant for a nullable type goes on to the value
    // conversion, whereas TrySetValue turns it into null.
    const meta::TValue converted = Convert(SetValueConversion(Lower(FDataType)), value, value.IsNull());
    FRTTIProperty->SetValue(item, converted);
}

// Refusals are tested in a fixed order: item, column, setter, data type. The first one that
// applies supplies the text. An object of the wrong class is not among them and raises from
// RequireColumnOf, so callers must still expect exceptions.
bool TAreaItemPropertyMappingAccessor::TrySetValue(rtl::TObject* item, const rtl::Variant& value,
                                                   QString& errorText) const {
    // Cleared up front so that success never leaves the text of an earlier call behind.
    errorText.clear();
    if (!item) {
        errorText = QStringLiteral("no item");
        return false;
    }
    if (!FRTTIProperty) {
        errorText = QStringLiteral("property %1 has no rtti accessor").arg(FName);
        return false;
    }
    if (!FRTTIProperty->IsWritable()) {
        errorText = QStringLiteral("property %1 is not writable").arg(FName);
        return false;
    }
    // Decided before anything is converted or written, because Convert would turn None into an
    // empty value and overwrite the column.
    const Conversion conversion = TrySetValueConversion(Lower(FDataType));
    if (conversion == Conversion::None) {
        errorText = QStringLiteral("datatype %1 of property %2 is not supported for value assignment")
                        .arg(FDataType, FName);
        return false;
    }
    RequireColumnOf(FRTTIProperty, item);
    // With data type "Nullable<System.Double>", both an empty and a null variant write null; with
    // "Double", the same variants go to AsDouble instead.
    FRTTIProperty->SetValue(item, Convert(conversion, value, value.IsEmptyOrNull()));
    return true;
}

QStringList TAreaItemPropertyMappingAccessor::GetValueListStrings(const TIBF_Program* _program,
                                                                  bool& isManualEntries) const {
    // Set before the early return, so the caller gets the library's flag even for a property
    // without a value list. With a list, GetValueListValues receives it as its starting value.
    isManualEntries = FIsValueListManualEntry;
    if (!FHasValueList) return QStringList();
    return GetValueListValues(_program, FValueListClassIdentifier, isManualEntries);
}

// ---- TAreaItemClassMappings -------------------------------------------------------------

TAreaItemClassMappings::TAreaItemClassMappings()
    : supportedDataTypes({QStringLiteral("string"), QStringLiteral("double"), QStringLiteral("int32"),
                          QStringLiteral("boolean"), QStringLiteral("date"), QStringLiteral("OperatingSchedule")}),
      FTable(std::make_shared<const TAreaItemClassMappingTable>()) {}

// Works in three stages: the built-in mappings, the library entries, then publication. Until the
// swap at the end the new table is reachable only from here, so an exception merely discards it.
void TAreaItemClassMappings::Initialize(orm::TObjectManager& manager) {
    auto table = std::make_shared<TAreaItemClassMappingTable>();
    // Adds a mapping unless its identifier is taken (ignoring case): the first one wins.
    auto add = [&table](std::shared_ptr<TAreaItemClassMapping> mapping) {
        // GetMapping lower-cases its argument the same way, so both must use Lower. The mapping
        // itself keeps the original spelling: "RoomA" is stored under "rooma", but its
        // FClassIdentifier stays "RoomA".
        const QString key = Lower(mapping->FClassIdentifier);
        if (table->contains(key)) {
            LogFormat(ltExcept, QStringLiteral("Duplicate class identifier %s in the class mappings skipped"),
                      {mapping->FClassIdentifier});
            return;
        }
        table->insert(key, std::move(mapping));
    };
    // Added before the library is read, so that these two win over library entries with the same
    // identifier. They have no properties, and an accessor on them reports a PropertyCount of 0.
    for (const auto& [identifier, target] : {std::pair{QStringLiteral("DefaultClientInfoMapping"),
                                                        QStringLiteral("IBF_ClientInfo")},
                                              std::pair{QStringLiteral("DefaultBuildingInfoMapping"),
                                                        QStringLiteral("IBF_BuildingInfo")}}) {
        auto mapping = std::make_shared<TAreaItemClassMapping>();
        mapping->FMappingModule = QStringLiteral("Default");
        mapping->FClassIdentifier = identifier;
        mapping->FTargetType = target;
        add(std::move(mapping));
    }

    // Taken once, so that all properties are checked against the same value-list table even if
    // that one is rebuilt meanwhile. Its mutex is already released again before the connection's
    // mutex is requested.
    const std::shared_ptr<const TValueListClassMappingTable> valueLists = ValueListClassMappings().Table();
    {
        // One consistent read of the library, also against a flush on another thread.
        std::lock_guard lock(manager.Connection().Mutex());
        // The entity pointers are used only while the lock is held. What a mapping keeps is text,
        // flags and column descriptors, not pointers to library entities.
        for (TIBF_AreaItemClassMappingModule* module : manager.FindAll<TIBF_AreaItemClassMappingModule>()) {
            for (TIBF_AreaItemClassMapping* entry : *module->ClassMappings()) {
                const QString target = entry->TargetType().ValueOrDefault();
                const meta::ClassInfo* targetClass = TargetClass(target);
                if (!targetClass) continue;

                auto mapping = std::make_shared<TAreaItemClassMapping>();
                mapping->FIsControl = entry->IsControl();
                mapping->FControllableClassIdentifiers = entry->ControllableClassIdentifiers().ValueOrDefault();
                mapping->FMappingModule = module->MappingModule();
                mapping->FDisplayGroups = rtl::SplitCommaText(entry->DisplayGroups());
                mapping->FClassIdentifier = entry->ClassIdentifier();
                // Stored spelled out because later code compares it as text: GetModuleNames looks
                // for "IBF_AreaItem", and the class-mapping accessor puts "T" in front of it to
                // get a class name.
                mapping->FTargetType = target.isEmpty() ? QStringLiteral("IBF_AreaItem") : target;

                for (TIBF_MappingProperty* property : *entry->Properties()) {
                    // Searched in the target's class, so a column name that exists only on another
                    // entity counts as unknown.
                    const meta::PropertyInfo* column = targetClass->FindProperty(property->ColumnName());
                    if (!column) continue;
                    // A data type the system supports is governed by the column's own type;
                    // the stored row keeps its text (a rebuild only reads the library).
                    const QString dataType =
                        ContainsText(supportedDataTypes, property->DataType()) ? QString() : property->DataType();
                    const QString valueList = property->ValueListClassType();
                    // An exact, case-sensitive lookup. A list that is missing now stays flagged as
                    // missing until the next rebuild of this table, even if the value-list table
                    // gains it later.
                    const bool hasValueList = !valueList.isEmpty() && valueLists->contains(valueList);

                    TAreaItemPropertyMappingAccessor* accessor = nullptr;
                    // Keeps one accessor per column. Rows A on S100_1, B on F1 and C on S100_1
                    // give two accessors: C at index 0, with the data type A's row settled, and B
                    // at index 1.
                    for (const auto& existing : mapping->FProperties) {
                        if (existing->FRTTIProperty == column) {
                            accessor = existing.get();
                            break;
                        }
                    }
                    if (!accessor) {
                        auto created = std::make_unique<TAreaItemPropertyMappingAccessor>();
                        created->FRTTIProperty = column;
                        // The library's own text is never stored. A row with "Int32" matches a
                        // supported type, so `dataType` is empty and the column's declared name is
                        // used; a row with empty text ends the same way. Only an unsupported,
                        // non-empty text selects the qualified name.
                        created->FDataType = dataType.isEmpty() ? column->PropertyType()->Name()
                                                                : column->PropertyType()->QualifiedName();
                        // The raw pointer stays valid after the move, and when the vector grows,
                        // because only the owning pointers move and not the accessor.
                        accessor = created.get();
                        mapping->FProperties.push_back(std::move(created));
                    }
                    // Two library rows on one column: the later one names it and sets the
                    // flags, the earlier one keeps its position and data type.
                    accessor->FName = property->Name();
                    accessor->FIsValueListManualEntry = property->AllowManualVLEntries();
                    accessor->FHasValueList = hasValueList;
                    accessor->FValueListClassIdentifier = valueList;
                    accessor->FDisplayGroup = property->DisplayGroup();
                    // A flag left null in the library counts as False: the property is writable as
                    // far as this flag goes, and not excluded from the hash.
                    accessor->FIsReadOnly = property->IsReadOnly().ValueOrDefault(false);
                    accessor->FIsExcludeFromHash = property->IsExcludeFromHash().ValueOrDefault(false);
                }
                // Runs after all rows are read, because a later row on the same column can still
                // change FIsExcludeFromHash. Deciding inside the row loop would use the earlier
                // row's flag.
                for (const auto& accessor : mapping->FProperties)
                    if (!accessor->FIsExcludeFromHash && IsHashedColumn(accessor->FRTTIProperty))
                        mapping->FHashedColumns.push_back(accessor->FRTTIProperty);
                add(std::move(mapping));
            }
        }
    }

    // Declared before the lock on purpose. Locals are destroyed in reverse order, so FMutex is
    // released first and the old table, which `published` holds after the swap, is freed without
    // blocking readers.
    std::shared_ptr<const TAreaItemClassMappingTable> published = std::move(table);
    std::lock_guard lock(FMutex);
    FTable.swap(published);
    // The previous table is released here, or by its last reader.
}

std::shared_ptr<const TAreaItemClassMappingTable> TAreaItemClassMappings::Table() const {
    // Held just long enough to copy the pointer. The copy shares ownership, so the caller can read
    // the table without a lock.
    std::lock_guard lock(FMutex);
    return FTable;
}

std::shared_ptr<const TAreaItemClassMapping> TAreaItemClassMappings::GetMapping(const QString& index) const {
    // An unknown key yields a null pointer. The returned pointer shares ownership of the mapping,
    // so it outlives the temporary table pointer used for the lookup.
    return Table()->value(Lower(index));
}

QStringList TAreaItemClassMappings::GetMappings() const { return Table()->keys(); }

QStringList TAreaItemClassMappings::GetModuleNames() const {
    QStringList names;
    // Kept in a local variable so that the table lives through the whole loop, even if a rebuild
    // replaces it meanwhile.
    const auto table = Table();
    for (const auto& mapping : *table) {
        // Leaves out the mappings for client, building and project information, so "Default"
        // appears only if an area-item mapping uses that module name too.
        if (mapping->FTargetType != QLatin1String("IBF_AreaItem")) continue;
        // Modules "Air" and "AIR" give one entry, in the spelling of whichever mapping the hash
        // yields first.
        if (!ContainsText(names, mapping->FMappingModule)) names.append(mapping->FMappingModule);
    }
    // Hash iteration has no defined order; sorting gives callers a stable list.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return rtl::CompareText(a, b) < 0; });
    return names;
}

QStringList TAreaItemClassMappings::GetListOfClassIdentifiersInSameModule(const QString& classIdentifier) const {
    const auto table = Table();
    const std::shared_ptr<TAreaItemClassMapping> mapping = table->value(Lower(classIdentifier));
    if (!mapping) return QStringList();
    const QString module = Lower(mapping->FMappingModule);
    QStringList keys;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        // Target types are not filtered here, unlike in GetModuleNames. For
        // "DefaultClientInfoMapping" the result therefore includes "defaultbuildinginfomapping" as
        // well, since both belong to module "Default".
        if (Lower(it.value()->FMappingModule) == module) keys.append(it.key());
    }
    return keys;
}

// Needs no existing mapping to start from; an unknown module name simply matches nothing and gives
// an empty list.
QStringList TAreaItemClassMappings::GetListOfClassIdentifiersInModule(const QString& moduleName) const {
    const auto table = Table();
    const QString module = Lower(moduleName);
    QStringList keys;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        if (Lower(it.value()->FMappingModule) == module) keys.append(it.key());
    }
    return keys;
}

TAreaItemClassMappings& AreaItemClassMappings() {
    // Created on the first call, with initialization that is thread-safe by the language. It
    // starts with an empty table, so lookups before Initialize find nothing, not even the built-in
    // mappings.
    static TAreaItemClassMappings instance;
    return instance;
}

// ---- TAreaItemClassMappingAccessor ------------------------------------------------------

TAreaItemClassMappingAccessor::TAreaItemClassMappingAccessor(const TBOBaseObject* item) {
    // The early returns rely on the member defaults: flag False and mapping null.
    if (!item) return;
    // An object without a class identifier has no mapping, even when the library
    // stores one under empty text.
    const QString classIdentifier = item->GetClassIdentifier();
    if (classIdentifier.isEmpty()) return;
    FMapping = AreaItemClassMappings().GetMapping(classIdentifier);
    if (!FMapping) return;
    const meta::ClassInfo* cls = meta::ClassOf(item);
    // Target "IBF_AreaItem" requires the class name "TIBF_AreaItem" exactly, so an object of a
    // descendant class is rejected. FMapping stays set in that case, and only the flag tells the
    // two outcomes apart.
    FIsMappingValid = cls && cls->Name() == QLatin1Char('T') + FMapping->TargetType();
}

TAreaItemClassMappingAccessor::TAreaItemClassMappingAccessor(const QString& classIdentifier)
    : FMapping(AreaItemClassMappings().GetMapping(classIdentifier)) {
    // There is no object to compare with here. If the accessors are later used on an object of
    // another class, RequireColumnOf raises at that point.
    FIsMappingValid = FMapping != nullptr;
}

int TAreaItemClassMappingAccessor::PropertyCount() const {
    // Both constructors set the flag only when FMapping is not null, so testing the flag is enough
    // before dereferencing it, here and in the lookups below.
    return FIsMappingValid ? int(FMapping->Properties().size()) : 0;
}

const TAreaItemPropertyMappingAccessor* TAreaItemClassMappingAccessor::GetPropertyAccessor(int index) const {
    if (!FIsMappingValid) return nullptr;
    const auto& properties = FMapping->Properties();
    // Tested only for a valid mapping: an invalid one has already returned null, whatever the
    // index. With 3 properties, 0 to 2 are accepted, while -1 and 3 raise.
    if (index < 0 || index >= int(properties.size()))
        throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return properties[size_t(index)].get();
}

const TAreaItemPropertyMappingAccessor* TAreaItemClassMappingAccessor::GetPropertyAccessorByString(
    const QString& index) const {
    if (!FIsMappingValid) return nullptr;
    for (const auto& accessor : FMapping->Properties()) {
        // Initialize keeps columns unique but not names. If two columns carry the same name, the
        // one earlier in the list is returned and the other can be reached only by index or
        // column.
        if (rtl::SameText(accessor->Name(), index)) return accessor.get();
    }
    return nullptr;
}

QString TAreaItemClassMappingAccessor::GetPropertyNameByColumnName(const QString& index) const {
    if (!FIsMappingValid) return QString();
    for (const auto& accessor : FMapping->Properties()) {
        // The column pointer needs no null test, because Initialize creates accessors only for
        // columns it found. With a property "Area" on column F1, "f1" returns "Area".
        if (rtl::SameText(accessor->RTTIProperty()->Name(), index)) return accessor->Name();
    }
    return QString();
}

const TAreaItemPropertyMappingAccessor* TAreaItemClassMappingAccessor::GetPropertyAccessorByRTTIProperty(
    const meta::PropertyInfo* index) const {
    if (!FIsMappingValid) return nullptr;
    for (const auto& accessor : FMapping->Properties()) {
        // Compares descriptor addresses, not names, so a column of the same name on another class
        // does not match.
        if (accessor->RTTIProperty() == index) return accessor.get();
    }
    return nullptr;
}

// ---- TAreaItemClassMappingHelper --------------------------------------------------------

bool TAreaItemClassMappingHelper::IsControl(const TIBF_AreaItem* item) {
    // A null item counts as no control.
    return item && IsControl(item->ClassIdentifier());
}

bool TAreaItemClassMappingHelper::IsControl(const QString& classIdentifier) {
    // The local pointer keeps the mapping alive while its flag is read. An identifier without a
    // mapping gives False, and the target type is not considered.
    const std::shared_ptr<const TAreaItemClassMapping> mapping = AreaItemClassMappings().GetMapping(classIdentifier);
    return mapping && mapping->IsControl();
}

// ---- value-list mappings ----------------------------------------------------------------

meta::TValue TValueListClassMapping::GetValue(const TIBF_ValueList* item) const {
    // No class check is needed as for area items: the parameter type already requires a
    // TIBF_ValueList, and Initialize looks the column up in that very class.
    return FRTTIProperty->GetValue(item);
}

void TValueListClassMapping::SetValue(TIBF_ValueList* item, const meta::TValue& value) const {
    FRTTIProperty->SetValue(item, value);
}

TValueListClassMappings::TValueListClassMappings()
    : supportedDataTypes({QStringLiteral("string"), QStringLiteral("double"), QStringLiteral("int32")}),
      FTable(std::make_shared<const TValueListClassMappingTable>()) {}

// Follows the same pattern as the class-mapping rebuild, with a private table filled under the
// connection's mutex. It does not depend on the class mappings and so can run before them.
void TValueListClassMappings::Initialize(orm::TObjectManager& manager) {
    auto table = std::make_shared<TValueListClassMappingTable>();
    const meta::ClassInfo* valueListClass = orm::TObjectManager::ClassOfType<TIBF_ValueList>();
    {
        std::lock_guard lock(manager.Connection().Mutex());
        for (TIBF_ValueListMapping* row : manager.FindAll<TIBF_ValueListMapping>()) {
            const meta::PropertyInfo* column = valueListClass->FindProperty(row->ColumnName());
            if (!column) continue;
            const QString& name = row->ClassIdentifier();
            // The name is used as stored, so "Colors" and "colors" are two separate lists, while
            // class identifiers differing only in case would collide.
            if (table->contains(name)) {
                LogFormat(ltExcept, QStringLiteral("Duplicate value list %s in the value list mappings skipped"),
                          {name});
                continue;
            }
            auto mapping = std::make_shared<TValueListClassMapping>();
            mapping->FClassIdentifier = name;
            mapping->FRTTIProperty = column;
            const QString dataType = row->DataType();
            // A supported type keeps the library's spelling: "Int32" is found as "int32" but
            // stored as "Int32". Empty text, or a type such as "date" that is not in this shorter
            // list, is replaced by the column's qualified type name. The lookup works because the
            // list's entries are all lower case.
            mapping->FDataType = !dataType.isEmpty() && supportedDataTypes.contains(Lower(dataType))
                                     ? dataType
                                     : column->PropertyType()->QualifiedName();
            table->insert(name, std::move(mapping));
        }
    }
    // Placed before the lock so that the replaced table is freed only after FMutex is released.
    std::shared_ptr<const TValueListClassMappingTable> published = std::move(table);
    std::lock_guard lock(FMutex);
    FTable.swap(published);
}

std::shared_ptr<const TValueListClassMappingTable> TValueListClassMappings::Table() const {
    // Readers contend with a rebuild only for this pointer copy, not for the time it takes to read
    // the rows.
    std::lock_guard lock(FMutex);
    return FTable;
}

QStringList TValueListClassMappings::GetMappings() const { return Table()->keys(); }

std::shared_ptr<const TValueListClassMapping> TValueListClassMappings::GetMapping(const QString& index) const {
    // The argument is not lower-cased, in keeping with the keys Initialize stores.
    return Table()->value(index);
}

bool TValueListClassMappings::GetHasMapping(const QString& index) const {
    // A row stored under empty text is in the table, and GetMapping finds it, but here it counts
    // as absent. The class-mapping rebuild likewise treats an empty list name as no list.
    return !index.isEmpty() && Table()->contains(index);
}

TValueListClassMappings& ValueListClassMappings() {
    // Has its own mutex and table, so rebuilding it does not refresh the list flags already stored
    // in the class mappings; those change with their own Initialize.
    static TValueListClassMappings instance;
    return instance;
}

