/*
 * Builds script bindings from the class descriptions of the meta registry. The binding's
 * constructor flattens properties, fields and methods into one member table with a parallel list
 * of entries; calls and property accesses then pick the entry by member index and convert values
 * on the way in and out. Finished bindings are cached for the whole process and shared between
 * interpreters. Defining one class also walks the classes its members refer to, so that objects
 * reached through it have bindings too.
 */
#include "platform/script/RegistryBinding.h"

#include "platform/meta/Registry.h"

#include <QSet>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace script {

namespace {

using meta::TValue;
using meta::TypeKind;
using rtl::Variant;

// The prefix alone decides, in any case, so "CreateList" and "created" both match. The binding's
// constructor therefore also requires a static method that returns a class before it treats one as
// a script constructor.
bool StartsWithCreate(const QString& name) {
    return name.startsWith(QLatin1String("Create"), Qt::CaseInsensitive);
}

// A script value as the value of a member of the declared type.
TValue ToValue(const Variant& v, const meta::TypeInfo* type) {
    // Without a declared type there is nothing to check against, so the value keeps its own type.
    if (!type) return TValue::FromVariant(v);
    switch (type->Kind()) {
        case TypeKind::UInt32:
            // Negative 32-bit integers stand for their two's-complement value, so the
            // signed colour constants can be passed where a colour is unsigned.
            if (const int32_t* i = v.IfInt32()) return TValue(static_cast<uint32_t>(*i));
            // The accepted range joins the signed and unsigned 32-bit ranges: -1 becomes
            // 4294967295, and 4294967295 stays as it is. A value such as 4294967296 is not cut
            // down here but falls to the general conversion at the end.
            if (const int64_t* i = v.IfInt64();
                i && *i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<uint32_t>::max())
                return TValue(static_cast<uint32_t>(*i));
            break;
        case TypeKind::Char:
            // An empty text gives the null character instead of an error. Values that are not
            // texts go to the general conversion.
            if (const QString* text = v.IfString()) {
                if (text->size() > 1)
                    throw rtl::EConvertError(
                        QStringLiteral("A single character expected but a text of length %1 found").arg(text->size()));
                return TValue(text->isEmpty() ? QChar() : text->at(0));
            }
            break;
        case TypeKind::Enum: {
            // Only the ordinals the enumeration has: code reading the member relies on it.
            const int64_t ordinal = v.AsInt64();
            // With three names the ordinals 0 to 2 pass, while -1 and 3 raise. The test is done in
            // 64 bits, before the narrowing below could turn a large number into a valid ordinal.
            if (ordinal < 0 || ordinal >= type->EnumNames().size())
                throw rtl::EConvertError(
                    QStringLiteral("Value %1 is out of the range of %2").arg(ordinal).arg(type->Name()));
            return TValue(static_cast<int32_t>(ordinal));
        }
        case TypeKind::Class:
        case TypeKind::Proxy: {
            // Empty and null both become a null reference, so a script can pass "no object" for a
            // class parameter.
            if (v.IsEmptyOrNull()) return TValue(static_cast<rtl::TObject*>(nullptr));
            // For a lazy reference the class to check is that of its target, not of the wrapper.
            // The result can be null, which is why the message below falls back to the type's own
            // name.
            const meta::ClassInfo* expected =
                type->IsProxy() && type->ElementType() ? type->ElementType()->AsClass() : type->AsClass();
            if (!v.IsObject())
                throw meta::EInvalidCast(QStringLiteral("Object of class %1 expected but %2 found")
                                             .arg(expected ? expected->Name() : type->Name(),
                                                  rtl::VarTypeName(v.VarType())));
            rtl::TObject* object = v.AsObject();
            // Objects of registered classes are checked here for a clear message; the
            // member's own conversion checks the others.
            const meta::ClassInfo* actual = meta::ClassOf(object);
            // The check is skipped when the object is null or when either class is unknown to the
            // registry.
            if (object && expected && actual && !actual->InheritsFrom(expected))
                throw meta::EInvalidCast(
                    QStringLiteral("Object of class %1 expected but %2 found").arg(expected->Name(), actual->Name()));
            return TValue(object);
        }
        default:
            break;
    }
    return TValue::FromVariant(v);
}

Variant ToScript(const TValue& v) { return v.AsVariant(); }

// A member that holds an object reference (a lazy reference included).
bool HoldsObject(const meta::TypeInfo* type) {
    return type && (type->IsClass() || type->IsProxy());
}

// A list whose elements are objects.
bool IsObjectList(const meta::ClassInfo* cls) { return cls->IsList() && HoldsObject(cls->ElementType()); }

// Whether a value is an object reference or an array holding one, at any depth.
bool ContainsObject(const Variant& value) {
    // An explicit stack replaces recursion, so deeply nested arrays cannot exhaust the call stack.
    // It holds pointers into the caller's value, which stays unchanged during the walk, so no
    // element is copied.
    std::vector<const Variant*> pending{&value};
    while (!pending.empty()) {
        const Variant* v = pending.back();
        pending.pop_back();
        if (v->IsObject()) return true;
        if (!v->IsArray()) continue;
        if (v->DimCount() == 1) {
            const rtl::VarArrayBound b = v->Bounds(1);
            for (int i = b.Low; i <= b.High; ++i) pending.push_back(&(*v)[i]);
        } else {
            // One index per dimension, starting at the low bounds, since arrays need not begin at
            // 0.
            QVector<int> at;
            for (int d = 1; d <= v->DimCount(); ++d) at.push_back(v->LowBound(d));
            // Walks every element of a multi-dimensional array in index order.
            for (;;) {
                pending.push_back(&v->At(at));
                int d = v->DimCount() - 1;
                // Counts up like an odometer, last dimension fastest. With bounds 0..1 and 0..2
                // the order is [0,0], [0,1], [0,2], and then the last index passes 2, returns to 0
                // and carries into the first, giving [1,0]. After [1,2] the carry runs past the
                // first dimension, d becomes -1 and the walk ends. Positions in the index list
                // count from 0 but dimensions from 1, hence d + 1.
                while (d >= 0 && ++at[d] > v->HighBound(d + 1)) {
                    at[d] = v->LowBound(d + 1);
                    --d;
                }
                if (d < 0) break;
            }
        }
    }
    return false;
}

// Host objects keep no references to what a script passes in: the object could be
// the script's own, freed with its run, or it would get a second owner.
void CheckStorable(const Variant& value, const QString& member) {
    if (ContainsObject(value))
        throw meta::EPropertyError(QStringLiteral("'%1' cannot hold an object").arg(member));
}

// Binding of one registry class. Nothing changes after construction, which is what lets one
// instance be shared by many interpreters. A member's index in the base class's table is also the
// position of its entry in m_entries, and all access methods depend on that match.
class RegistryHostClass final : public HostClassBase {
public:
    // The order of the sections sets the precedence: properties, fields, methods, then the added
    // Items and Create. The first member to take a folded name keeps it. The creatable flag
    // decides whether scripts see any constructor.
    RegistryHostClass(const meta::ClassInfo* cls, bool creatable) : m_class(cls) {
        // The members are collected first (overloads change the argument counts),
        // then handed to the base class's table in order.
        std::vector<HostMember> members;
        // A separate index is needed while collecting, because the base class's table stays empty
        // until the last step.
        QHash<QString, int> names;
        auto find = [&](const QString& name) { return names.value(FoldIdentifier(name), -1); };
        // Appends to both lists at once, which keeps them parallel; adding to one alone would
        // shift every later entry.
        auto add = [&](HostMember member, Entry entry) {
            names.insert(FoldIdentifier(member.Name), static_cast<int>(members.size()));
            members.push_back(std::move(member));
            m_entries.push_back(std::move(entry));
            return static_cast<int>(members.size()) - 1;
        };
        QSet<const meta::FieldInfo*> covered;
        for (const meta::PropertyInfo* p : cls->Properties()) {
            // Recorded before the test for hidden names, so the backing field of a hidden property
            // does not show up under its own name either.
            if (p->Field()) covered.insert(p->Field());
            if (find(p->Name()) >= 0) continue;  // hidden by a member of a derived class
            HostMember m;
            m.Name = p->Name();
            m.Kind = MemberKind::Property;
            m.Readable = p->IsReadable();
            // A property holding an object can be read, so scripts can reach the object, but not
            // replaced, whatever the registry allows.
            m.Writable = p->IsWritable() && !HoldsObject(p->PropertyType());
            add(std::move(m), Entry{Source::Property, p, nullptr, {}});
        }
        for (const meta::FieldInfo* f : cls->Fields()) {
            if (covered.contains(f) || find(f->Name()) >= 0) continue;
            HostMember m;
            m.Name = f->Name();
            m.Kind = MemberKind::Property;
            // Readable keeps its default of true, so a field that cannot be written still appears
            // as a read-only property.
            m.Writable = f->CanWrite() && !HoldsObject(f->FieldType());
            add(std::move(m), Entry{Source::Field, nullptr, f, {}});
        }
        // Lists of objects are read-only for scripts: adding would give an object a
        // second owner, deleting would free objects that scripts may still hold.
        const bool readOnlyList = IsObjectList(cls);
        for (const meta::MethodInfo* method : cls->Methods()) {
            // Skipped methods get no member at all, so a script using one finds no such name. This
            // comparison is case-sensitive, unlike the lookup by folded name.
            if (readOnlyList && method->Name() != QLatin1String("GetItem") && method->Name() != QLatin1String("IndexOf"))
                continue;
            if (const int existing = find(method->Name()); existing >= 0) {
                // Another overload of a method met before; a property or field of the
                // name hides the method.
                Entry& e = m_entries[static_cast<size_t>(existing)];
                // Static and instance methods cannot share a member, because its kind says whether
                // a call needs an object. The first one met decides, and one of the other sort is
                // left out. The front element exists because method entries are created with one
                // overload.
                if (e.From == Source::Method && e.Overloads.front()->IsStatic() == method->IsStatic())
                    e.Overloads.push_back(method);
                continue;
            }
            HostMember m;
            m.Name = method->Name();
            if (!method->IsStatic()) {
                m.Kind = MemberKind::Method;
            } else if (StartsWithCreate(method->Name()) && method->ReturnType() && method->ReturnType()->AsClass()) {
                // Leaves the constructor out of the table instead of refusing the call later.
                if (!creatable) continue;
                m.Kind = MemberKind::Constructor;
            } else {
                m.Kind = MemberKind::ClassMethod;
            }
            add(std::move(m), Entry{Source::Method, nullptr, nullptr, {method}});
        }
        // Argument counts of methods, over all their overloads.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            if (e.From != Source::Method) continue;
            // Overloads with one and three parameters give the range 1 to 3. A call with two
            // arguments passes the count check against this range and is refused by Invoke, which
            // looks for an exact match.
            int low = std::numeric_limits<int>::max(), high = 0;
            for (const meta::MethodInfo* m : e.Overloads) {
                low = std::min(low, m->ParameterCount());
                high = std::max(high, m->ParameterCount());
            }
            members[i].MinArgs = low;
            members[i].MaxArgs = high;
        }
        // The default indexed property of lists and list-like classes.
        for (const meta::MethodInfo* method : cls->FindMethods(u"GetItem")) {
            if (!method->IsStatic() && method->ParameterCount() == 1 && method->ReturnType()) {
                m_getItem = method;
                break;
            }
        }
        for (const meta::MethodInfo* method : cls->FindMethods(u"SetItem")) {
            if (!method->IsStatic() && method->ParameterCount() == 2) {
                m_setItem = method;
                break;
            }
        }
        // A member already named Items wins. In that case m_items stays -1 and `object[i]` has no
        // default property to reach.
        if (m_getItem && find(QStringLiteral("Items")) < 0) {
            HostMember m;
            m.Name = QStringLiteral("Items");
            m.Kind = MemberKind::Property;
            // Exactly one index, as in `list.Items[2]` or `list[2]`.
            m.MinArgs = m.MaxArgs = 1;
            m.Writable = m_setItem != nullptr;
            m_items = add(std::move(m), Entry{Source::Items, nullptr, nullptr, {}});
        }
        // Offers a plain Create when no member has taken that name. A class that registers just
        // CreateList thus gets both, provided the registry can create it.
        if (creatable && cls->CanCreate() && find(QStringLiteral("Create")) < 0) {
            HostMember m;
            m.Name = QStringLiteral("Create");
            m.Kind = MemberKind::Constructor;
            add(std::move(m), Entry{Source::Factory, nullptr, nullptr, {}});
        }
        // Comes last because the argument counts were still changing above. Adding in the
        // collected order makes the indices given out by the base class equal to the positions in
        // m_entries.
        for (HostMember& m : members) AddMember(std::move(m));
    }

