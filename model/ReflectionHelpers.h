#pragma once
// Reflection helpers on objects, registry elements and the registry as a whole,
// and the lookup of the anchor entity class. All lookups go through the one
// reflection registry (platform/meta), whose elements live for the whole run.

#include "platform/meta/Registry.h"

#include <QStringView>
#include <vector>

// On every object.
struct TObjectHelper {
    // True and the object's class, or False when the object is null or its class is not registered.
    static bool TryGetType(const rtl::TObject* obj, const meta::ClassInfo*& type);
    static const meta::ClassInfo* GetType(const rtl::TObject* obj);

    // All members of the object's class, own first then inherited; empty without class.
    static const std::vector<const meta::FieldInfo*>& GetFields(const rtl::TObject* obj);
    static const std::vector<const meta::MethodInfo*>& GetMethods(const rtl::TObject* obj);
    static const std::vector<const meta::PropertyInfo*>& GetProperties(const rtl::TObject* obj);

    // The member of that name (ignoring case; the class first, then its ancestors), or null.
    static const meta::FieldInfo* GetField(const rtl::TObject* obj, QStringView name);
    static const meta::MethodInfo* GetMethod(const rtl::TObject* obj, QStringView name);
    static const meta::PropertyInfo* GetProperty(const rtl::TObject* obj, QStringView name);
    static bool HasField(const rtl::TObject* obj, QStringView name) { return GetField(obj, name); }
    static bool HasMethod(const rtl::TObject* obj, QStringView name) { return GetMethod(obj, name); }
    static bool HasProperty(const rtl::TObject* obj, QStringView name) { return GetProperty(obj, name); }
    static bool TryGetField(const rtl::TObject* obj, QStringView name, const meta::FieldInfo*& field);
    static bool TryGetMethod(const rtl::TObject* obj, QStringView name, const meta::MethodInfo*& method);
    static bool TryGetProperty(const rtl::TObject* obj, QStringView name, const meta::PropertyInfo*& property);
    // A property of that name, else a field, else a method; null when none.
    static const meta::MemberInfo* GetMember(const rtl::TObject* obj, QStringView name);
    static bool TryGetMember(const rtl::TObject* obj, QStringView name, const meta::MemberInfo*& member);

    // Invokes the object's method of that name when it takes no parameters. False when
    // the object is null, has no such method or the method takes parameters. What the
    // method raises passes to the caller.
    static bool TryCallParameterlessMethod(rtl::TObject* obj, QStringView name);
};

// Attribute lookups on any element (type, field, property, method): its own
// attributes of class A or a class derived from A, in declaration order.
struct TRttiObjectHelper {
    template <class A>
    static std::vector<const A*> GetCustomAttributes(const meta::RttiObject& element) {
        return meta::AttributesOf<A>(element.Attributes());
    }
    static const meta::AttributeList& GetCustomAttributes(const meta::RttiObject& element) {
        return element.Attributes();
    }
    // The first of GetCustomAttributes<A>, or null.
    template <class A>
    static const A* GetCustomAttribute(const meta::RttiObject& element) {
        return meta::FirstAttributeOf<A>(element.Attributes());
    }
};

// Properties: their own attributes only.
using TRttiPropertyHelper = TRttiObjectHelper;

// On a class (instance type): lookups include the attributes of its ancestors.
struct TRttiInstanceHelper {
    // The class's own attributes, then those of its parent, and so on up to the root.
    static const meta::AttributeList& GetAllCustomAttributes(const meta::ClassInfo& cls) {
        return cls.AllAttributes();
    }
    template <class A>
    static std::vector<const A*> GetCustomAttributes(const meta::ClassInfo& cls) {
        return meta::AttributesOf<A>(cls.AllAttributes());
    }
    template <class A>
    static const A* GetCustomAttribute(const meta::ClassInfo& cls) {
        return meta::FirstAttributeOf<A>(cls.AllAttributes());
    }
    // The classes whose parent is exactly `cls`, in registration order.
    static std::vector<const meta::ClassInfo*> GetListOfInheritedClasses(const meta::ClassInfo& cls);
    // Of all classes deriving from `cls` at any depth, those without subclasses of their own.
    static std::vector<const meta::ClassInfo*> GetListOfEndPointInheritedClasses(const meta::ClassInfo& cls);
};

// On a type: generic types recognised by their names ("TList<System.string>").
struct TRttiTypeHelper {
    static std::vector<const meta::TypeInfo*> GetGenericArguments(const meta::TypeInfo& type) {
        return meta::GetGenericArguments(&type);
    }
    static bool IsGenericTypeDefinition(const meta::TypeInfo& type) { return meta::IsGenericTypeDefinition(&type); }
    static QString GetGenericTypeDefinition(const meta::TypeInfo& type, bool AIncludeUnitName = true) {
        return meta::GetGenericTypeDefinition(&type, AIncludeUnitName);
    }
    static bool IsGenericTypeOf(const meta::TypeInfo& type, QStringView BaseTypeName) {
        return meta::IsGenericTypeOf(&type, BaseTypeName);
    }
    static bool IsGenericTList(const meta::TypeInfo& type) { return meta::IsGenericTList(&type); }
};

// On the registry as a whole.
struct TRttiContextHelper {
    // The first type whose name without unit is exactly `name` (case-sensitive), or null.
    static const meta::TypeInfo* FindTypeBySimpleName(QStringView name) {
        return meta::Registry::Instance().FindTypeBySimpleName(name);
    }
};

// The entity class carrying both the Entity and the Anchor attribute (with
// ancestors); the last such class in registration order; null when none.
const meta::ClassInfo* FindAnchorEntityClass();
