/*
 * Builds the process-wide catalogue of types, classes and members, and carries out the writes and
 * calls made through it. The Registry constructor enters the built-in types and the root class;
 * Declare and Add calls then record types and each class's own members under one mutex.
 * EndRegistration merges own and inherited members into the lists and maps that the Find methods
 * of ClassInfo read, so it has to run after the last Add call and before those lookups. FieldInfo
 * and PropertyInfo announce writes to objects that track changes. The rest takes generic type
 * names apart and serves the lists with stamps and index errors.
 */
#include "platform/meta/Registry.h"

#include "platform/meta/Collections.h"
#include "platform/meta/SparseSlots.h"

#include <algorithm>

namespace meta {

namespace {

// Only A to Z change, by adding 32 (A is 65, a is 97). Other letters keep their case, so names
// that differ in the case of an accented letter stay different.
inline char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

const QString kSystem = QStringLiteral("System");

// Stands in the getter's place where a property has none, so that a read raises an error instead
// of calling through a null pointer.
TValue ReadWriteOnlyProperty(const rtl::TObject*) {
    throw EPropertyError(QStringLiteral("The property is write-only"));
}

rtl::TObject* CreateTObject() { return new rtl::TObject(); }

}  // namespace

// ---- names ----------------------------------------------------------------------

size_t CaseInsensitiveHash::operator()(QStringView s) const noexcept {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (QChar c : s) {
        // Hashes the folded character. Names that CaseInsensitiveEqual takes as equal must get the
        // same hash, so both have to fold with FoldAscii; changing one alone would make a hash map
        // miss entries it holds.
        h ^= FoldAscii(c.unicode());
        h *= 1099511628211ull;
    }
    return size_t(h);
}

bool CaseInsensitiveEqual::operator()(QStringView a, QStringView b) const noexcept {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode())) return false;
    }
    return true;
}

// ---- elements -------------------------------------------------------------------

int TypeInfo::EnumOrdinalOf(QStringView name) const {
    // The ordinal is the position in the list given to DeclareEnum. The comparison is exact, case
    // included, and an unknown name gives -1.
    for (int i = 0; i < m_enumNames.size(); ++i) {
        if (m_enumNames[i] == name) return i;
    }
    return -1;
}

QString TypeInfo::EnumNameOf(int64_t ordinal) const {
    // The range is checked on the 64-bit value, before the cast to int: 4294967296 would otherwise
    // be cut to 0 and answer the first name.
    if (ordinal < 0 || ordinal >= m_enumNames.size()) return QString();
    return m_enumNames[int(ordinal)];
}

bool FieldInfo::IsUnsetSlot(const rtl::TObject* obj) const {
    // Fields registered without a read address, which is all but those from AddSparseField, are
    // never unset.
    return m_readAddress && SparseSlots::IsUnset(m_readAddress(obj));
}

// `obj` as it notes its changes (ChangeReport.h); null when its class does not.
static TChangeTracked* TrackedOf(const ClassInfo* parent, rtl::TObject* obj) {
    return parent ? parent->ChangeTracked(obj) : nullptr;
}

// Only marks the object and writes nothing, for a write that does not go through SetValue.
void FieldInfo::ReportWrite(rtl::TObject* obj) const {
    if (TChangeTracked* tracked = TrackedOf(m_parent, obj)) tracked->MarkChanged();
}

TChangeTracked* FieldInfo::ChangeTrackedOf(rtl::TObject* obj) const { return TrackedOf(m_parent, obj); }

void FieldInfo::SetValue(rtl::TObject* obj, const TValue& value) const {
    // A null into a slot never written stores nothing, so it changes nothing.
    const bool writes = CanWrite() && !(m_stored && value.IsEmptyOrNull() && IsUnsetSlot(obj));
    // Lives to the end of the method, so the store below happens inside the change write. With a
    // null owner nobody is told, as for a null going into an unset slot.
    const TChangeWrite changing(writes ? TrackedOf(m_parent, obj) : nullptr);
    SetUnreported(obj, value);
}