    QString ClassName() const override { return m_class->Name(); }
    std::type_index Type() const override { return m_class->CppType(); }
    bool IsInstance(const rtl::TObject& object) const override {
        // Objects of derived classes match as well, while an object whose class is not registered
        // matches no binding of this kind.
        const meta::ClassInfo* c = meta::ClassOf(&object);
        return c && c->InheritsFrom(m_class);
    }
    int DefaultProperty() const override { return m_items; }

    Variant Invoke(int member, rtl::TObject* self, Args args) const override {
        const Entry& e = m_entries[static_cast<size_t>(member)];
        // There are no arguments to pass on: this member keeps the default argument counts of 0.
        if (e.From == Source::Factory) return Variant(m_class->CreateInstance());
        if (e.From != Source::Method)
            throw meta::EInvocationError(QStringLiteral("'%1' is not a method").arg(Member(member).Name));
        const meta::MethodInfo* method = nullptr;
        // The argument count alone selects the overload. Of two with the same count the one
        // registered first is called, even if the types would suit the other better.
        for (const meta::MethodInfo* m : e.Overloads) {
            if (m->ParameterCount() == static_cast<int>(args.size())) {
                method = m;
                break;
            }
        }
        if (!method)
            throw meta::EInvocationError(QStringLiteral("No overload of '%1' takes %2 argument(s)")
                                             .arg(Member(member).Name)
                                             .arg(args.size()));
        const std::vector<meta::ParamInfo>& params = method->Parameters();
        std::vector<TValue> values;
        values.reserve(args.size());
        // The chosen method has exactly as many parameters as there are arguments, so both can be
        // read with the same index. A failed conversion raises before the method has run.
        for (size_t i = 0; i < args.size(); ++i) values.push_back(ToValue(args[i], params[i].type));
        TValue result = method->Invoke(method->IsStatic() ? nullptr : self, values);
        // A procedure has no return type and yields an empty value.
        return method->ReturnType() ? ToScript(result) : Variant();
    }

