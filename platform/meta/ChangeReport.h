#pragma once
// Change reports: an object that notes when one of its stored values may have
// changed, so that a store holding it compares only the objects marked since it last
// read or wrote them; and a guard that keeps a thread reading the object's stored
// values (a save, an upload's writer) apart from a thread writing them.
//
// A write of a stored value marks the object twice: before the value changes and
// again once it is in place (BeginChange and EndChange; TChangeWrite for a scope).
// A flush on another thread may take the first mark and read the object before the
// new value is in place; the second mark then leaves the object marked, so the next
// flush writes the value. The writers that do this, for objects of a class derived
// from TChangeTracked:
// - the generated setters (reporting, silent, direct; the reporting setter reports
//   first, then writes in a TChangeWrite) and the hand-written ones;
// - the registry's writes: FieldInfo::SetValue (a TChangeWrite) and
//   PropertyInfo::SetValue (marks around the property's setter, which writes in a
//   TChangeWrite of its own), and a write through FieldInfo::Address made inside a
//   TChangeWrite;
// - a change of a list it holds (Collections.h), once its store named it the list's
//   change owner.
// A store putting in what it read writes through FieldInfo::UnreportedAddress and
// FieldInfo::SetUnreported, and takes the mark itself when it records the object.
//
// Reading beside writing: a thread that reads the stored values of an object that
// another thread may write at the same time (the screens edit without the store's
// lock) reads them inside a TChangeRead of the object. While one is open, a write of
// the object on another thread waits at its TChangeWrite until the read is done, and
// a read waits for a write under way to end. So a read never meets a value being
// replaced (a text freed under it), and a write never waits longer than one read of
// one object: a reader holds the guard of one object at a time, for that object's own
// values only, and lets it go around anything long (a long text it has copied, a
// lazy load, the objects it refers to). A write inside a TChangeWrite is short and
// waits for nothing but readers of its object: no lock, no call out (the reporting
// setter reports before its TChangeWrite; PropertyInfo::SetValue only marks around
// the property's setter). On the setter's path with no reader about, the guard costs
// two atomic operations on the object and no lock.
//
// The mark is read and cleared under the store's lock; setting it is one atomic
// store, safe from any thread. The ordering of values and reads rests on acquire and
// release operations on the object's own atomics (no fences), which ThreadSanitizer
// checks; marks and the store's cells are sequentially consistent (below).
//
// A store holding many objects names for each a cell of its own (SetMarkEcho) that
// every mark also sets, so that it finds the marked objects among its cells instead
// of reading every object. A cell set does not mean the object is marked (the store
// checks the object); an object marked always has its cell set: the store clears a
// cell before it takes the object's mark, and a mark sets the object's flag before
// the cell, all four in one total order (sequentially consistent), so a mark the
// store did not take leaves the cell set.

#include "platform/rtl/Object.h"
#include "platform/rtl/TestSeam.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace meta {

// The seam a write passes after its first mark, before it waits for readers and its
// value is in place; its subject is the object written (a TChangeTracked).
extern rtl::TTestSeam ChangeWriteSeam;
// The seam a write passes when it finds another thread reading its object, and a
// read when it finds a write of its object under way, about to wait for the other to
// end; its subject is the object.
extern rtl::TTestSeam ChangeWaitSeam;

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
    void MarkChanged() noexcept {
        m_changed.store(true, std::memory_order_seq_cst);
        if (std::atomic<uint8_t>* echo = m_markEcho.load(std::memory_order_seq_cst))
            echo->store(1, std::memory_order_seq_cst);
    }
    bool IsMarkedChanged() const noexcept { return m_changed.load(std::memory_order_seq_cst); }
    // Clears the mark; whether it was set. For the store that compares the object now
    // (having cleared the object's cell first, if it named one).
    bool TakeChangeMark() noexcept { return m_changed.exchange(false, std::memory_order_seq_cst); }
    // The store's cell that every later mark also sets (null: none). The store sets
    // the cell itself before naming it, and keeps it alive while any thread may mark
    // the object.
    void SetMarkEcho(std::atomic<uint8_t>* cell) noexcept { m_markEcho.store(cell, std::memory_order_seq_cst); }

    // A stored value is about to change: marks the object, then waits while another
    // thread reads it.
    void BeginChange() noexcept {
        MarkChanged();
        ChangeWriteSeam.Pass(this);
        const uint32_t was = m_access.fetch_add(kWriter, std::memory_order_acquire);
        if (was & kReaders) [[unlikely]] WaitForReaders();
    }
    // The value is in place: marks the object again, and lets readers in.
    void EndChange() noexcept {
        MarkChanged();
        m_access.fetch_sub(kWriter, std::memory_order_release);
    }

    // Marked, or a write is under way: for a check that has found a value differing
    // from what was stored, whether a later flush is still to see it. Call under the
    // store's lock.
    bool HasChangePending() const noexcept {
        return IsMarkedChanged() || (m_access.load(std::memory_order_acquire) & kWriters) != 0;
    }