// Tells nobody about the write; SetValue wraps it in a change write, and any other caller has to
// report the change itself. A stored field is written through its address according to its type,
// any other through its setter, and a field with neither raises EPropertyError.
void FieldInfo::SetUnreported(rtl::TObject* obj, const TValue& value) const {
    if (m_stored) {
        // A null leaves a slot never written as it is: no storage for it.
        if (value.IsEmptyOrNull() && IsUnsetSlot(obj)) return;
        // m_address is asked only after the test above, which looks through m_readAddress, so a
        // slot that stays unset never has its writing address requested.
        StoreValue(m_type, m_address(obj), value);
        return;
    }
    if (!m_set) {
        throw EPropertyError(QStringLiteral("Field %1 cannot be assigned").arg(m_name));
    }
    m_set(obj, value);
}

void PropertyInfo::SetValue(rtl::TObject* obj, const TValue& value) const {
    if (!m_set) RaiseNotWritable();
    // Marked before and after; the setter writes inside a change write of its own.
    // Not one around the setter: a reporting setter reports (and may take the store's
    // lock) before it writes, which a change write must not enclose.
    TChangeTracked* tracked = TrackedOf(m_parent, obj);
    if (tracked) tracked->MarkChanged();
    m_set(obj, value);
    // The second mark covers a reader that saw the first one but still read the old value before
    // the setter had stored the new one.
    if (tracked) tracked->MarkChanged();
}


void PropertyInfo::RaiseNotWritable() const {
    throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(m_name));
}

TValue MethodInfo::Invoke(rtl::TObject* obj, const std::vector<TValue>& args) const {
    // The invoke functions index their argument array without a check of their own (a list's
    // GetItem reads args[0] at once), so a wrong count must be stopped here.
    if (args.size() != m_params.size()) {
        throw EInvocationError(QStringLiteral("Method %1 expects %2 arguments, got %3")
                                   .arg(m_name)
                                   .arg(m_params.size())
                                   .arg(args.size()));
    }
    if (!m_static && !obj) {
        throw EInvocationError(QStringLiteral("Method %1 called without an instance").arg(m_name));
    }
    // Works on a copy: the arguments are given the declared parameter types, and the caller's
    // values must stay as they were.
    std::vector<TValue> work(args);
    for (size_t i = 0; i < work.size(); ++i) work[i].SetType(m_params[i].type);
    TValue result = m_invoke(obj, work.data());
    // m_result is null for methods registered without a result, such as Add or Clear of a list.
    result.SetType(m_result);
    return result;
}

// Asks by dynamic_cast and keeps the answer for the whole class, so obj must be a live instance of
// it: a null would record 0 for the class. Relaxed order is enough, because threads that ask at
// the same time store the same answer and no other data is published with it.
int8_t ClassInfo::LearnChangeTracked(rtl::TObject* obj) const {
    const int8_t known = dynamic_cast<TChangeTracked*>(obj) ? 1 : 0;
    m_changeTracked.store(known, std::memory_order_relaxed);
    return known;
}

bool ClassInfo::InheritsFrom(const ClassInfo* other) const {
    // Starts at the class itself, so a class inherits from itself. A null argument gives false,
    // since the loop ends before c is null.
    for (const ClassInfo* c = this; c; c = c->m_parentClass) {
        if (c == other) return true;
    }
    return false;
}

rtl::TObject* ClassInfo::CreateInstance() const {
    // Classes declared with a null factory end here. Otherwise the new object belongs to the
    // caller; nothing in the class keeps hold of it.
    if (!m_factory) {
        throw rtl::EArgumentException(QStringLiteral("Class %1 cannot be instantiated").arg(m_name));
    }
    return m_factory();
}

const FieldInfo* ClassInfo::FindField(QStringView name) const {
    // The map is filled by EndRegistration, so a field added after the last such call is not found
    // yet. The same holds for properties and methods.
    auto it = m_fieldMap.find(name);
    return it == m_fieldMap.end() ? nullptr : it->second;
}

const PropertyInfo* ClassInfo::FindProperty(QStringView name) const {
    auto it = m_propertyMap.find(name);
    return it == m_propertyMap.end() ? nullptr : it->second;
}

const MethodInfo* ClassInfo::FindMethod(QStringView name) const {
    // Gives one method per name, the nearest to this class; FindMethods gives the overloads and
    // the inherited methods of the same name too.
    auto it = m_methodMap.find(name);
    return it == m_methodMap.end() ? nullptr : it->second;
}