    Variant GetProperty(int member, rtl::TObject& self, Args indices) const override {
        const Entry& e = m_entries[static_cast<size_t>(member)];
        switch (e.From) {
            case Source::Property: return ToScript(e.Property->GetValue(&self));
            case Source::Field: return ToScript(e.Field->GetValue(&self));
            case Source::Items:
                // Reading the first index relies on the caller having checked the count against
                // the member, which asks for one.
                return ToScript(m_getItem->Invoke(&self, {ToValue(indices[0], m_getItem->Parameters()[0].type)}));
            default: break;
        }
        throw meta::EPropertyError(QStringLiteral("'%1' is not a property").arg(Member(member).Name));
    }

    void SetProperty(int member, rtl::TObject& self, Args indices, const Variant& value) const override {
        const Entry& e = m_entries[static_cast<size_t>(member)];
        // This flag already includes the rule that object properties and fields are read-only, so
        // it is tested before anything is converted.
        if (!Member(member).Writable)
            throw meta::EPropertyError(QStringLiteral("Property '%1' is read-only").arg(Member(member).Name));
        // Catches what the flag cannot: a member of a general type being given an object, directly
        // or inside an array.
        CheckStorable(value, Member(member).Name);
        switch (e.From) {
            case Source::Property: e.Property->SetValue(&self, ToValue(value, e.Property->PropertyType())); return;
            case Source::Field: e.Field->SetValue(&self, ToValue(value, e.Field->FieldType())); return;
            case Source::Items:
                if (!m_setItem) break;
                m_setItem->Invoke(&self, {ToValue(indices[0], m_setItem->Parameters()[0].type),
                                          ToValue(value, m_setItem->Parameters()[1].type)});
                return;
            default: break;
        }
        throw meta::EPropertyError(QStringLiteral("'%1' cannot be assigned").arg(Member(member).Name));
    }

private:
    // Tells which part of an entry is in use: the property, the field or the overloads. Items
    // works through m_getItem and m_setItem, and Factory through the class itself, so their
    // entries carry nothing more.
    enum class Source : uint8_t { Property, Field, Method, Items, Factory };
    struct Entry {
        Source From;
        const meta::PropertyInfo* Property;
        const meta::FieldInfo* Field;
        std::vector<const meta::MethodInfo*> Overloads;  // methods: by registration order
    };

