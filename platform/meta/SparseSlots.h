#pragma once
// Numbered nullable members that are nearly always null (the slot banks of the
// entities: S100_1..S100_50, F1..F70, ...), held only once set. An object keeps one
// small index of the slots that were ever written and their values in a few blocks
// of its own; a slot never written reads as null from one shared null value of its type.
//
// A slot keeps its address from its first write to the object's end (values are never
// moved, and a slot written null stays), so an address handed out for a write stays
// valid like the address of a plain member. Reading never allocates.
//
// Value types: QString, int32_t, int64_t, double (also the date kinds), rtl::Currency,
// bool and rtl::TGUID, as rtl::Nullable<T>.

#include "platform/rtl/Currency.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Nullable.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace meta {

class SparseSlots {
public:
    SparseSlots() = default;
    SparseSlots(const SparseSlots&) = delete;
    SparseSlots& operator=(const SparseSlots&) = delete;
    ~SparseSlots();

    // The slot's value; the shared null of the type when the slot was never written.
    template <class T>
    const rtl::Nullable<T>& Get(uint16_t slot) const {
        static_assert(IsSlotType<T>(), "not a slot value type");
        if (const void* at = Find(slot)) return *static_cast<const rtl::Nullable<T>*>(at);
        return NullOf<T>();
    }
    // The slot's storage, made null on first use.
    template <class T>
    rtl::Nullable<T>& Ensure(uint16_t slot) {
        static_assert(IsSlotType<T>(), "not a slot value type");
        if (void* at = Find(slot)) return *static_cast<rtl::Nullable<T>*>(at);
        static_assert(alignof(rtl::Nullable<T>) <= kValueAlign);
        static_assert(std::is_same_v<T, QString> || std::is_trivially_destructible_v<rtl::Nullable<T>>,
                      "only texts are destroyed");
        void* at = Make(slot, sizeof(rtl::Nullable<T>), std::is_same_v<T, QString>);
        return *new (at) rtl::Nullable<T>();
    }
    // Stores the value; a null for a slot never written stores nothing.
    template <class T>
    void Set(uint16_t slot, const rtl::Nullable<T>& value) {
        if (value.IsNull() && !Find(slot)) return;
        Ensure<T>(slot) = value;
    }

    // The number of slots that hold storage.
    int HeldCount() const { return m_count; }

    // `at` is the shared null of a slot type: what Get answers for a slot never written.
    static bool IsUnset(const void* at);

    template <class T>
    static constexpr bool IsSlotType() {
        return std::is_same_v<T, QString> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
               std::is_same_v<T, double> || std::is_same_v<T, rtl::Currency> || std::is_same_v<T, bool> ||
               std::is_same_v<T, rtl::TGUID>;
    }

private:
    static constexpr size_t kValueAlign = 8;
    // Values are placed one after the other in blocks that never move; a full block
    // is followed by one twice its size, so an object's slots take few allocations.
    struct Block {
        Block* next;  // the previous block
        uint32_t used;
        uint32_t size;
        // the values follow, aligned to kValueAlign
    };

    template <class T>
    static const rtl::Nullable<T>& NullOf();

    // The value of a held slot, or null: the slot's bit, then the bits below it counted.
    const void* Find(uint16_t slot) const {
        const unsigned word = slot / 64u;
        if (word >= m_words) return nullptr;
        const uint64_t bits = Bits()[word];
        const uint64_t bit = uint64_t(1) << (slot % 64u);
        if (!(bits & bit)) return nullptr;
        const unsigned at = Below()[word] + CountBits(bits & (bit - 1));
        return reinterpret_cast<const void*>(Values()[at] & ~uintptr_t(1));
    }
    // The bits set, inline: without the processor's own instruction (not assumed
    // here) the compiler calls its run-time library.
    static unsigned CountBits(uint64_t v) {
#ifdef __POPCNT__
        return unsigned(__builtin_popcountll(v));
#else
        v = v - ((v >> 1) & 0x5555555555555555ULL);
        v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return unsigned((v * 0x0101010101010101ULL) >> 56);
#endif
    }
    void* Find(uint16_t slot) { return const_cast<void*>(static_cast<const SparseSlots*>(this)->Find(slot)); }
    // Room for a new slot's value (`size` bytes), entered in the index.
    void* Make(uint16_t slot, size_t size, bool text);

    // The index, one allocation: a bitmap of the slots held (m_words words), the
    // number of slots held below each word, and the values' addresses in slot order
    // (room for m_capacity; the lowest bit set for a Nullable<QString>, the one value
    // type with a destructor).
    uint64_t* Bits() const { return reinterpret_cast<uint64_t*>(m_index); }
    uint16_t* Below() const { return reinterpret_cast<uint16_t*>(m_index + sizeof(uint64_t) * m_words); }
    uintptr_t* Values() const { return reinterpret_cast<uintptr_t*>(m_index + ValuesOffset(m_words)); }
    static size_t ValuesOffset(size_t words) {
        return ((sizeof(uint64_t) + sizeof(uint16_t)) * words + alignof(uintptr_t) - 1) / alignof(uintptr_t) *
               alignof(uintptr_t);
    }
    // A new index with room for the slot `slot` and for one more value.
    void GrowIndex(uint16_t slot);

    char* m_index = nullptr;
    Block* m_blocks = nullptr;  // the newest first
    uint16_t m_count = 0;
    uint16_t m_capacity = 0;
    uint16_t m_words = 0;
};

// The shared nulls live in SparseSlots.cpp, one per type, so IsUnset knows them all.
template <> const rtl::Nullable<QString>& SparseSlots::NullOf<QString>();
template <> const rtl::Nullable<int32_t>& SparseSlots::NullOf<int32_t>();
template <> const rtl::Nullable<int64_t>& SparseSlots::NullOf<int64_t>();
template <> const rtl::Nullable<double>& SparseSlots::NullOf<double>();
template <> const rtl::Nullable<rtl::Currency>& SparseSlots::NullOf<rtl::Currency>();
template <> const rtl::Nullable<bool>& SparseSlots::NullOf<bool>();
template <> const rtl::Nullable<rtl::TGUID>& SparseSlots::NullOf<rtl::TGUID>();

}  // namespace meta
