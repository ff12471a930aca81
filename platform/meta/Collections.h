#pragma once
// List objects as the model uses them: TList<T> holds values or references,
// TObjectList<T> owns the objects it holds. Both are objects themselves (a list
// member refers to one), registered as list classes so that reflection can count,
// read and fill them (ListOps) and find them by their generic names
// ("TList<System.string>", "TObjectList<PortalKF.BuildingFoundation.TIBF_Area>").

#include "platform/meta/Registry.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace meta {

[[noreturn]] void RaiseListIndexError(int index, int count);

// What every list shares: the object that holds it as stored content and is marked
// changed by each change of the list, before and after it (a TChangeWrite,
// ChangeReport.h). A store names it for the lists of the objects it records; other
// lists report to nobody.
// A new number for a list's change stamp, unique in the process.
uint64_t NextListStamp() noexcept;

class TListBase;

// One change of a list's content, for the life of the object: its owner's change write
// (TChangeWrite), and a new change stamp taken inside that write, so that a reader of
// the owner reads the stamp and the content of one state of the list.
class TListChange {
public:
    explicit TListChange(const TListBase& list) noexcept;
    TListChange(const TListChange&) = delete;
    TListChange& operator=(const TListChange&) = delete;

private:
    TChangeWrite m_write;
};

class TListBase : public rtl::TObject {
public:
    TChangeTracked* ChangeOwner() const { return m_changeOwner.load(std::memory_order_acquire); }
    // Answers the owner it had. A store names the owner under its lock while the list
    // may be changed on another thread: the owner is an atomic.
    TChangeTracked* SetChangeOwner(TChangeTracked* owner) {
        return m_changeOwner.exchange(owner, std::memory_order_acq_rel);
    }
    // The owner, named by the constructor of the object that holds the list (no other
    // thread sees the list yet).
    void InitChangeOwner(TChangeTracked* owner) { m_changeOwner.store(owner, std::memory_order_relaxed); }

    // Unique among lists and taken anew by every change of the content: the same stamp
    // read twice means the same list, unchanged in between. Read in a read of the
    // owner (TChangeRead), with the content it stamps.
    uint64_t ChangeStamp() const noexcept { return m_stamp.load(std::memory_order_acquire); }

protected:
    TListBase() = default;
    // A copy is a list of its own, held by nobody yet; an assignment changes the list
    // (the derived list reports it) and keeps the list's change owner.
    TListBase(const TListBase& other) : rtl::TObject(other) {}
    TListBase& operator=(const TListBase& other) {
        rtl::TObject::operator=(other);
        return *this;
    }
    // One change of the list, for the life of the returned object: the owner's change
    // write, so that the list is not changed while a reader of the owner reads it, and
    // a new change stamp.
    TListChange ListChange() const noexcept { return TListChange(*this); }

private:
    friend class TListChange;
    std::atomic<TChangeTracked*> m_changeOwner{nullptr};
    mutable std::atomic<uint64_t> m_stamp{NextListStamp()};
};

inline TListChange::TListChange(const TListBase& list) noexcept : m_write(list.ChangeOwner()) {
    list.m_stamp.store(NextListStamp(), std::memory_order_release);
}

template <class T>
class TList : public TListBase {
public:
    using value_type = T;

    TList() = default;
    TList(std::initializer_list<T> items) : m_items(items) {}
    TList(const TList&) = default;
    TList& operator=(const TList& other) {
        if (this == &other) return *this;
        const TListChange changing = ListChange();
        TListBase::operator=(other);
        m_items = other.m_items;
        return *this;
    }

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    // Bounds-checked access; an index outside 0..Count-1 raises rtl::EListError.
    const T& operator[](int index) const { Check(index); return m_items[size_t(index)]; }
    T GetItem(int index) const { Check(index); return m_items[size_t(index)]; }
    void SetItem(int index, T value) {
        Check(index);
        const TListChange changing = ListChange();
        T old = std::exchange(m_items[size_t(index)], std::move(value));
        Removed(old);
    }
    const T& First() const { return (*this)[0]; }
    const T& Last() const { return (*this)[Count() - 1]; }

