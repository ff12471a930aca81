// Slots held only once set: a sorted index of the written slots, their values in
// blocks that never move.

#include "platform/meta/SparseSlots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace meta {

namespace {

// These nulls are told apart by address, not by value: Get hands out a reference to one of them,
// and IsUnset compares against it. A slot written as null has storage of its own, so it does not
// count as unset.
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

// Texts are destroyed first because they live inside the blocks freed below; the tag bit is masked
// off to get the real address.
SparseSlots::~SparseSlots() {
    const uintptr_t* values = Values();
    for (uint16_t i = 0; i < m_count; ++i)
        if (values[i] & 1) reinterpret_cast<rtl::Nullable<QString>*>(values[i] & ~uintptr_t(1))->~Nullable();
    std::free(m_index);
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

// Replaces the index by a larger copy. Only the addresses of values are copied, so references
// handed out earlier stay valid. When just the bitmap is too short, the capacity stays as it is.
void SparseSlots::GrowIndex(uint16_t slot) {
    // An object that holds slots at all mostly holds several (an item's mapped
    // properties): the index starts with room for eight values and the first 256
    // slot numbers, and its room for values grows twofold.
    constexpr uint16_t kFirstCapacity = 8;
    constexpr uint16_t kFirstWords = 4;
    // Slot 300 needs 300 / 64 + 1 = 5 words; slot 10 gets the minimum of 4.
    const uint16_t words = std::max<uint16_t>({m_words, kFirstWords, uint16_t(slot / 64u + 1)});
    uint16_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
    if (m_count == capacity) {
        if (capacity == UINT16_MAX) throw std::bad_alloc();
        capacity = uint16_t(std::min<int>(capacity * 2, UINT16_MAX));
    }
    static_assert(alignof(uintptr_t) <= alignof(uint64_t));
    const size_t valuesOffset = ValuesOffset(words);
    char* index = static_cast<char*>(std::malloc(valuesOffset + sizeof(uintptr_t) * capacity));
    if (!index) throw std::bad_alloc();
    auto* bits = reinterpret_cast<uint64_t*>(index);
    auto* below = reinterpret_cast<uint16_t*>(index + sizeof(uint64_t) * words);
    std::memset(bits, 0, sizeof(uint64_t) * words);
    if (m_words) std::memcpy(bits, Bits(), sizeof(uint64_t) * m_words);
    unsigned held = 0;
    for (uint16_t w = 0; w < words; ++w) {
        below[w] = uint16_t(held);
        held += CountBits(bits[w]);
    }
    // Values() finds the old array through m_words, so this copy must come before the members
    // change. They change only after the allocation has succeeded, which leaves the old index
    // intact on bad_alloc.
    if (m_count) std::memcpy(index + valuesOffset, Values(), sizeof(uintptr_t) * m_count);
    std::free(m_index);
    m_index = index;
    m_words = words;
    m_capacity = capacity;
}

// The slot must not be held yet, as Ensure checks with Find; a second entry would shift the later
// addresses out of step with the bitmap. The memory returned is raw, and the caller constructs the
// value in it.
void* SparseSlots::Make(uint16_t slot, size_t size, bool text) {
    // The values take blocks of 128 bytes and more, each new one twice the last.
    constexpr uint32_t kFirstBlock = 128;
    constexpr uint32_t kLargestBlock = 4096;
    if (m_count == m_capacity || slot / 64u >= m_words) GrowIndex(slot);
    size = (size + kValueAlign - 1) / kValueAlign * kValueAlign;
    Block* block = m_blocks;
    // Only the newest block is tried; space left at the end of older ones stays unused.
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

    const unsigned word = slot / 64u;
    const uint64_t bit = uint64_t(1) << (slot % 64u);
    uint64_t* bits = Bits();
    uint16_t* below = Below();
    uintptr_t* values = Values();
    // With slots 3, 10 and 70 held, slot 66 falls in word 1: two slots lie below that word and
    // none below its bit 2, so it goes to position 2 and the address for 70 moves to 3.
    const unsigned at = below[word] + unsigned(CountBits(bits[word] & (bit - 1)));
    std::memmove(values + at + 1, values + at, sizeof(uintptr_t) * (m_count - at));
    // Values are aligned to 8 bytes, which leaves the lowest address bit free to mark a text for
    // the destructor.
    values[at] = reinterpret_cast<uintptr_t>(value) | (text ? 1 : 0);
    bits[word] |= bit;
    for (unsigned w = word + 1; w < m_words; ++w) ++below[w];
    ++m_count;
    return value;
}

}  // namespace meta
