// Slots held only once set: a sorted index of the written slots, their values in
// blocks that never move.

#include "platform/meta/SparseSlots.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace meta {

namespace {

const rtl::Nullable<QString> kNullString;
const rtl::Nullable<int32_t> kNullInt32;
const rtl::Nullable<int64_t> kNullInt64;
const rtl::Nullable<double> kNullDouble;
const rtl::Nullable<rtl::Currency> kNullCurrency;
const rtl::Nullable<bool> kNullBoolean;
const rtl::Nullable<rtl::TGUID> kNullGuid;

}  // namespace

template <> const rtl::Nullable<QString>& SparseSlots::NullOf<QString>() { return kNullString; }
template <> const rtl::Nullable<int32_t>& SparseSlots::NullOf<int32_t>() { return kNullInt32; }
template <> const rtl::Nullable<int64_t>& SparseSlots::NullOf<int64_t>() { return kNullInt64; }
template <> const rtl::Nullable<double>& SparseSlots::NullOf<double>() { return kNullDouble; }
template <> const rtl::Nullable<rtl::Currency>& SparseSlots::NullOf<rtl::Currency>() { return kNullCurrency; }
template <> const rtl::Nullable<bool>& SparseSlots::NullOf<bool>() { return kNullBoolean; }
template <> const rtl::Nullable<rtl::TGUID>& SparseSlots::NullOf<rtl::TGUID>() { return kNullGuid; }

SparseSlots::~SparseSlots() {
    for (uint16_t i = 0; i < m_count; ++i)
        if (m_entries[i].text) static_cast<rtl::Nullable<QString>*>(m_entries[i].value)->~Nullable();
    std::free(m_entries);
    while (m_blocks) {
        Block* previous = m_blocks->next;
        std::free(m_blocks);
        m_blocks = previous;
    }
}

bool SparseSlots::IsUnset(const void* at) {
    return at == &kNullString || at == &kNullDouble || at == &kNullInt32 || at == &kNullBoolean ||
           at == &kNullInt64 || at == &kNullCurrency || at == &kNullGuid;
}

const void* SparseSlots::Find(uint16_t slot) const {
    // Slots past the last one held are the common case while an object is filled in
    // slot order (a load); otherwise few slots are written per object, and a scan of
    // the sorted index is the quickest.
    if (m_count == 0 || m_entries[m_count - 1].slot < slot) return nullptr;
    for (uint16_t i = 0; i < m_count; ++i) {
        if (m_entries[i].slot == slot) return m_entries[i].value;
        if (m_entries[i].slot > slot) break;
    }
    return nullptr;
}

void* SparseSlots::Make(uint16_t slot, size_t size, bool text) {
    // An object that holds slots at all mostly holds several (an item's mapped
    // properties): the index starts with room for eight, the values with a block of
    // 128 bytes, each growing twofold.
    constexpr uint16_t kFirstCapacity = 8;
    constexpr uint32_t kFirstBlock = 128;
    constexpr uint32_t kLargestBlock = 4096;
    if (m_count == m_capacity) {
        const uint16_t capacity =
            m_capacity == 0 ? kFirstCapacity : uint16_t(std::min<int>(m_capacity * 2, UINT16_MAX));
        if (capacity == m_capacity) throw std::bad_alloc();
        auto* grown = static_cast<Entry*>(std::realloc(m_entries, sizeof(Entry) * capacity));
        if (!grown) throw std::bad_alloc();
        m_entries = grown;
        m_capacity = capacity;
    }
    size = (size + kValueAlign - 1) / kValueAlign * kValueAlign;
    Block* block = m_blocks;
    if (!block || block->size - block->used < size) {
        const uint32_t blockSize = std::max<uint32_t>(
            block ? std::min(block->size * 2, kLargestBlock) : kFirstBlock, uint32_t(size));
        void* raw = std::malloc(sizeof(Block) + blockSize);
        if (!raw) throw std::bad_alloc();
        static_assert(sizeof(Block) % kValueAlign == 0);
        block = new (raw) Block{m_blocks, 0, blockSize};
        m_blocks = block;
    }
    void* value = reinterpret_cast<char*>(block + 1) + block->used;
    block->used += uint32_t(size);

    uint16_t at = m_count;
    while (at > 0 && m_entries[at - 1].slot > slot) {
        m_entries[at] = m_entries[at - 1];
        --at;
    }
    m_entries[at] = Entry{slot, text, value};
    ++m_count;
    return value;
}

}  // namespace meta