    int Add(T value) {
        const TListChange changing = ListChange();
        m_items.push_back(std::move(value));
        return Count() - 1;
    }
    void Insert(int index, T value) {
        if (index < 0 || index > Count()) RaiseListIndexError(index, Count());
        const TListChange changing = ListChange();
        m_items.insert(m_items.begin() + index, std::move(value));
    }
    void Delete(int index) {
        Check(index);
        const TListChange changing = ListChange();
        T old = std::move(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        Removed(old);
    }
    int IndexOf(const T& value) const {
        auto it = std::find(m_items.begin(), m_items.end(), value);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }
    // Removes the first occurrence; returns its former index or -1.
    int Remove(const T& value) {
        const int index = IndexOf(value);
        if (index >= 0) Delete(index);
        return index;
    }
    void Clear() {
        if (m_items.empty()) return;
        const TListChange changing = ListChange();
        std::vector<T> old;
        old.swap(m_items);
        for (T& item : old) Removed(item);
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    const std::vector<T>& Items() const { return m_items; }

protected:
    // Called for every item that leaves the list.
    virtual void Removed(T&) {}

private:
    void Check(int index) const {
        if (index < 0 || index >= Count()) RaiseListIndexError(index, Count());
    }
    std::vector<T> m_items;
};

// A list that frees its objects when they leave it (Delete, Remove, Clear,
// SetItem, destruction) while OwnsObjects is true.
template <class T>
class TObjectList : public TList<T*> {
public:
    TObjectList() = default;
    explicit TObjectList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    ~TObjectList() override { this->Clear(); }

    // Takes the object out of the list without freeing it.
    T* Extract(T* item) {
        const bool owns = OwnsObjects;
        OwnsObjects = false;
        this->Remove(item);
        OwnsObjects = owns;
        return item;
    }

    bool OwnsObjects = true;

protected:
    void Removed(T*& item) override {
        if (OwnsObjects) delete item;
    }
};

// ---- reflection of list classes ----------------------------------------------------

template <class E>
TValue ListItemToValue(const E& item) {
    if constexpr (std::is_pointer_v<E>) return TValue(static_cast<rtl::TObject*>(item));
    else if constexpr (std::is_enum_v<E>) return TValue(int32_t(item));
    else return TValue(item);
}

template <class E>
E ListItemFromValue(const TValue& value) {
    if constexpr (std::is_pointer_v<E>) return value.AsInstance<std::remove_pointer_t<E>>();
    else if constexpr (std::is_enum_v<E>) return E(value.AsOrdinal());
    else return value.As<E>();
}

template <class L>
struct ListReflection {
    using E = typename L::value_type;
    static int Count(const rtl::TObject* list) { return static_cast<const L*>(list)->Count(); }
    static TValue Get(const rtl::TObject* list, int index) {
        return ListItemToValue<E>(static_cast<const L*>(list)->GetItem(index));
    }
    static void Add(rtl::TObject* list, const TValue& item) {
        static_cast<L*>(list)->Add(ListItemFromValue<E>(item));
    }
    static void Clear(rtl::TObject* list) { static_cast<L*>(list)->Clear(); }
    static rtl::TObject* Create() { return new L(); }
    static TChangeTracked* SetChangeOwner(rtl::TObject* list, TChangeTracked* owner) {
        return static_cast<L*>(list)->SetChangeOwner(owner);
    }

    static TValue CountGetter(const rtl::TObject* list) { return TValue(int32_t(Count(list))); }
    static TValue InvokeGetItem(rtl::TObject* list, TValue* args) { return Get(list, args[0].AsInteger()); }
    static TValue InvokeAdd(rtl::TObject* list, TValue* args) {
        static_cast<L*>(list)->Add(ListItemFromValue<E>(args[0]));
        return TValue();
    }
    static TValue InvokeDelete(rtl::TObject* list, TValue* args) {
        static_cast<L*>(list)->Delete(args[0].AsInteger());
        return TValue();
    }
    static TValue InvokeClear(rtl::TObject* list, TValue*) { Clear(list); return TValue(); }
    static TValue InvokeIndexOf(rtl::TObject* list, TValue* args) {
        return TValue(int32_t(static_cast<L*>(list)->IndexOf(ListItemFromValue<E>(args[0]))));
    }

    static constexpr ListOps kOps = {&Count, &Get, &Add, &Clear, &SetChangeOwner};
};

// Registers the list class L (TList<E> or TObjectList<E>) under `name` with the
// members reflection reads on lists: property Count, methods GetItem, Add, Delete,
// Clear and IndexOf. Registering the same name again returns the class registered first.
template <class L>
ClassInfo* RegisterListClass(Registry& registry, const QString& name, const TypeInfo* element) {
    using R = ListReflection<L>;
    ClassInfo* c = registry.DeclareListClass(name, QStringLiteral("System.Generics.Collections"), element,
                                             typeid(L), &R::Create, &R::kOps);
    if (!c->OwnProperties().empty()) return c;  // registered before
    const TypeInfo* integer = registry.Builtin(TypeKind::Int32);
    registry.AddProperty(c, QStringLiteral("Count"), integer, &R::CountGetter, nullptr, nullptr);
    registry.AddMethod(c, QStringLiteral("GetItem"), {{QStringLiteral("Index"), integer}}, element, &R::InvokeGetItem,
                       false);
    registry.AddMethod(c, QStringLiteral("Add"), {{QStringLiteral("Value"), element}}, nullptr, &R::InvokeAdd, false);
    registry.AddMethod(c, QStringLiteral("Delete"), {{QStringLiteral("Index"), integer}}, nullptr, &R::InvokeDelete,
                       false);
    registry.AddMethod(c, QStringLiteral("Clear"), {}, nullptr, &R::InvokeClear, false);
    registry.AddMethod(c, QStringLiteral("IndexOf"), {{QStringLiteral("Value"), element}}, integer, &R::InvokeIndexOf,
                       false);
    return c;
}

}  // namespace meta