std::vector<const MethodInfo*> ClassInfo::FindMethods(QStringView name) const {
    std::vector<const MethodInfo*> result;
    CaseInsensitiveEqual eq;
    // m_methods runs from the class up to the root, so own methods come before inherited ones in
    // the result.
    for (const MethodInfo* m : m_methods) {
        if (eq(m->Name(), name)) result.push_back(m);
    }
    return result;
}

// ---- registry -------------------------------------------------------------------

Registry& Registry::Instance() {
    static Registry* instance = new Registry();  // lives for the whole process
    return *instance;
}

Registry::Registry() {
    MakeBuiltin(TypeKind::String, QStringLiteral("string"));
    MakeBuiltin(TypeKind::Char, QStringLiteral("Char"));
    MakeBuiltin(TypeKind::Int32, QStringLiteral("Integer"));
    MakeBuiltin(TypeKind::UInt32, QStringLiteral("Cardinal"));
    MakeBuiltin(TypeKind::Int64, QStringLiteral("Int64"));
    MakeBuiltin(TypeKind::Double, QStringLiteral("Double"));
    MakeBuiltin(TypeKind::Currency, QStringLiteral("Currency"));
    MakeBuiltin(TypeKind::Boolean, QStringLiteral("Boolean"));
    MakeBuiltin(TypeKind::DateTime, QStringLiteral("TDateTime"));
    MakeBuiltin(TypeKind::Date, QStringLiteral("TDate"));
    MakeBuiltin(TypeKind::Time, QStringLiteral("TTime"));
    MakeBuiltin(TypeKind::Guid, QStringLiteral("TGUID"));
    MakeBuiltin(TypeKind::Variant, QStringLiteral("Variant"));
    MakeBuiltin(TypeKind::ByteArray, QStringLiteral("TBytes"));
    // Has to exist before the first list class is declared, because DeclareListClass makes m_root
    // the parent.
    m_root = DeclareClass(QStringLiteral("TObject"), kSystem, nullptr, typeid(rtl::TObject), &CreateTObject,
                          ClassKind::Plain);
    // Gives TObject its merged lists. Classes declared later need another call.
    EndRegistration();
}

Registry::~Registry() = default;

// Takes no lock: it runs in the constructor, before Instance has handed the registry to anyone.
TypeInfo* Registry::MakeBuiltin(TypeKind kind, const QString& name) {
    auto* t = new TypeInfo();
    m_owned.emplace_back(t);
    t->m_kind = kind;
    t->m_name = name;
    t->m_unit = kSystem;
    t->m_qualifiedName = kSystem + QLatin1Char('.') + name;
    m_builtins[int(kind)] = t;
    AddType(t);
    return t;
}

// The caller holds the lock. Inserting a qualified name a second time would replace the first
// entry, which is why the Declare methods look for duplicates beforehand.
void Registry::AddType(TypeInfo* type) {
    m_typeList.push_back(type);
    m_byQualifiedName.insert(type->m_qualifiedName, type);
    // The first type with a simple name keeps it. If A.TItem and then B.TItem are declared, the
    // simple name TItem finds A.TItem, and B.TItem is reached only by its qualified name.
    if (!m_bySimpleName.contains(type->m_name)) m_bySimpleName.insert(type->m_name, type);
}

const TypeInfo* Registry::Builtin(TypeKind kind) const {
    // ByteArray is the last kind looked up in the table; the kinds after it give null.
    if (int(kind) > int(TypeKind::ByteArray)) return nullptr;
    return m_builtins[int(kind)];
}

const TypeInfo* Registry::FindType(QStringView qualifiedName) const {
    return m_byQualifiedName.value(qualifiedName.toString(), nullptr);
}

const TypeInfo* Registry::FindTypeBySimpleName(QStringView name) const {
    return m_bySimpleName.value(name.toString(), nullptr);
}

const ClassInfo* Registry::FindClass(const std::type_info& type) const {
    auto it = m_byCppType.find(std::type_index(type));
    return it == m_byCppType.end() ? nullptr : it->second;
}