    // Not owned. The class description must live as long as this binding, which the cache keeps
    // until the process ends.
    const meta::ClassInfo* m_class;
    std::vector<Entry> m_entries;  // by member index
    const meta::MethodInfo* m_getItem = nullptr;
    const meta::MethodInfo* m_setItem = nullptr;
    int m_items = -1;
};

// The classes a type refers to: the class itself, a lazy reference's target, a
// list's element class.
void CollectClasses(const meta::TypeInfo* type, std::vector<const meta::ClassInfo*>& out) {
    // Follows wrappers inwards: a lazy reference to a list of items leads to the list class and
    // then to the item class. The limit of four levels ends the loop even if a type leads back to
    // itself.
    for (int depth = 0; type && depth < 4; ++depth) {
        if (const meta::ClassInfo* c = type->AsClass()) out.push_back(c);
        // A plain class ends the chain. A list goes on, because both its own class and that of its
        // elements are wanted.
        if (!type->IsProxy() && !type->IsList() && !type->IsNullable()) break;
        type = type->ElementType();
    }
}

}  // namespace

// Returns the shared binding of a class, building it on first request; a null class gives null.
std::shared_ptr<const IHostClass> RegisteredClass(const meta::ClassInfo* cls, bool creatable) {
    if (!cls) return nullptr;
    static std::mutex mutex;
    // Two maps, because the same class has different members with and without constructors.
    static std::unordered_map<const meta::ClassInfo*, std::shared_ptr<const IHostClass>> cache[2];
    // Held while a binding is built, so threads asking for the same class at once receive one
    // instance.
    std::lock_guard lock(mutex);
    auto& binding = cache[creatable ? 1 : 0][cls];
    // If building throws, the slot stays null and the next request tries again.
    if (!binding) binding = std::make_shared<RegistryHostClass>(cls, creatable);
    return binding;
}

