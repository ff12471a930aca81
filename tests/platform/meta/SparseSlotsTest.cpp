// Slots held only once set: a slot never written reads as the shared null and holds no
// storage, written slots keep their own values and addresses whatever is written
// after them, and the registry reads such a field without making its slot.

#include "platform/meta/SparseSlots.h"

#include <gtest/gtest.h>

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

}  // namespace
