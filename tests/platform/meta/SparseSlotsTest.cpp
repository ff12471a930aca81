// Slots held only once set: a slot never written reads as the shared null and holds no
// storage, written slots keep their own values and addresses whatever is written
// after them, and the registry reads such a field without making its slot.

#include "platform/meta/SparseSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

using meta::SparseSlots;

TEST(SparseSlots, UnwrittenSlotsReadNullWithoutStorage) {
    SparseSlots slots;
    EXPECT_TRUE(slots.Get<QString>(3).IsNull());
    EXPECT_TRUE(slots.Get<double>(3).IsNull());
    EXPECT_TRUE(slots.Get<bool>(3).IsNull());
    EXPECT_TRUE(SparseSlots::IsUnset(&slots.Get<int32_t>(0)));
    EXPECT_TRUE(SparseSlots::IsUnset(&slots.Get<rtl::TGUID>(0)));
    // A null written to a slot never written stores nothing.
    slots.Set<QString>(3, rtl::Nullable<QString>());
    slots.Set<double>(4, rtl::Nullable<double>());
    EXPECT_EQ(slots.HeldCount(), 0);
}

TEST(SparseSlots, WrittenSlotsKeepTheirValuesApart) {
    SparseSlots slots;
    // Null, empty text, zero and false are all values distinct from a slot never written.
    slots.Set<QString>(7, QString());
    slots.Set<double>(2, 0.0);
    slots.Set<bool>(40, false);
    slots.Set<int32_t>(0, 0);
    slots.Set<QString>(9, QStringLiteral("nine"));
    EXPECT_EQ(slots.HeldCount(), 5);
    EXPECT_EQ(slots.Get<QString>(7), rtl::Nullable<QString>(QString()));
    EXPECT_FALSE(slots.Get<QString>(7).IsNull());
    EXPECT_EQ(slots.Get<double>(2), rtl::Nullable<double>(0.0));
    EXPECT_EQ(slots.Get<bool>(40), rtl::Nullable<bool>(false));
    EXPECT_EQ(slots.Get<int32_t>(0), rtl::Nullable<int32_t>(0));
    EXPECT_EQ(slots.Get<QString>(9), rtl::Nullable<QString>(QStringLiteral("nine")));
    EXPECT_TRUE(slots.Get<QString>(8).IsNull());
    // Written back to null, a slot reads null and keeps its storage (and address).
    const void* at = &slots.Get<QString>(9);
    slots.Set<QString>(9, rtl::Nullable<QString>());
    EXPECT_TRUE(slots.Get<QString>(9).IsNull());
    EXPECT_FALSE(SparseSlots::IsUnset(&slots.Get<QString>(9)));
    EXPECT_EQ(&slots.Get<QString>(9), at);
}

TEST(SparseSlots, AddressesStayWhileOtherSlotsAreMade) {
    SparseSlots slots;
    std::vector<const rtl::Nullable<double>*> addresses(100);
    // Out of order, so that the index grows and is reordered many times.
    for (int i = 0; i < 100; ++i) {
        const uint16_t slot = uint16_t((i * 37) % 100);
        rtl::Nullable<double>& at = slots.Ensure<double>(slot);
        at = double(slot);
        addresses[slot] = &at;
    }
    EXPECT_EQ(slots.HeldCount(), 100);
    for (uint16_t slot = 0; slot < 100; ++slot) {
        EXPECT_EQ(&slots.Get<double>(slot), addresses[slot]);
        EXPECT_EQ(slots.Get<double>(slot), rtl::Nullable<double>(double(slot)));
    }
}