const ClassInfo* Registry::ClassOf(const rtl::TObject* obj) const {
    if (!obj) return nullptr;
    // Takes the dynamic type of the object, not the declared one. An object whose own class was
    // never registered gives null, even when a base class of it is registered.
    const std::type_info& type = typeid(*obj);
    auto it = m_byTypeInfo.find(&type);
    if (it != m_byTypeInfo.end()) return it->second;
    return FindClass(type);  // type_info objects of one type may differ across shared objects
}

const TypeInfo* Registry::NullableOf(const TypeInfo* inner) {
    // Held over both the search and the insertion, so two threads asking for the same inner type
    // get one and the same TypeInfo. The inner type must not be null, as its name is read below.
    std::lock_guard lock(m_mutex);
    if (const TypeInfo* t = m_nullables.value(inner, nullptr)) return t;
    auto* t = new TypeInfo();
    m_owned.emplace_back(t);
    t->m_kind = TypeKind::Nullable;
    t->m_name = QStringLiteral("Nullable<%1>").arg(inner->QualifiedName());
    // The unit of our nullable type (rtl::Nullable), as the proxies have theirs: the
    // qualified name differs from the spellings of a nullable that the class-mapping
    // conversions accept, so a data type the library does not support stays refused.
    t->m_unit = QStringLiteral("Rtl");
    // For System.Integer the name is Nullable<System.Integer> and the qualified name
    // Rtl.Nullable<System.Integer>.
    t->m_qualifiedName = t->m_unit + QLatin1Char('.') + t->m_name;
    t->m_element = inner;
    m_nullables.insert(inner, t);
    AddType(t);
    return t;
}

const TypeInfo* Registry::ProxyOf(const TypeInfo* target) {
    std::lock_guard lock(m_mutex);
    if (const TypeInfo* t = m_proxies.value(target, nullptr)) return t;
    auto* t = new TypeInfo();
    m_owned.emplace_back(t);
    t->m_kind = TypeKind::Proxy;
    t->m_name = QStringLiteral("Proxy<%1>").arg(target->QualifiedName());
    t->m_unit = QStringLiteral("Orm");
    t->m_qualifiedName = t->m_unit + QLatin1Char('.') + t->m_name;
    t->m_element = target;
    m_proxies.insert(target, t);
    AddType(t);
    return t;
}

TypeInfo* Registry::DeclareEnum(const QString& name, const QString& unit, const QStringList& valueNames) {
    std::lock_guard lock(m_mutex);
    const QString qualified = unit + QLatin1Char('.') + name;
    if (m_byQualifiedName.contains(qualified)) {
        throw rtl::EArgumentException(QStringLiteral("Type %1 is already registered").arg(qualified));
    }
    auto* t = new TypeInfo();
    m_owned.emplace_back(t);
    t->m_kind = TypeKind::Enum;
    t->m_name = name;
    t->m_unit = unit;
    t->m_qualifiedName = qualified;
    // The order counts: the index of a name is its ordinal, as EnumNameOf and EnumOrdinalOf read
    // it.
    t->m_enumNames = valueNames;
    AddType(t);
    return t;
}

ClassInfo* Registry::DeclareClass(const QString& name, const QString& unit, const ClassInfo* parent,
                                  const std::type_info& cppType, FactoryFn factory, ClassKind kind) {
    std::lock_guard lock(m_mutex);
    const QString qualified = unit + QLatin1Char('.') + name;
    // Both the name and the C++ type must be new. A C++ type registered under two names would
    // leave ClassOf without a single answer for its objects.
    if (m_byQualifiedName.contains(qualified) || m_byCppType.count(std::type_index(cppType))) {
        throw rtl::EArgumentException(QStringLiteral("Class %1 is already registered").arg(qualified));
    }
    auto* c = new ClassInfo();
    m_owned.emplace_back(c);
    c->m_kind = TypeKind::Class;
    c->m_name = name;
    c->m_unit = unit;
    c->m_qualifiedName = qualified;
    c->m_parentClass = parent;
    c->m_classKind = kind;
    c->m_cppType = std::type_index(cppType);
    c->m_factory = factory;
    AddType(c);
    m_classList.push_back(c);
    m_byCppType.emplace(c->m_cppType, c);
    // Keeps the address only, which is sound for a typeid result because it lives until the
    // program ends. ClassOf tries this map first and falls back to comparing the types themselves.
    m_byTypeInfo.emplace(&cppType, c);
    return c;
}