private:
    friend class TChangeRead;
    // A read of the object's stored values begins (TChangeRead): waits for a write
    // under way to end, then keeps writes of other threads out until EndRead.
    void BeginRead(bool nested) const noexcept;
    void EndRead() const noexcept { m_access.fetch_sub(kReader, std::memory_order_release); }

    // m_access: the reads open on the object (low half) and the writes under way
    // (high half).
    static constexpr uint32_t kReader = 1;
    static constexpr uint32_t kReaders = 0xFFFF;
    static constexpr uint32_t kWriter = 0x10000;
    static constexpr uint32_t kWriters = 0xFFFF0000;
    // A write that found readers: waits until only this thread's own reads of the
    // object are open (a reader may write what it reads).
    void WaitForReaders() noexcept;

    std::atomic<bool> m_changed{true};
    mutable std::atomic<uint32_t> m_access{0};
    std::atomic<std::atomic<uint8_t>*> m_markEcho{nullptr};  // a copy names none
};

// The object as it notes its changes; null for a class that does not (decided when
// compiling: generated setters exist for classes of both sorts).
template <class T>
constexpr TChangeTracked* AsChangeTracked(T* obj) noexcept {
    if constexpr (std::is_base_of_v<TChangeTracked, T>) return obj;
    else return nullptr;
}
template <class T>
constexpr const TChangeTracked* AsChangeTracked(const T* obj) noexcept {
    if constexpr (std::is_base_of_v<TChangeTracked, T>) return obj;
    else return nullptr;
}

// One write of stored values of an object, from before the first value changes until
// the last is in place (BeginChange, EndChange); nothing for a null object. What it
// encloses is the write itself: nothing that takes a lock or waits.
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

// One read of an object's stored values beside writes on other threads; nothing for
// a null object. Release lets the object go before the scope ends (around a long
// step), Acquire takes it again. Reads of one object nest on a thread; a thread that
// reads an object may also write it. Reads of different objects may nest too, but a
// write then waits for the outermost to end: read one object at a time where you can.
class TChangeRead {
public:
    explicit TChangeRead(const TChangeTracked* obj) noexcept;
    template <class T>
    explicit TChangeRead(const T* obj) noexcept : TChangeRead(AsChangeTracked(obj)) {}
    // An object of unknown class: find it with ClassInfo::ChangeTracked.
    explicit TChangeRead(const rtl::TObject* obj) = delete;
    ~TChangeRead();
    TChangeRead(const TChangeRead&) = delete;
    TChangeRead& operator=(const TChangeRead&) = delete;

    void Acquire() noexcept;
    void Release() noexcept {
        if (m_held) {
            m_held = false;
            m_obj->EndRead();
        }
    }

private:
    friend class TChangeTracked;
    // The reads open on this thread of `obj`.
    static uint32_t OpenOn(const TChangeTracked* obj) noexcept;

    const TChangeTracked* m_obj;
    TChangeRead* m_outer;  // the read this one nests in, on this thread
    bool m_held = false;
};

}  // namespace meta
