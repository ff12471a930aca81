// The block allocator behind long buffers: every block keeps its bytes and size
// across resizes that cross between malloc blocks and blocks of their own mapping,
// and is aligned for any type.

#include "platform/rtl/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A pattern that differs from byte to byte and from block to block.
uint8_t PatternAt(size_t i, int seed) { return uint8_t((i * 131 + size_t(seed) * 7) >> 3); }

void Fill(void* block, size_t bytes, int seed) {
    auto* p = static_cast<uint8_t*>(block);
    for (size_t i = 0; i < bytes; ++i) p[i] = PatternAt(i, seed);
}

bool Holds(const void* block, size_t bytes, int seed) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != PatternAt(i, seed)) return false;
    return true;
}

TEST(LargeBlocks, BlocksKeepTheirBytesAcrossResizesBetweenSmallAndLarge) {
    const size_t large = rtl::kLargeBlockBytes;
    const std::vector<std::vector<size_t>> paths = {
        {0, 1, 4095, large - 1},             // small all the way
        {16, large, large * 3 + 5, large},   // into a mapping, growing past it and shrinking in it
        {large * 2, 100, large + 1},         // a mapping down to malloc and back
        {large + 17, large / 2 - 1},         // just below half a mapping: malloc again
    };
    int seed = 0;
    for (const std::vector<size_t>& path : paths) {
        SCOPED_TRACE(testing::PrintToString(path));
        void* block = rtl::AllocateBlock(path[0]);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(rtl::BlockSize(block), path[0]);
        Fill(block, path[0], ++seed);
        size_t kept = path[0];
        for (size_t k = 1; k < path.size(); ++k) {
            block = rtl::ResizeBlock(block, path[k]);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            EXPECT_EQ(rtl::BlockSize(block), path[k]);
            kept = std::min(kept, path[k]);
            EXPECT_TRUE(Holds(block, kept, seed)) << "after resizing to " << path[k];
            Fill(block, path[k], ++seed);
            kept = path[k];
        }
        rtl::FreeBlock(block);
    }
    EXPECT_EQ(rtl::BlockSize(nullptr), 0u);
    rtl::FreeBlock(nullptr);
    void* fresh = rtl::ResizeBlock(nullptr, 32);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(rtl::BlockSize(fresh), 32u);
    rtl::FreeBlock(fresh);
}

}  // namespace