// Defines the class and everything reachable from it through properties, fields, method results,
// parameters and list elements. The given class is defined first. The order matters, since an
// object without an exact match gets the first defined class that accepts it.
void DefineRegisteredClass(Interpreter& in, const meta::ClassInfo* cls, const CreationPolicy& mayCreate) {
    if (!cls) return;
    const meta::ClassInfo* root = meta::Registry::Instance().RootClass();
    std::vector<const meta::ClassInfo*> pending{cls};
    // Classes often refer to each other, such as a parent and its children; without this set the
    // walk would not end.
    std::unordered_set<const meta::ClassInfo*> seen;
    while (!pending.empty()) {
        const meta::ClassInfo* c = pending.back();
        pending.pop_back();
        // The root class would accept every object and hide the bindings of the
        // classes defined after it.
        if (!seen.insert(c).second || (c == root && c != cls)) continue;
        // The policy is asked for each class reached, not just the first. Without a policy,
        // creation is allowed for all of them.
        in.DefineClass(RegisteredClass(c, !mayCreate || mayCreate(c)));
        for (const meta::PropertyInfo* p : c->Properties()) CollectClasses(p->PropertyType(), pending);
        for (const meta::FieldInfo* f : c->Fields()) CollectClasses(f->FieldType(), pending);
        for (const meta::MethodInfo* m : c->Methods()) {
            CollectClasses(m->ReturnType(), pending);
            for (const meta::ParamInfo& p : m->Parameters()) CollectClasses(p.type, pending);
        }
        CollectClasses(c->ElementType(), pending);
    }
}

// False means the name is unknown or belongs to a type that is not a class; the interpreter is
// then left unchanged.
bool DefineRegisteredClass(Interpreter& in, const QString& className, const CreationPolicy& mayCreate) {
    const meta::TypeInfo* type = meta::Registry::Instance().FindTypeBySimpleName(className);
    const meta::ClassInfo* cls = type ? type->AsClass() : nullptr;
    if (!cls) return false;
    DefineRegisteredClass(in, cls, mayCreate);
    return true;
}

// Starts from the object's actual class, not from the type the caller holds it by. When that class
// is not registered the result is false and neither a class nor the name is added.
bool AddRegisteredObject(Interpreter& in, const QString& name, rtl::TObject* object, const CreationPolicy& mayCreate) {
    const meta::ClassInfo* cls = meta::ClassOf(object);
    if (!cls) return false;
    DefineRegisteredClass(in, cls, mayCreate);
    in.AddObject(name, object);
    return true;
}

}  // namespace script
