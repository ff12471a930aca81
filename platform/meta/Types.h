#pragma once
// The elements of the reflection registry: types (with classes as a kind of type),
// fields, properties and methods, each carrying its attributes in declaration order.
//
// Names and qualified names of types are the texts other parts compare: "string"
// ("System.string"), "Integer", "Double", "Boolean", "TDateTime",
// "Nullable<System.Integer>" ("Rtl.Nullable<System.Integer>"), "TList<System.string>",
// "TIBF_File" ("PortalKF.BuildingFoundation.TIBF_File") and so on.
//
// Every element is created by the registry (platform/meta/Registry.h) and lives as
// long as the process; callers hold plain pointers and never free them.

#include "platform/meta/Attributes.h"
#include "platform/meta/ChangeReport.h"
#include "platform/meta/StoredValues.h"
#include "platform/meta/Value.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <initializer_list>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace meta {

// Writing a read-only property or field, reading a write-only one.
RTL_EXCEPTION(EPropertyError, Exception)
// A method called with the wrong number of arguments or without an instance.
RTL_EXCEPTION(EInvocationError, Exception)

enum class TypeKind : uint8_t {
    String,     // QString
    Char,       // QChar
    Int32,      // int32_t
    UInt32,     // uint32_t
    Int64,      // int64_t
    Double,     // double
    Currency,   // rtl::Currency
    Boolean,    // bool
    DateTime,   // rtl::TDateTime
    Date,       // rtl::TDateTime, date part only
    Time,       // rtl::TDateTime, time part only
    Enum,       // C++ enumeration with value names; values are ordinals from 0
    Guid,       // rtl::TGUID
    Variant,    // rtl::Variant
    ByteArray,  // QByteArray
    Nullable,   // rtl::Nullable<ElementType>
    Class,      // reference to an object of a registered class (also list classes)
    Proxy,      // orm::Proxy<ElementType> (lazy reference) or orm::ProxyList (ElementType is a list class)
};

// What a class is for. Consumers read attributes for details; this is a coarse tag.
enum class ClassKind : uint8_t { Plain, Entity, JsonModel, List };

class TypeInfo;
class ClassInfo;
class Registry;

using GetterFn = TValue (*)(const rtl::TObject* self);
using SetterFn = void (*)(rtl::TObject* self, const TValue& value);
using AddressFn = void* (*)(rtl::TObject* self);
// The storage to read a field from, when it differs from where it is written (a slot
// held only once set reads as a shared null until then).
using ReadAddressFn = const void* (*)(const rtl::TObject* self);
using InvokeFn = TValue (*)(rtl::TObject* self, TValue* args);
using FactoryFn = rtl::TObject* (*)();

// Operations on a list object (the lists of platform/meta/Collections.h).
struct ListOps {
    int (*count)(const rtl::TObject* list);
    TValue (*get)(const rtl::TObject* list, int index);  // raises rtl::EListError outside 0..count-1
    void (*add)(rtl::TObject* list, const TValue& item);
    void (*clear)(rtl::TObject* list);
    // The object whose stored state includes the list's content: every later change
    // of the content marks it changed (null: none). Answers the owner it had.
    TChangeTracked* (*setChangeOwner)(rtl::TObject* list, TChangeTracked* owner);
};

// Anything that carries attributes.
class RttiObject {
public:
    RttiObject() = default;
    RttiObject(const RttiObject&) = delete;
    RttiObject& operator=(const RttiObject&) = delete;
    virtual ~RttiObject() = default;

    // Own attributes, in declaration order.
    const AttributeList& Attributes() const { return m_attributes; }
    template <class A> std::vector<const A*> GetAttributes() const { return AttributesOf<A>(m_attributes); }
    template <class A> const A* GetAttribute() const { return FirstAttributeOf<A>(m_attributes); }
    template <class A> bool HasAttribute() const { return FirstAttributeOf<A>(m_attributes) != nullptr; }

protected:
    friend class Registry;
    AttributeList m_attributes;
};

