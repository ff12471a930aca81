// Slots held only once set: a sorted index of the written slots, each value in a
// block of its own so that it never moves.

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
    for (uint16_t i = 0; i < m_count; ++i) delete m_entries[i].value;
    std::free(m_entries);
}

bool SparseSlots::IsUnset(const void* at) {
    return at == &kNullString || at == &kNullDouble || at == &kNullInt32 || at == &kNullBoolean ||
           at == &kNullInt64 || at == &kNullCurrency || at == &kNullGuid;
}

const SparseSlots::SlotBase* SparseSlots::Find(uint16_t slot) const {
    // Few slots are written per object: a scan of the sorted index is the quickest.
    for (uint16_t i = 0; i < m_count; ++i) {
        if (m_entries[i].slot == slot) return m_entries[i].value;
        if (m_entries[i].slot > slot) break;
    }
    return nullptr;
}

void SparseSlots::Insert(uint16_t slot, SlotBase* value) {
    if (m_count == m_capacity) {
        const uint16_t capacity = m_capacity == 0 ? 2 : uint16_t(std::min<int>(m_capacity * 2, UINT16_MAX));
        if (capacity == m_capacity) {
            delete value;
            throw std::bad_alloc();
        }
        auto* grown = static_cast<Entry*>(std::realloc(m_entries, sizeof(Entry) * capacity));
        if (!grown) {
            delete value;
            throw std::bad_alloc();
        }
        m_entries = grown;
        m_capacity = capacity;
    }
    uint16_t at = m_count;
    while (at > 0 && m_entries[at - 1].slot > slot) {
        m_entries[at] = m_entries[at - 1];
        --at;
    }
    m_entries[at] = Entry{slot, value};
    ++m_count;
}

}  // namespace meta
