#pragma once
// Change reports: an object that notes when one of its stored values may have
// changed, so that a store holding it compares only the objects marked since it last
// read or wrote them.
//
// What marks an object of a class derived from TChangeTracked:
// - its setters (reporting, silent and direct; hand-written ones call MarkChanged);
// - the registry's writes: FieldInfo::SetValue, FieldInfo::Address (the address is
//   handed out to be written to) and PropertyInfo::SetValue;
// - a change of a list it holds (Collections.h), once its store named it the list's
//   change owner.
// A store putting in what it read writes through FieldInfo::UnreportedAddress and
// FieldInfo::SetUnreported, and takes the mark itself when it records the object.
//
// The mark is read and cleared under the store's lock; setting it is one atomic
// store, safe from any thread.

#include "platform/rtl/Object.h"

#include <atomic>
#include <type_traits>

namespace meta {

class TChangeTracked : public rtl::TObject {
public:
    // A new object is marked: nothing of it was recorded.
    TChangeTracked() = default;
    // A copy is a new object, marked as such; an assignment marks the target.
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

private:
    std::atomic<bool> m_changed{true};
};

// Marks `obj` when its class notes changes; nothing for other classes (decided when
// compiling). For generated setters, which exist for classes of both sorts.
template <class T>
inline void ReportChange(T* obj) noexcept {
    if constexpr (std::is_base_of_v<TChangeTracked, T>) obj->MarkChanged();
}

}  // namespace meta