class TypeInfo : public RttiObject {
public:
    TypeKind Kind() const { return m_kind; }
    const QString& Name() const { return m_name; }
    const QString& UnitName() const { return m_unit; }
    const QString& QualifiedName() const { return m_qualifiedName; }

    // Nullable<T> and Proxy<T>: T. List classes: the element type.
    const TypeInfo* ElementType() const { return m_element; }
    const ClassInfo* AsClass() const;
    bool IsClass() const { return m_kind == TypeKind::Class; }
    bool IsNullable() const { return m_kind == TypeKind::Nullable; }
    bool IsProxy() const { return m_kind == TypeKind::Proxy; }
    // A list class (TList<T>, TObjectList<T>), with its operations.
    bool IsList() const { return m_listOps != nullptr; }
    const ListOps* ListOperations() const { return m_listOps; }

    // Enumerations: value names in ordinal order.
    const QStringList& EnumNames() const { return m_enumNames; }
    // Ordinal of the value with exactly this name, or -1.
    int EnumOrdinalOf(QStringView name) const;
    // Name of the value with this ordinal, or empty text when out of range.
    QString EnumNameOf(int64_t ordinal) const;

protected:
    friend class Registry;
    TypeInfo() = default;
    TypeKind m_kind = TypeKind::String;
    QString m_name;
    QString m_unit;
    QString m_qualifiedName;
    const TypeInfo* m_element = nullptr;
    const ListOps* m_listOps = nullptr;
    QStringList m_enumNames;
};

// A member of a class: field, property or method.
class MemberInfo : public RttiObject {
public:
    const QString& Name() const { return m_name; }
    // The class that declares the member.
    const ClassInfo* Parent() const { return m_parent; }

protected:
    friend class Registry;
    QString m_name;
    const ClassInfo* m_parent = nullptr;
};

// A field with its declared name (FName, or the plain name in JSON models).
class FieldInfo : public MemberInfo {
public:
    const TypeInfo* FieldType() const { return m_type; }
    // Key in JSON documents: the JSONNameAttribute's name, else the name less a
    // leading "F" with its first letter lowered.
    const QString& JsonKey() const { return m_jsonKey; }

    // Reads the field. Lazy members (Proxy) read through their holder, which loads.
    TValue GetValue(const rtl::TObject* obj) const {
        TValue v = m_stored ? LoadStoredValue(m_type, StoredAddress(obj)) : m_get(obj);
        v.SetType(m_type);
        return v;
    }
    // Writes the field directly (no setter), marking `obj` changed (ChangeReport.h).
    // Lazy members set the holder's value. Raises EPropertyError for fields that
    // cannot be replaced (lists held by value: fill them through ListOperations instead).
    void SetValue(rtl::TObject* obj, const TValue& value) const;
    // SetValue without marking the object: for a store putting in what it read.
    void SetUnreported(rtl::TObject* obj, const TValue& value) const;
    bool CanWrite() const { return m_stored || m_set != nullptr; }
    // Address of the field's storage in `obj` (for lazy members: the holder), to write
    // to; `obj` is marked changed. A write that may meet a flush on another thread is
    // made inside a TChangeWrite of ChangeTrackedOf(obj), which marks `obj` again once
    // the value is in place (ChangeReport.h). A sparse field makes its slot here: read
    // through StoredAddress instead.
    void* Address(rtl::TObject* obj) const {
        ReportWrite(obj);
        return m_address(obj);
    }
    // `obj` as it notes its changes (ChangeReport.h); null when its class does not.
    TChangeTracked* ChangeTrackedOf(rtl::TObject* obj) const;
    // The same address without marking `obj`: to read a holder or the identifier, or
    // for a store putting in what it read.
    void* UnreportedAddress(rtl::TObject* obj) const { return m_address(obj); }
    // The field holds its value in the C++ type of its kind (platform/meta/StoredValues.h)
    // and is read and written through its address.
    bool IsStored() const { return m_stored; }
    // The storage of a stored field, to read by its kind; null for other fields.
    const void* StoredAddress(const rtl::TObject* obj) const {
        if (!m_stored) return nullptr;
        return m_readAddress ? m_readAddress(obj) : m_address(const_cast<rtl::TObject*>(obj));
    }
    // The field is a slot held only once set (platform/meta/SparseSlots.h): it reads as
    // null without storage until first written.
    bool IsSparse() const { return m_readAddress != nullptr; }
    // A sparse field whose slot was never written in `obj` (it reads as null); writing
    // a null to it can be left out.
    bool IsUnsetSlot(const rtl::TObject* obj) const;
    // A new object of every class holding the field holds its type's empty value in it
    // (null for a nullable type), so a reader filling a new object can pass over the
    // empty and null values. Set by the generator for the value fields it declares
    // without an initial value.
    bool IsConstructedEmpty() const { return m_constructedEmpty; }

private:
    friend class Registry;
    void ReportWrite(rtl::TObject* obj) const;
    const TypeInfo* m_type = nullptr;
    GetterFn m_get = nullptr;
    SetterFn m_set = nullptr;
    AddressFn m_address = nullptr;
    ReadAddressFn m_readAddress = nullptr;
    bool m_stored = false;
    bool m_constructedEmpty = false;
    QString m_jsonKey;
};

