#pragma once
// Lazy holders of entity members. Proxy<T> holds a reference to one entity,
// ProxyList<T> a list of entities; each loads its content on the first read
// through a controller that the object manager attaches (it knows the manager,
// the class and the key). A holder without controller is loaded: it holds what
// was set. The list container belongs to the holder (and so to the owner object);
// the entities in it belong to the object manager.

#include "platform/meta/Collections.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <atomic>
#include <memory>
#include <utility>

namespace orm {

class ProxyBase;

// What an unloaded holder would load: the member (its declaring class and field
// name), whether it is a list, and the load key (the referenced object's identifier
// for a reference, the owner's identifier for a list).
struct ProxyInfo {
    bool isList = false;
    rtl::Variant key;
    QString className;
    QString memberName;
};

// Implemented by the object manager. Load fills the holder (AssignObject for a
// reference, the list for a list) and marks it loaded. It is called from any thread
// reading the member, so it takes the manager's lock and checks IsLoaded again.
class IProxyController {
public:
    virtual ~IProxyController() = default;
    virtual void Load(ProxyBase& proxy) = 0;
    // The load information of a holder this controller loads; False when there is none.
    virtual bool GetProxyInfo(const ProxyBase& proxy, ProxyInfo& info) const {
        (void)proxy;
        (void)info;
        return false;
    }
};

class ProxyBase {
public:
    ProxyBase() = default;
    ProxyBase(const ProxyBase& other)
        : m_controller(other.m_controller), m_loadKey(other.m_loadKey), m_loaded(other.IsLoaded()) {}
    ProxyBase& operator=(const ProxyBase& other) {
        m_controller = other.m_controller;
        m_loadKey = other.m_loadKey;
        m_loaded.store(other.IsLoaded(), std::memory_order_release);
        return *this;
    }
    virtual ~ProxyBase() = default;

    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    const std::shared_ptr<IProxyController>& Controller() const { return m_controller; }
    // Makes the member lazy (with a controller) or plainly loaded (without).
    void SetController(std::shared_ptr<IProxyController> controller) {
        m_controller = std::move(controller);
        m_loaded.store(m_controller == nullptr, std::memory_order_release);
    }
    // Makes the member lazy with a controller shared by many holders, which finds
    // what to load under `key`.
    void SetController(std::shared_ptr<IProxyController> controller, const rtl::TGUID& key) {
        m_loadKey = key;
        SetController(std::move(controller));
    }
    // The key the controller loads by (empty when the holder was never made lazy).
    const rtl::TGUID& LoadKey() const { return m_loadKey; }
    void MarkLoaded() { m_loaded.store(true, std::memory_order_release); }
    // The load information of an unloaded holder; False when it is loaded or its
    // controller gives none.
    bool GetProxyInfo(ProxyInfo& info) const {
        return !IsLoaded() && m_controller && m_controller->GetProxyInfo(*this, info);
    }
    // Loads the content now when it is not loaded yet.
    void Load() const { EnsureLoaded(); }

    virtual bool IsList() const = 0;
    // The referenced object, or the list object, without loading.
    virtual rtl::TObject* RawObject() const = 0;
    // References: stores the object (of the holder's class or null) without marking loaded.
    virtual void AssignObject(rtl::TObject* object) = 0;
    // Takes over another holder of the same kind: its controller, load key and loaded
    // state, and for a reference the referenced object (a list keeps its own content).
    // Raises meta::EInvalidCast for a holder of another kind or class.
    virtual void AssignHolder(const ProxyBase& other) = 0;

protected:
    void EnsureLoaded() const {
        if (!IsLoaded()) {
            if (m_controller) m_controller->Load(const_cast<ProxyBase&>(*this));
            else const_cast<ProxyBase*>(this)->MarkLoaded();
        }
    }

private:
    std::shared_ptr<IProxyController> m_controller;
    rtl::TGUID m_loadKey;
    std::atomic<bool> m_loaded{true};
};

// A lazy reference to an entity of class T.
template <class T>
class Proxy : public ProxyBase {
public:
    // The referenced object, loading it on the first read.
    T* Get() const {
        EnsureLoaded();
        return m_value;
    }
    // Sets the reference; the holder is loaded afterwards.
    void Set(T* value) {
        m_value = value;
        SetController(nullptr);
    }
    T* RawValue() const { return m_value; }

    bool IsList() const override { return false; }
    rtl::TObject* RawObject() const override { return m_value; }
    void AssignObject(rtl::TObject* object) override {
        T* typed = dynamic_cast<T*>(object);
        if (object && !typed) meta::TValue::RaiseInvalidCast();
        m_value = typed;
    }
    void AssignHolder(const ProxyBase& other) override {
        if (&other == this) return;
        if (other.IsList()) meta::TValue::RaiseInvalidCast();
        AssignObject(other.RawObject());
        ProxyBase::operator=(other);
    }

private:
    T* m_value = nullptr;
};

// A lazy list of entities of class T.
template <class T>
class ProxyList : public ProxyBase {
public:
    using ListType = meta::TList<T*>;

    // The list, loading it on the first read.
    ListType* Get() const {
        EnsureLoaded();
        return &m_list;
    }
    ListType* RawList() const { return &m_list; }

    bool IsList() const override { return true; }
    rtl::TObject* RawObject() const override { return &m_list; }
    void AssignObject(rtl::TObject*) override {}
    void AssignHolder(const ProxyBase& other) override {
        if (&other == this) return;
        if (!dynamic_cast<const ProxyList<T>*>(&other)) meta::TValue::RaiseInvalidCast();
        ProxyBase::operator=(other);
    }

private:
    mutable ListType m_list;
};

}  // namespace orm
