/*
 * Gives generic access to the mapped members of objects through field metadata, with the mapping
 * as the only state an explorer holds. Member access turns on GetProxy: a null result means a
 * plain field, handled through the field's own GetValue and SetValue, while a holder is read or
 * changed in place. In-place changes go around the field's change reporting, so each such write
 * here first opens a TChangeWrite on the object. Object manager code uses the same methods to
 * merge objects and to take back assigned identifiers.
 */
#include "platform/orm/MappingExplorer.h"

#include "platform/orm/Exceptions.h"

#include <mutex>

namespace orm {

namespace {

// `obj` as it notes its changes, for a holder written in place (the registry's writes
// mark the object themselves); null when its class does not.
meta::TChangeTracked* TrackedOf(rtl::TObject* obj) {
    const meta::ClassInfo* cls = meta::ClassOf(obj);
    return cls ? cls->ChangeTracked(obj) : nullptr;
}

}  // namespace

const TMappingExplorer& TMappingExplorer::Default() {
    static std::mutex mutex;
    static std::shared_ptr<const TMapping> mapping;
    static std::unique_ptr<TMappingExplorer> explorer;
    std::lock_guard lock(mutex);
    std::shared_ptr<const TMapping> current = TMapping::Current();
    // The static `mapping` also keeps the compared mapping alive, so a new mapping can never
    // appear at the old address and pass for the same one.
    if (current != mapping) {
        // Explorers handed out before stay valid: they hold their own mapping and
        // are kept for the rest of the run.
        static std::vector<std::unique_ptr<TMappingExplorer>> retired;
        if (explorer) retired.push_back(std::move(explorer));
        mapping = current;
        explorer = std::make_unique<TMappingExplorer>(current);
    }
    return *explorer;
}

// The returned vector belongs to the mapping, so the reference is good only while something, such
// as this explorer, holds that mapping.
const std::vector<const TRttiOptimization*>& TMappingExplorer::GetClassStateMembers(const meta::ClassInfo* cls,
                                                                                  bool includeParents) const {
    const TClassMapping& m = m_mapping->Get(cls);
    return includeParents ? m.Members() : m.OwnMembers();
}

const TRttiOptimization* TMappingExplorer::FindMember(const meta::ClassInfo* cls, QStringView memberName) const {
    const TClassMapping* m = m_mapping->Find(cls);
    return m ? m->FindMember(memberName) : nullptr;
}

meta::TValue TMappingExplorer::GetMemberValue(const rtl::TObject* obj, const TRttiOptimization* member) const {
    return member->Field()->GetValue(obj);
}

void TMappingExplorer::SetMemberValue(rtl::TObject* obj, const TRttiOptimization* member,
                                      const meta::TValue& value) const {
    // The identifier takes its own path because SetIdValue also turns an empty or null value into
    // the empty GUID.
    if (member->IsId()) {
        SetIdValue(obj, value);
        return;
    }
    member->Field()->SetValue(obj, value);
}

ProxyBase* TMappingExplorer::GetProxy(const rtl::TObject* obj, const TRttiOptimization* member) const {
    // This test must come before the cast: only a lazy member's field has a ProxyBase at its
    // address.
    if (!member->IsProxy()) return nullptr;
    return static_cast<ProxyBase*>(member->Field()->UnreportedAddress(const_cast<rtl::TObject*>(obj)));
}

meta::TValue TMappingExplorer::GetValue(const rtl::TObject* obj, const TRttiOptimization* member) const {
    if (ProxyBase* proxy = GetProxy(obj, member)) {
        meta::TValue v(proxy->RawObject());
        // The raw pointer alone does not tell the declared type, so the value is given the
        // member's type, also when the holder is empty.
        v.SetType(member->MemberType());
        return v;
    }
    return member->Field()->GetValue(obj);
}

void TMappingExplorer::CopyValue(const rtl::TObject* source, rtl::TObject* target,
                                 const TRttiOptimization* member) const {
    if (ProxyBase* from = GetProxy(source, member)) {
        const meta::TChangeWrite changing(TrackedOf(target));
        GetProxy(target, member)->AssignHolder(*from);
        return;
    }
    if (member->IsList()) {
        // A list held by value: the target takes the same entries.
        TListView to = AsList(member->Field()->GetValue(target).AsObject());
        TListView from = AsList(member->Field()->GetValue(source).AsObject());
        // With one shared list, the Clear below would empty the source before its entries were
        // read.
        if (to.List() == from.List()) return;
        // Entries are taken over as pointers in order, not cloned: a target [X] and a source [A,
        // B] end as [A, B], both lists naming the same objects.
        to.Clear();
        for (int i = 0; i < from.Count(); ++i) to.Add(from.Item(i));
        return;
    }
    SetMemberValue(target, member, member->Field()->GetValue(source));
}

std::vector<TMemberValue> TMappingExplorer::GetMemberValues(const rtl::TObject* obj) const {
    const TClassMapping& m = m_mapping->GetOf(obj);
    std::vector<TMemberValue> values;
    values.reserve(m.Members().size());
    for (const TRttiOptimization* member : m.Members()) values.push_back({member, GetValue(obj, member), GetProxy(obj, member)});
    return values;
}

bool TMappingExplorer::IsProxyLoaded(const rtl::TObject* obj, const TRttiOptimization* member) const {
    ProxyBase* proxy = GetProxy(obj, member);
    // A member that is not lazy counts as loaded.
    return !proxy || proxy->IsLoaded();
}

bool TMappingExplorer::GetProxyInfo(const rtl::TObject* obj, const TRttiOptimization* member, ProxyInfo& info) const {
    ProxyBase* proxy = GetProxy(obj, member);
    return proxy && proxy->GetProxyInfo(info);
}

meta::TValue TMappingExplorer::ForceLoad(const rtl::TObject* owner, const TRttiOptimization* member) const {
    if (ProxyBase* proxy = GetProxy(owner, member)) proxy->Load();
    return GetValue(owner, member);
}

void TMappingExplorer::SetProxyValue(rtl::TObject* obj, const TRttiOptimization* member, rtl::TObject* value) const {
    ProxyBase* proxy = GetProxy(obj, member);
    if (!proxy)
        throw EUnmappedError(QStringLiteral("%1 is not a lazy member").arg(member->MemberName()));
    // A list holder is only checked, never changed: null and its own list both pass without
    // effect.
    if (proxy->IsList()) {
        if (value && value != proxy->RawObject()) meta::TValue::RaiseInvalidCast();
        return;
    }
    const meta::TChangeWrite changing(TrackedOf(obj));
    proxy->AssignObject(value);
    // Without a controller the object held decides the stored column. If one stayed, a loaded
    // holder set to null would still give its old load key in ManagerCore::ReferenceCell, and the
    // link would remain in the row.
    proxy->SetController(nullptr);
}

TListView TMappingExplorer::AsList(rtl::TObject* list) {
    const meta::ClassInfo* cls = meta::ClassOf(list);
    if (!cls || !cls->IsList()) throw EUnmappedError(QStringLiteral("The object is not a list"));
    return TListView(list, cls->ListOperations());
}

meta::TValue TMappingExplorer::GetIdValue(const rtl::TObject* obj) const {
    if (!obj) return meta::TValue();
    return meta::TValue(IdOf(m_mapping->GetOf(obj), obj));
}

// A manager finds a held object by the identifier it was registered with; writing a new one here
// does not move that registration.
void TMappingExplorer::SetIdValue(rtl::TObject* obj, const meta::TValue& value) const {
    const TClassMapping& m = m_mapping->GetOf(obj);
    const meta::FieldInfo* field = m.IdMember()->Field();
    const meta::TChangeWrite changing(field->ChangeTrackedOf(obj));
    *static_cast<rtl::TGUID*>(field->UnreportedAddress(obj)) = value.IsEmptyOrNull() ? rtl::TGUID() : value.AsGuid();
}

// The new object belongs to the caller.
rtl::TObject* TMappingExplorer::CreateInstance(const meta::ClassInfo* cls) {
    if (!cls) throw EUnmappedError(QStringLiteral("No class given"));
    return cls->CreateInstance();
}

}  // namespace orm