ClassInfo* Registry::DeclareListClass(const QString& name, const QString& unit, const TypeInfo* element,
                                      const std::type_info& cppType, FactoryFn factory, const ListOps* ops) {
    // DeclareClass below locks the same mutex while this lock is held, so m_mutex must stay a
    // recursive one.
    std::lock_guard lock(m_mutex);
    const QString qualified = unit + QLatin1Char('.') + name;
    if (const TypeInfo* existing = m_byQualifiedName.value(qualified, nullptr)) {
        const ClassInfo* c = existing->AsClass();
        // Repeating a registration is fine if the C++ type is the same, and the first class is
        // returned. The same name for another C++ type, or for something that is not a class, is
        // an error.
        if (!c || c->m_cppType != std::type_index(cppType)) {
            throw rtl::EArgumentException(QStringLiteral("Type %1 is already registered").arg(qualified));
        }
        return const_cast<ClassInfo*>(c);
    }
    ClassInfo* c = DeclareClass(name, unit, m_root, cppType, factory, ClassKind::List);
    c->m_element = element;
    c->m_listOps = ops;
    return c;
}

FieldInfo* Registry::AddField(ClassInfo* owner, const QString& name, const TypeInfo* type, GetterFn get,
                              SetterFn set, AddressFn address, bool constructedEmpty) {
    std::lock_guard lock(m_mutex);
    auto* f = new FieldInfo();
    m_owned.emplace_back(f);
    f->m_name = name;
    f->m_parent = owner;
    f->m_type = type;
    f->m_get = get;
    f->m_set = set;
    f->m_address = address;
    f->m_constructedEmpty = constructedEmpty;
    QString key = name;
    // Derives the default JSON key by dropping a leading F and lowering the first letter that is
    // left: FName gives name, FID gives iD, Total gives total. A name that is just F keeps its
    // letter and gives f.
    if (key.size() > 1 && key.startsWith(QLatin1Char('F'))) key.remove(0, 1);
    if (!key.isEmpty()) key[0] = QChar(FoldAscii(key[0].unicode()));
    f->m_jsonKey = key;
    owner->m_ownFields.push_back(f);
    return f;
}

PropertyInfo* Registry::AddProperty(ClassInfo* owner, const QString& name, const TypeInfo* type, GetterFn get,
                                    SetterFn set, const FieldInfo* field) {
    std::lock_guard lock(m_mutex);
    auto* p = new PropertyInfo();
    m_owned.emplace_back(p);
    p->m_name = name;
    p->m_parent = owner;
    p->m_type = type;
    p->m_get = get ? get : &ReadWriteOnlyProperty;
    // Records whether a getter was really given, since m_get is never null after the line above.
    p->m_readable = get != nullptr;
    p->m_set = set;
    p->m_field = field;
    owner->m_ownProperties.push_back(p);
    return p;
}

FieldInfo* Registry::AddStoredField(ClassInfo* owner, const QString& name, const TypeInfo* type, AddressFn address,
                                    bool constructedEmpty) {
    // The address is the only way to such a field, as it is registered without getter and setter;
    // the type must be one that can be stored by its kind.
    if (!IsStoredValueType(type) || !address)
        throw rtl::EArgumentException(QStringLiteral("Field %1 cannot be stored by its kind").arg(name));
    FieldInfo* f = AddField(owner, name, type, nullptr, nullptr, address, constructedEmpty);
    f->m_stored = true;
    return f;
}

FieldInfo* Registry::AddSparseField(ClassInfo* owner, const QString& name, const TypeInfo* type, AddressFn address,
                                    ReadAddressFn readAddress, bool constructedEmpty) {
    // Only a nullable type will do, because a slot that was never written has to be able to stand
    // for null.
    if (!type || !type->IsNullable() || !readAddress)
        throw rtl::EArgumentException(QStringLiteral("Field %1 cannot be held as a sparse slot").arg(name));
    FieldInfo* f = AddStoredField(owner, name, type, address, constructedEmpty);
    f->m_readAddress = readAddress;
    return f;
}