TEST(SparseSlots, MixedValuesKeepTheirValuesAndAddressesAcrossManyWrites) {
    // Values of every type, texts among them, written until many blocks of storage
    // are full: each value stays where it was made, suitably aligned for its type,
    // and the texts are freed with the slots (the address sanitizer sees a leak).
    SparseSlots slots;
    struct Made {
        uint16_t slot;
        int type;
        const void* at;
    };
    std::vector<Made> made;
    const QString longText = QStringLiteral("a text long enough to hold storage of its own, %1");
    auto guidOf = [](uint16_t slot) {
        rtl::TGUID g;
        g.D1 = 0x1000u + slot;
        return g;
    };
    for (int i = 0; i < 300; ++i) {
        const uint16_t slot = uint16_t((i * 101) % 300);
        const int type = slot % 7;
        const void* at = nullptr;
        switch (type) {
            case 0: at = &(slots.Ensure<QString>(slot) = longText.arg(slot)); break;
            case 1: at = &(slots.Ensure<int32_t>(slot) = int32_t(slot) - 150); break;
            case 2: at = &(slots.Ensure<int64_t>(slot) = int64_t(slot) << 40); break;
            case 3: at = &(slots.Ensure<double>(slot) = slot / 4.0); break;
            case 4: at = &(slots.Ensure<rtl::Currency>(slot) = rtl::Currency::FromScaled(slot * 3)); break;
            case 5: at = &(slots.Ensure<bool>(slot) = slot % 2 == 0); break;
            default: at = &(slots.Ensure<rtl::TGUID>(slot) = guidOf(slot)); break;
        }
        made.push_back({slot, type, at});
    }
    EXPECT_EQ(slots.HeldCount(), 300);
    auto aligned = [](const void* at, size_t alignment) { return reinterpret_cast<uintptr_t>(at) % alignment == 0; };
    for (const Made& m : made) {
        SCOPED_TRACE(m.slot);
        switch (m.type) {
            case 0:
                EXPECT_EQ(&slots.Get<QString>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<QString>)));
                EXPECT_EQ(slots.Get<QString>(m.slot), rtl::Nullable<QString>(longText.arg(m.slot)));
                break;
            case 1:
                EXPECT_EQ(&slots.Get<int32_t>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<int32_t>)));
                EXPECT_EQ(slots.Get<int32_t>(m.slot), rtl::Nullable<int32_t>(int32_t(m.slot) - 150));
                break;
            case 2:
                EXPECT_EQ(&slots.Get<int64_t>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<int64_t>)));
                EXPECT_EQ(slots.Get<int64_t>(m.slot), rtl::Nullable<int64_t>(int64_t(m.slot) << 40));
                break;
            case 3:
                EXPECT_EQ(&slots.Get<double>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<double>)));
                EXPECT_EQ(slots.Get<double>(m.slot), rtl::Nullable<double>(m.slot / 4.0));
                break;
            case 4:
                EXPECT_EQ(&slots.Get<rtl::Currency>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<rtl::Currency>)));
                EXPECT_EQ(slots.Get<rtl::Currency>(m.slot),
                          rtl::Nullable<rtl::Currency>(rtl::Currency::FromScaled(m.slot * 3)));
                break;
            case 5:
                EXPECT_EQ(&slots.Get<bool>(m.slot), m.at);
                EXPECT_EQ(slots.Get<bool>(m.slot), rtl::Nullable<bool>(m.slot % 2 == 0));
                break;
            default:
                EXPECT_EQ(&slots.Get<rtl::TGUID>(m.slot), m.at);
                EXPECT_TRUE(aligned(m.at, alignof(rtl::Nullable<rtl::TGUID>)));
                EXPECT_EQ(slots.Get<rtl::TGUID>(m.slot), rtl::Nullable<rtl::TGUID>(guidOf(m.slot)));
                break;
        }
    }
    // Slots 300 and on were never written.
    EXPECT_TRUE(SparseSlots::IsUnset(&slots.Get<QString>(300)));
}

TEST(SparseSlots, SlotsAcrossTheWholeNumberRangeKeepTheirValues) {
    // Slot numbers at the edges of the index's words and far apart, written out of
    // order; their neighbours stay unwritten.
    SparseSlots slots;
    const uint16_t written[] = {65535, 0, 63, 64, 1000, 127, 128, 255, 256};
    for (uint16_t slot : written) slots.Set<int64_t>(slot, int64_t(slot) * 3 + 1);
    EXPECT_EQ(slots.HeldCount(), int(std::size(written)));
    for (uint16_t slot : written) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slots.Get<int64_t>(slot), rtl::Nullable<int64_t>(int64_t(slot) * 3 + 1));
    }
    for (uint16_t slot : {1, 62, 65, 126, 129, 254, 257, 999, 1001, 4096, 65534}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(SparseSlots::IsUnset(&slots.Get<int64_t>(uint16_t(slot))));
    }
}

}  // namespace