// A property: read through its getter, written through its setter, so reporting and
// silent setters behave as declared.
class PropertyInfo : public MemberInfo {
public:
    const TypeInfo* PropertyType() const { return m_type; }
    bool IsReadable() const { return m_readable; }
    bool IsWritable() const { return m_set != nullptr; }
    // The field the property reads, or null for a computed property.
    const FieldInfo* Field() const { return m_field; }

    // Raises EPropertyError when not readable / not writable. SetValue converts the
    // value to the declared type by the variant rules (Empty gives the type's empty
    // value, null for nullable types).
    TValue GetValue(const rtl::TObject* obj) const {
        // m_get is never null: a property without getter gets one that raises.
        TValue v = m_readsField ? m_field->GetValue(obj) : m_get(obj);
        v.SetType(m_type);
        return v;
    }
    // The storage of the stored field the getter returns unchanged, to read by the
    // property's kind without a TValue; null when the getter computes or loads.
    const void* StoredAddress(const rtl::TObject* obj) const {
        return m_readsField ? m_field->StoredAddress(obj) : nullptr;
    }
    // Writes through the setter; `obj` is marked changed (ChangeReport.h) whatever
    // the setter reports.
    void SetValue(rtl::TObject* obj, const TValue& value) const;

private:
    friend class Registry;
    [[noreturn]] void RaiseNotWritable() const;
    const TypeInfo* m_type = nullptr;
    GetterFn m_get = nullptr;
    bool m_readable = false;
    SetterFn m_set = nullptr;
    const FieldInfo* m_field = nullptr;
    bool m_readsField = false;
};

struct ParamInfo {
    QString name;
    const TypeInfo* type = nullptr;
};

class MethodInfo : public MemberInfo {
public:
    const std::vector<ParamInfo>& Parameters() const { return m_params; }
    int ParameterCount() const { return int(m_params.size()); }
    // Null for a procedure.
    const TypeInfo* ReturnType() const { return m_result; }
    // A class-level method (constructor or class function): called without instance.
    bool IsStatic() const { return m_static; }

    // Calls the method on `obj` (ignored for static methods). Arguments convert to
    // the parameter types by the variant rules. Raises EInvocationError for a wrong
    // argument count or a missing instance; whatever the method raises passes on.
    TValue Invoke(rtl::TObject* obj, const std::vector<TValue>& args) const;
    TValue Invoke(rtl::TObject* obj, std::initializer_list<TValue> args = {}) const {
        return Invoke(obj, std::vector<TValue>(args));
    }

private:
    friend class Registry;
    std::vector<ParamInfo> m_params;
    const TypeInfo* m_result = nullptr;
    InvokeFn m_invoke = nullptr;
    bool m_static = false;
};

