#pragma once
// Change reports: an object that notes when one of its stored values may have
// changed, so that a store holding it compares only the objects marked since it last
// read or wrote them.
//
// A write of a stored value marks the object twice: before the value changes and
// again once it is in place (BeginChange and EndChange; TChangeWrite for a scope).
// A flush on another thread may take the first mark and read the object before the
// new value is in place; the second mark then leaves the object marked, so the next
// flush writes the value. The writers that do this, for objects of a class derived
// from TChangeTracked:
// - the generated setters (reporting, silent, direct; the reporting setter reports
//   first, then writes in a TChangeWrite) and the hand-written ones;
// - the registry's writes: FieldInfo::SetValue and PropertyInfo::SetValue, and a
//   write through FieldInfo::Address made inside a TChangeWrite;
// - a change of a list it holds (Collections.h), once its store named it the list's
//   change owner.
// A store putting in what it read writes through FieldInfo::UnreportedAddress and
// FieldInfo::SetUnreported, and takes the mark itself when it records the object.
//
// The mark is read and cleared under the store's lock; setting it is one atomic
// store, safe from any thread. Builds with assertions also count the writes under
// way, for the store's check of what a flush left out (ObjectManager.h).

#include "platform/rtl/Object.h"
#include "platform/rtl/TestSeam.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace meta {

// The seam a write passes after its first mark, before its value is in place; its
// subject is the object written (a TChangeTracked).
extern rtl::TTestSeam ChangeWriteSeam;

class TChangeTracked : public rtl::TObject {
public:
    // A new object is marked: nothing of it was recorded.
    TChangeTracked() = default;
    // A copy is a new object, marked as such; an assignment marks the target (the
    // members of a derived class are assigned after this: mark it again then).
    TChangeTracked(const TChangeTracked& other) : rtl::TObject(other) {}
    TChangeTracked& operator=(const TChangeTracked& other) {
        rtl::TObject::operator=(other);
        MarkChanged();
        return *this;
    }

    // A stored value of the object may have changed.
    void MarkChanged() noexcept { m_changed.store(true, std::memory_order_release); }
    bool IsMarkedChanged() const noexcept { return m_changed.load(std::memory_order_acquire); }
    // Clears the mark; whether it was set. For the store that compares the object now.
    bool TakeChangeMark() noexcept { return m_changed.exchange(false, std::memory_order_acq_rel); }

    // A stored value is about to change: marks the object.
    void BeginChange() noexcept {
#ifndef NDEBUG
        m_writes.fetch_add(1, std::memory_order_seq_cst);
#endif
        MarkChanged();
        // The value must not be seen before the mark.
        std::atomic_thread_fence(std::memory_order_release);
        ChangeWriteSeam.Pass(this);
    }
    // The value is in place: marks the object again.
    void EndChange() noexcept {
        MarkChanged();
#ifndef NDEBUG
        m_writes.fetch_sub(1, std::memory_order_release);
#endif
    }
    // Marked, or a write is under way (builds with assertions count them): for a
    // check that has found a value differing from what was stored, whether a later
    // flush is still to see it. Call under the store's lock.
    bool HasChangePending() const noexcept {
        std::atomic_thread_fence(std::memory_order_seq_cst);
#ifndef NDEBUG
        if (m_writes.load(std::memory_order_acquire) != 0) return true;
#endif
        return IsMarkedChanged();
    }

private:
    std::atomic<bool> m_changed{true};
#ifndef NDEBUG
    std::atomic<uint16_t> m_writes{0};
#endif
};

// The object as it notes its changes; null for a class that does not (decided when
// compiling: generated setters exist for classes of both sorts).
template <class T>
constexpr TChangeTracked* AsChangeTracked(T* obj) noexcept {
    if constexpr (std::is_base_of_v<TChangeTracked, T>) return obj;
    else return nullptr;
}

// One write of stored values of an object, from before the first value changes until
// the last is in place (BeginChange, EndChange); nothing for a null object.
class TChangeWrite {
public:
    explicit TChangeWrite(TChangeTracked* obj) noexcept : m_obj(obj) {
        if (m_obj) m_obj->BeginChange();
    }
    template <class T>
    explicit TChangeWrite(T* obj) noexcept : TChangeWrite(AsChangeTracked(obj)) {}
    // An object of unknown class: find it with ClassInfo::ChangeTracked.
    explicit TChangeWrite(rtl::TObject* obj) = delete;
    ~TChangeWrite() {
        if (m_obj) m_obj->EndChange();
    }
    TChangeWrite(const TChangeWrite&) = delete;
    TChangeWrite& operator=(const TChangeWrite&) = delete;

private:
    TChangeTracked* m_obj;
};

}  // namespace meta