PropertyInfo* Registry::AddFieldProperty(ClassInfo* owner, const QString& name, const TypeInfo* type, SetterFn set,
                                         const FieldInfo* field) {
    if (!field || !field->IsStored())
        throw rtl::EArgumentException(QStringLiteral("Property %1 needs a stored field").arg(name));
    // The function is passed only so that AddProperty sees a getter and counts the property as
    // readable. m_readsField then says that the value comes from the field. Passing null here
    // would make the property write-only.
    PropertyInfo* p = AddProperty(owner, name, type, &ReadWriteOnlyProperty, set, field);
    p->m_readsField = true;
    return p;
}

MethodInfo* Registry::AddMethod(ClassInfo* owner, const QString& name, std::vector<ParamInfo> params,
                                const TypeInfo* result, InvokeFn invoke, bool isStatic) {
    std::lock_guard lock(m_mutex);
    auto* m = new MethodInfo();
    m_owned.emplace_back(m);
    m->m_name = name;
    m->m_parent = owner;
    m->m_params = std::move(params);
    m->m_result = result;
    m->m_invoke = invoke;
    m->m_static = isStatic;
    // Names are not checked for duplicates, so overloads can be registered under one name; their
    // order here decides which one FindMethod gives.
    owner->m_ownMethods.push_back(m);
    return m;
}

void Registry::AddAttribute(RttiObject* element, TCustomAttribute* attribute) {
    std::lock_guard lock(m_mutex);
    m_attributes.emplace_back(attribute);
    element->m_attributes.push_back(attribute);
    if (auto* f = dynamic_cast<FieldInfo*>(element)) {
        // Replaces the key that AddField derived from the name. With several such attributes on
        // one field the last one added wins.
        if (auto* json = dynamic_cast<const JSONNameAttribute*>(attribute)) f->m_jsonKey = json->name;
    }
}

// Rebuilds the merged lists of all classes from their own members, so it may be called again after
// each batch of registrations. Each call empties and refills those lists, so iterators into them
// do not survive it.
void Registry::EndRegistration() {
    std::lock_guard lock(m_mutex);
    for (const ClassInfo* cc : m_classList) {
        auto* c = const_cast<ClassInfo*>(cc);
        c->m_allAttributes.clear();
        c->m_fields.clear();
        c->m_properties.clear();
        c->m_methods.clear();
        c->m_fieldMap.clear();
        c->m_propertyMap.clear();
        c->m_methodMap.clear();
        c->m_subclasses.clear();
        // Goes from the class up to the root. The maps filled below depend on this order: if a
        // class and its parent both have a method Clear, the class's own comes first and is the
        // one kept.
        for (const ClassInfo* a = c; a; a = a->m_parentClass) {
            c->m_allAttributes.insert(c->m_allAttributes.end(), a->m_attributes.begin(), a->m_attributes.end());
            c->m_fields.insert(c->m_fields.end(), a->m_ownFields.begin(), a->m_ownFields.end());
            c->m_properties.insert(c->m_properties.end(), a->m_ownProperties.begin(), a->m_ownProperties.end());
            c->m_methods.insert(c->m_methods.end(), a->m_ownMethods.begin(), a->m_ownMethods.end());
        }
        // First match wins: own members before inherited ones, earlier before later.
        for (const FieldInfo* f : c->m_fields) c->m_fieldMap.try_emplace(f->Name(), f);
        for (const PropertyInfo* p : c->m_properties) c->m_propertyMap.try_emplace(p->Name(), p);
        for (const MethodInfo* m : c->m_methods) c->m_methodMap.try_emplace(m->Name(), m);
    }
    // A loop of its own, so that all subclass lists are empty before the first is filled; in the
    // loop above, a later clear could wipe entries already made. Only direct subclasses are
    // entered.
    for (const ClassInfo* c : m_classList) {
        if (c->m_parentClass) const_cast<ClassInfo*>(c->m_parentClass)->m_subclasses.push_back(c);
    }
}

// ---- generic type names -----------------------------------------------------------