// ASCII case-insensitive hashing and comparison of member names, as the original's
// run-time type information compares them; lookups take a QStringView without copying.
struct CaseInsensitiveHash {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept;
};
struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept;
};
template <class T>
using NameMap = std::unordered_map<QString, T, CaseInsensitiveHash, CaseInsensitiveEqual>;

class ClassInfo : public TypeInfo {
public:
    const ClassInfo* ParentClass() const { return m_parentClass; }
    ClassKind GetClassKind() const { return m_classKind; }
    std::type_index CppType() const { return m_cppType; }
    // True when this class is `other` or derives from it.
    bool InheritsFrom(const ClassInfo* other) const;

    bool CanCreate() const { return m_factory != nullptr; }
    // A new object of this class (default construction); raises when the class is abstract.
    rtl::TObject* CreateInstance() const;

    // Own attributes first, then those of the parent and so on up to the root.
    const AttributeList& AllAttributes() const { return m_allAttributes; }

    // Own members first, then inherited ones, each in declaration order.
    const std::vector<const FieldInfo*>& Fields() const { return m_fields; }
    const std::vector<const PropertyInfo*>& Properties() const { return m_properties; }
    const std::vector<const MethodInfo*>& Methods() const { return m_methods; }
    const std::vector<const FieldInfo*>& OwnFields() const { return m_ownFields; }
    const std::vector<const PropertyInfo*>& OwnProperties() const { return m_ownProperties; }
    const std::vector<const MethodInfo*>& OwnMethods() const { return m_ownMethods; }

    // Lookup by name, ignoring ASCII case: the first match in the class, then its
    // ancestors. A hash lookup, not a scan.
    const FieldInfo* FindField(QStringView name) const;
    const PropertyInfo* FindProperty(QStringView name) const;
    const MethodInfo* FindMethod(QStringView name) const;
    // Every method of that name (overloads), own first.
    std::vector<const MethodInfo*> FindMethods(QStringView name) const;

    // Classes whose parent is exactly this class, in registration order.
    const std::vector<const ClassInfo*>& DirectSubclasses() const { return m_subclasses; }

    // `obj` (of this class or a subclass) as the change-noting object it is, or null
    // when the class does not note changes (ChangeReport.h). Known from the first
    // object asked about: a class and its subclasses either all derive from
    // TChangeTracked or none does.
    TChangeTracked* ChangeTracked(rtl::TObject* obj) const {
        int8_t known = m_changeTracked.load(std::memory_order_relaxed);
        if (known < 0) {
            if (!obj) return nullptr;
            known = LearnChangeTracked(obj);
        }
        return known ? static_cast<TChangeTracked*>(obj) : nullptr;
    }

private:
    friend class Registry;
    ClassInfo() : m_cppType(typeid(void)) {}
    const ClassInfo* m_parentClass = nullptr;
    ClassKind m_classKind = ClassKind::Plain;
    std::type_index m_cppType;
    FactoryFn m_factory = nullptr;
    AttributeList m_allAttributes;
    std::vector<const FieldInfo*> m_ownFields, m_fields;
    std::vector<const PropertyInfo*> m_ownProperties, m_properties;
    std::vector<const MethodInfo*> m_ownMethods, m_methods;
    NameMap<const FieldInfo*> m_fieldMap;
    NameMap<const PropertyInfo*> m_propertyMap;
    NameMap<const MethodInfo*> m_methodMap;
    std::vector<const ClassInfo*> m_subclasses;
    int8_t LearnChangeTracked(rtl::TObject* obj) const;
    mutable std::atomic<int8_t> m_changeTracked{-1};  // -1 not known yet
};

inline const ClassInfo* TypeInfo::AsClass() const {
    return m_kind == TypeKind::Class ? static_cast<const ClassInfo*>(this) : nullptr;
}

}  // namespace meta
