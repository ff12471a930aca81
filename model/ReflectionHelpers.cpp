/*
 * Answers questions about an object's class and members by asking the registry for the class first
 * and then that class for the member. An object without a class gives null, false or an empty
 * list, so callers can chain lookups without testing the object first. The Try forms wrap the
 * plain lookups and turn a null result into false. The last functions start from a class or from
 * the whole registry instead of an object.
 */
#include "model/ReflectionHelpers.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/orm/MappingAttributes.h"

namespace {

// One empty vector per member kind, static because the list getters return references: the object
// loader keeps the address of such a list in its stack frames long after the call.
template <class T>
const std::vector<const T*>& Empty() {
    static const std::vector<const T*> empty;
    return empty;
}

}  // namespace

bool TObjectHelper::TryGetType(const rtl::TObject* obj, const meta::ClassInfo*& type) {
    type = meta::ClassOf(obj);
    return type != nullptr;
}

const meta::ClassInfo* TObjectHelper::GetType(const rtl::TObject* obj) { return meta::ClassOf(obj); }

const std::vector<const meta::FieldInfo*>& TObjectHelper::GetFields(const rtl::TObject* obj) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->Fields() : Empty<meta::FieldInfo>();
}

const std::vector<const meta::MethodInfo*>& TObjectHelper::GetMethods(const rtl::TObject* obj) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->Methods() : Empty<meta::MethodInfo>();
}

const std::vector<const meta::PropertyInfo*>& TObjectHelper::GetProperties(const rtl::TObject* obj) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->Properties() : Empty<meta::PropertyInfo>();
}

const meta::FieldInfo* TObjectHelper::GetField(const rtl::TObject* obj, QStringView name) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->FindField(name) : nullptr;
}

const meta::MethodInfo* TObjectHelper::GetMethod(const rtl::TObject* obj, QStringView name) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->FindMethod(name) : nullptr;
}

const meta::PropertyInfo* TObjectHelper::GetProperty(const rtl::TObject* obj, QStringView name) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    return c ? c->FindProperty(name) : nullptr;
}

// The out parameter is written on failure too, so a field the caller held there before becomes
// null.
bool TObjectHelper::TryGetField(const rtl::TObject* obj, QStringView name, const meta::FieldInfo*& field) {
    field = GetField(obj, name);
    return field != nullptr;
}

bool TObjectHelper::TryGetMethod(const rtl::TObject* obj, QStringView name, const meta::MethodInfo*& method) {
    method = GetMethod(obj, name);
    return method != nullptr;
}

bool TObjectHelper::TryGetProperty(const rtl::TObject* obj, QStringView name, const meta::PropertyInfo*& property) {
    property = GetProperty(obj, name);
    return property != nullptr;
}

const meta::MemberInfo* TObjectHelper::GetMember(const rtl::TObject* obj, QStringView name) {
    const meta::ClassInfo* c = meta::ClassOf(obj);
    if (!c) return nullptr;
    if (const meta::MemberInfo* m = c->FindProperty(name)) return m;
    if (const meta::MemberInfo* m = c->FindField(name)) return m;
    return c->FindMethod(name);
}

bool TObjectHelper::TryGetMember(const rtl::TObject* obj, QStringView name, const meta::MemberInfo*& member) {
    member = GetMember(obj, name);
    return member != nullptr;
}

bool TObjectHelper::TryCallParameterlessMethod(rtl::TObject* obj, QStringView name) {
    const meta::MethodInfo* method = GetMethod(obj, name);
    // The count is checked first because Invoke gets no arguments here. True says that the method
    // ran; whatever it returns is dropped.
    if (!method || method->ParameterCount() != 0) return false;
    method->Invoke(obj);
    return true;
}

std::vector<const meta::ClassInfo*> TRttiInstanceHelper::GetListOfInheritedClasses(const meta::ClassInfo& cls) {
    return cls.DirectSubclasses();
}

std::vector<const meta::ClassInfo*> TRttiInstanceHelper::GetListOfEndPointInheritedClasses(const meta::ClassInfo& cls) {
    std::vector<const meta::ClassInfo*> result;
    for (const meta::ClassInfo* c : meta::Registry::Instance().Classes()) {
        // With B and D deriving from A, and C from B, asking for A gives C and D; B drops out
        // because it has a subclass. A class without subclasses gives an empty list, not itself.
        if (c != &cls && c->InheritsFrom(&cls) && c->DirectSubclasses().empty()) result.push_back(c);
    }
    return result;
}

const meta::ClassInfo* FindAnchorEntityClass() {
    const meta::ClassInfo* found = nullptr;
    for (const meta::ClassInfo* c : meta::Registry::Instance().Classes()) {
        if (meta::HasAttribute<orm::EntityAttribute>(c->AllAttributes()) &&
            meta::HasAttribute<AnchorAttribute>(c->AllAttributes())) {
            // No break here: a later match replaces an earlier one. Since inherited attributes
            // count, a subclass of the anchor class matches as well and wins when it is registered
            // after its parent.
            found = c;
        }
    }
    return found;
}