bool IsGenericTypeOf(const TypeInfo* type, QStringView baseTypeName) {
    if (!type) return false;
    const QString& name = type->Name();
    // The length test comes first so that the index after the base name is inside the string: for
    // TList the name needs at least 7 characters. Only the type's own name counts, so
    // TObjectList<X> is not a TList here, and parent classes are not looked at.
    return name.size() > baseTypeName.size() + 1 && name.startsWith(baseTypeName) &&
           name[baseTypeName.size()] == QLatin1Char('<') && name.endsWith(QLatin1Char('>'));
}

bool IsGenericTList(const TypeInfo* type) { return IsGenericTypeOf(type, u"TList"); }

QStringList GenericArgumentNames(QStringView typeName) {
    QStringList pieces;
    const qsizetype open = typeName.indexOf(QLatin1Char('<'));
    if (open < 0 || !typeName.endsWith(QLatin1Char('>'))) return pieces;
    // The text between the first < and the final >: for TList<A>, 8 characters with < at 5, one
    // character from position 6.
    const QStringView text = typeName.mid(open + 1, typeName.size() - open - 2);
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Commas split only at depth 0. From TMap<System.string,TList<A,B>> the comma at position
        // 13 of the inner text ends System.string, while the one inside TList<A,B> is met at depth
        // 1 and stays in the second piece.
        if (c == QLatin1Char('<')) ++depth;
        else if (c == QLatin1Char('>')) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            pieces << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    // The last argument has no comma after it; for a single argument this is the only piece.
    pieces << text.mid(start).trimmed().toString();
    return pieces;
}

std::vector<const TypeInfo*> GetGenericArguments(const TypeInfo* type) {
    std::vector<const TypeInfo*> result;
    const Registry& registry = Registry::Instance();
    // Climbs to the nearest class whose name carries arguments, so a plain class derived from
    // TList<X> answers with X. A null type gives an empty result.
    for (const TypeInfo* t = type; t; t = t->AsClass() ? t->AsClass()->ParentClass() : nullptr) {
        const QStringList pieces = GenericArgumentNames(t->Name());
        if (pieces.isEmpty()) continue;
        for (const QString& piece : pieces) {
            const TypeInfo* found = registry.FindType(piece);
            if (!found) found = registry.FindTypeBySimpleName(piece);
            // A name that neither lookup knows is entered as null, so that positions still match
            // the arguments. Callers have to test each entry.
            result.push_back(found);
        }
        break;
    }
    return result;
}

// True for a type with filled-in arguments as well, and for a class that merely inherits from one,
// since the arguments are sought along the parents.
bool IsGenericTypeDefinition(const TypeInfo* type) { return !GetGenericArguments(type).empty(); }

QString GetGenericTypeDefinition(const TypeInfo* type, bool includeUnitName) {
    if (!type) return QString();
    // Reads the type's own name only. For a plain class derived from TList<X> the result is empty,
    // although IsGenericTypeDefinition answers true for it.
    const QStringList pieces = GenericArgumentNames(type->Name());
    if (pieces.isEmpty()) return QString();
    const QString& name = includeUnitName ? type->QualifiedName() : type->Name();
    QString result = name.left(name.indexOf(QLatin1Char('<')) + 1);
    // One argument becomes T, several are numbered: TList<System.string> gives TList<T>, and
    // TMap<A,B> gives TMap<T1,T2>.
    if (pieces.size() == 1) {
        result += QLatin1Char('T');
    } else {
        for (int i = 0; i < pieces.size(); ++i) {
            if (i) result += QLatin1Char(',');
            result += QStringLiteral("T%1").arg(i + 1);
        }
    }
    result += QLatin1Char('>');
    return result;
}

}  // namespace meta

namespace meta {

uint64_t NextListStamp() noexcept {
    // Starts at 1: 0 is never a list's stamp.
    static std::atomic<uint64_t> last{0};
    // The atomic addition alone makes the numbers unique, so relaxed order will do; the order
    // between a stamp and the list's content comes from the release store in TListChange.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Never returns, and the lists rely on that: after their check they use the index as valid. Last
// on an empty list arrives here with index -1, First with 0.
void RaiseListIndexError(int index, int count) {
    Q_UNUSED(count);
    throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace meta
