#pragma once
// The mapping explorer: what generic code (object cloner, object-graph writer and
// reader) asks of the mapping: the mapped members of a class, their associations,
// member values through and around the lazy holders, list objects, identifiers and
// new instances. It reads and writes fields directly (never through setters).

#include "platform/orm/Mapping.h"
#include "platform/orm/Proxy.h"

#include <memory>
#include <vector>

namespace orm {

// A list object seen through its class's list operations.
class TListView {
public:
    TListView(rtl::TObject* list, const meta::ListOps* ops) : m_list(list), m_ops(ops) {}
    int Count() const { return m_ops->count(m_list); }
    rtl::TObject* Item(int index) const { return m_ops->get(m_list, index).AsObject(); }
    void Clear() { m_ops->clear(m_list); }
    void Add(rtl::TObject* item) { m_ops->add(m_list, meta::TValue(item)); }
    rtl::TObject* List() const { return m_list; }

private:
    rtl::TObject* m_list;
    const meta::ListOps* m_ops;
};

// One member and its value as stored: for a lazy member the holder's current
// object (nothing is loaded) and the holder itself.
struct TMemberValue {
    const TRttiOptimization* member;
    meta::TValue value;
    ProxyBase* proxy;  // null unless the member is lazy
};

class TMappingExplorer {
public:
    explicit TMappingExplorer(std::shared_ptr<const TMapping> mapping) : m_mapping(std::move(mapping)) {}
    // An explorer of the registry's current mapping.
    static const TMappingExplorer& Default();

    const TMapping& Mapping() const { return *m_mapping; }
    bool IsEntity(const meta::ClassInfo* cls) const { return m_mapping->Find(cls) != nullptr; }

    // The mapped members of a class: with its ancestors' members (the identifier
    // first, then root ancestor down to the class), or only the ones it declares.
    // Raises EUnmappedError for a class that is not mapped.
    const std::vector<const TRttiOptimization*>& GetClassStateMembers(const meta::ClassInfo* cls,
                                                                      bool includeParents = true) const;
    // The member of that field name (ASCII case ignored), or null.
    const TRttiOptimization* FindMember(const meta::ClassInfo* cls, QStringView memberName) const;
    // The association of a reference or list member, or null.
    const TAssociation* GetAssociationByMember(const TRttiOptimization* member) const {
        return member->Association();
    }

    // The member's value through its lazy holder (reading loads it).
    meta::TValue GetMemberValue(const rtl::TObject* obj, const TRttiOptimization* member) const;
    // Writes the member; a lazy reference then holds the object, loaded. Lists are
    // filled through AsList, not replaced (raises meta::EPropertyError).
    void SetMemberValue(rtl::TObject* obj, const TRttiOptimization* member, const meta::TValue& value) const;
    // The stored value without loading: for a lazy reference the object it holds now
    // (null when not loaded), for a lazy list its list object.
    meta::TValue GetValue(const rtl::TObject* obj, const TRttiOptimization* member) const;
    // Copies the stored value of `source`'s member into `target`'s: a lazy member as
    // its holder (controller, load key, loaded state and, for a reference, the object).
    void CopyValue(const rtl::TObject* source, rtl::TObject* target, const TRttiOptimization* member) const;
    // Every mapped member with its stored value, in member order.
    std::vector<TMemberValue> GetMemberValues(const rtl::TObject* obj) const;

    // The lazy holder of a member, or null when the member is not lazy.
    ProxyBase* GetProxy(const rtl::TObject* obj, const TRttiOptimization* member) const;
    bool IsProxyLoaded(const rtl::TObject* obj, const TRttiOptimization* member) const;
    // Load information of an unloaded lazy member; False when loaded or not lazy.
    bool GetProxyInfo(const rtl::TObject* obj, const TRttiOptimization* member, ProxyInfo& info) const;
    // Loads the member's holder now (a database read when it is not loaded) and
    // returns the member's value.
    meta::TValue ForceLoad(const rtl::TObject* owner, const TRttiOptimization* member) const;
    // Makes a lazy reference hold `value`, loaded. For a lazy list `value` must be the
    // holder's own list object (or null): the list object of a holder never changes.
    void SetProxyValue(rtl::TObject* obj, const TRttiOptimization* member, rtl::TObject* value) const;

    // List classes and list objects.
    static bool IsList(const meta::TypeInfo* type) { return type && type->IsList(); }
    // The object as a list; raises EUnmappedError when its class is not a list class.
    static TListView AsList(rtl::TObject* list);

    // Identifiers.
    meta::TValue GetIdValue(const rtl::TObject* obj) const;
    // Sets the identifier: a GUID, its text, or null/empty for the empty GUID.
    void SetIdValue(rtl::TObject* obj, const meta::TValue& value) const;

    // A new object of the class, constructed as the manager constructs entities.
    static rtl::TObject* CreateInstance(const meta::ClassInfo* cls);

private:
    std::shared_ptr<const TMapping> m_mapping;
};

}  // namespace orm
