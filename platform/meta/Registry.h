#pragma once
// The reflection registry: every reflected type of the process, in registration
// order (the "context order" that lookups over all types follow).
//
// Registration is generated from the model description (tools/modelgen) and runs
// once at start-up, before other threads use the registry: declare enumerations
// and classes, add their members and attributes, then EndRegistration(), which
// builds the inherited member lists, name maps and subclass lists. Lookups after
// that are read-only and need no lock.

#include "platform/meta/Types.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace meta {

class Registry {
public:
    static Registry& Instance();

    // ---- lookups ----------------------------------------------------------------

    // Every type in registration order (built-in types first).
    const std::vector<const TypeInfo*>& Types() const { return m_typeList; }
    // Every class in registration order.
    const std::vector<const ClassInfo*>& Classes() const { return m_classList; }

    // By qualified name ("System.string", "PortalKF.BuildingFoundation.TIBF_File"), exact.
    const TypeInfo* FindType(QStringView qualifiedName) const;
    // The first type whose name without unit is exactly `name` (case-sensitive).
    const TypeInfo* FindTypeBySimpleName(QStringView name) const;
    // The class registered for a C++ type, or null.
    const ClassInfo* FindClass(const std::type_info& type) const;
    // The class of an object's dynamic type; null for a null object or an unregistered class.
    const ClassInfo* ClassOf(const rtl::TObject* obj) const;

    const TypeInfo* Builtin(TypeKind kind) const;  // String .. ByteArray
    const ClassInfo* RootClass() const { return m_root; }  // TObject

    // ---- registration -----------------------------------------------------------

    // Nullable<T> and Proxy<T> types, created on first use.
    const TypeInfo* NullableOf(const TypeInfo* inner);
    const TypeInfo* ProxyOf(const TypeInfo* target);

    TypeInfo* DeclareEnum(const QString& name, const QString& unit, const QStringList& valueNames);
    // Raises rtl::EArgumentException when the qualified name is already taken.
    ClassInfo* DeclareClass(const QString& name, const QString& unit, const ClassInfo* parent,
                            const std::type_info& cppType, FactoryFn factory, ClassKind kind);
    // A list class; declaring the same name again returns the existing class.
    ClassInfo* DeclareListClass(const QString& name, const QString& unit, const TypeInfo* element,
                                const std::type_info& cppType, FactoryFn factory, const ListOps* ops);

    // `constructedEmpty`: see FieldInfo::IsConstructedEmpty.
    FieldInfo* AddField(ClassInfo* owner, const QString& name, const TypeInfo* type, GetterFn get, SetterFn set,
                        AddressFn address, bool constructedEmpty = false);
    PropertyInfo* AddProperty(ClassInfo* owner, const QString& name, const TypeInfo* type, GetterFn get,
                              SetterFn set, const FieldInfo* field);
    // A value field held in the C++ type of its kind (platform/meta/StoredValues.h), read
    // and written through its address. Raises rtl::EArgumentException for another type.
    FieldInfo* AddStoredField(ClassInfo* owner, const QString& name, const TypeInfo* type, AddressFn address,
                              bool constructedEmpty = false);
    // A stored field held as a slot of the object's sparse store (platform/meta/SparseSlots.h):
    // written through `address` (which makes the slot), read through `readAddress`
    // (which answers the shared null of a slot never written). Nullable types only.
    FieldInfo* AddSparseField(ClassInfo* owner, const QString& name, const TypeInfo* type, AddressFn address,
                              ReadAddressFn readAddress, bool constructedEmpty = false);
    // A property whose getter returns the stored field `field` unchanged: read through
    // the field's storage; written through `set` (null: read-only).
    PropertyInfo* AddFieldProperty(ClassInfo* owner, const QString& name, const TypeInfo* type, SetterFn set,
                                   const FieldInfo* field);
    MethodInfo* AddMethod(ClassInfo* owner, const QString& name, std::vector<ParamInfo> params,
                          const TypeInfo* result, InvokeFn invoke, bool isStatic);
    // Attaches an attribute (the registry takes ownership).
    void AddAttribute(RttiObject* element, TCustomAttribute* attribute);

    // Builds the derived data of every class; call after each batch of registrations.
    void EndRegistration();

    // Serialises registration batches (generated package registration takes it).
    std::recursive_mutex& RegistrationMutex() { return m_mutex; }

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

private:
    Registry();
    ~Registry();
    void AddType(TypeInfo* type);
    TypeInfo* MakeBuiltin(TypeKind kind, const QString& name);

    std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<RttiObject>> m_owned;
    std::vector<std::unique_ptr<TCustomAttribute>> m_attributes;
    std::vector<const TypeInfo*> m_typeList;
    std::vector<const ClassInfo*> m_classList;
    QHash<QString, const TypeInfo*> m_byQualifiedName;
    QHash<QString, const TypeInfo*> m_bySimpleName;
    std::unordered_map<std::type_index, const ClassInfo*> m_byCppType;
    // The same by the address of the type's type_info: one pointer hash, no name hashing.
    std::unordered_map<const std::type_info*, const ClassInfo*> m_byTypeInfo;
    QHash<const TypeInfo*, const TypeInfo*> m_nullables;
    QHash<const TypeInfo*, const TypeInfo*> m_proxies;
    const TypeInfo* m_builtins[int(TypeKind::ByteArray) + 1] = {};
    ClassInfo* m_root = nullptr;
};

// Shorthands for the registry's lookups.
inline const ClassInfo* ClassOf(const rtl::TObject* obj) { return Registry::Instance().ClassOf(obj); }
inline const TypeInfo* FindTypeBySimpleName(QStringView name) { return Registry::Instance().FindTypeBySimpleName(name); }

// ---- generic type names -----------------------------------------------------------
// Generic types are recognised by their names: "TList<System.string>".

// The name starts with `baseTypeName` followed by "<" and ends with ">".
bool IsGenericTypeOf(const TypeInfo* type, QStringView baseTypeName);
bool IsGenericTList(const TypeInfo* type);
// The argument texts of a name: the text between the first "<" and the final ">",
// split at the commas that are not inside an inner pair of angle brackets. Empty
// for a name without arguments.
QStringList GenericArgumentNames(QStringView typeName);
// The types named by the arguments (each looked up as a qualified name, else as a
// simple name; null where none matches); when the name has none, those of the
// nearest ancestor class that has some; empty when none has.
std::vector<const TypeInfo*> GetGenericArguments(const TypeInfo* type);
// GetGenericArguments is not empty.
bool IsGenericTypeDefinition(const TypeInfo* type);
// The name (qualified when asked) up to its "<", then the placeholders "T" (one
// argument) or "T1", "T2", ... and ">": "TList<T>". Empty text for a type whose own
// name has no arguments.
QString GetGenericTypeDefinition(const TypeInfo* type, bool includeUnitName);

}  // namespace meta
