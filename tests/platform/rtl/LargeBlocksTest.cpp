// The block allocator behind long buffers: every block keeps its bytes and size
// across resizes that cross between malloc blocks and blocks of their own mapping,
// and is aligned for any type; freed mappings are kept for the next large blocks
// within their bounds.

#include "platform/rtl/LargeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A freed mapping serves the next block that fits it, the smallest that fits first;
// a block needing less than half of every kept mapping gets a new one. Holding more
// than the bounds allow gives the oldest back; a mapping beyond them is never kept.
TEST(LargeBlocks, FreedMappingsServeTheNextBlocksWithinTheirBounds) {
    const size_t large = rtl::kLargeBlockBytes;
    // Whatever earlier blocks left kept goes first.
    rtl::ReleaseKeptBlocks();
    EXPECT_EQ(rtl::KeptBlockBytes(), 0u);

    void* small = rtl::AllocateBlock(large);
    void* big = rtl::AllocateBlock(large * 3);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    Fill(big, large * 3, 1);
    rtl::FreeBlock(big);
    rtl::FreeBlock(small);
    EXPECT_EQ(rtl::KeptBlockCount(), 2u);

    void* again = rtl::AllocateBlock(large + 100);
    EXPECT_EQ(again, small) << "the smaller kept mapping fits";
    EXPECT_EQ(rtl::BlockSize(again), large + 100);
    Fill(again, large + 100, 2);
    EXPECT_TRUE(Holds(again, large + 100, 2));
    void* grown = rtl::AllocateBlock(large * 2 + 1);
    EXPECT_EQ(grown, big) << "the larger one fits the next block that needs at least half of it";
    void* fresh = rtl::AllocateBlock(large * 2);
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(rtl::KeptBlockCount(), 0u);

    // More than the bounds allow: the oldest go back.
    std::vector<void*> blocks;
    for (size_t i = 0; i < rtl::kKeptBlocks + 2; ++i) blocks.push_back(rtl::AllocateBlock(large));
    for (void* block : blocks) rtl::FreeBlock(block);
    EXPECT_EQ(rtl::KeptBlockCount(), rtl::kKeptBlocks);
    EXPECT_LE(rtl::KeptBlockBytes(), rtl::kKeptBytes);
    // The most recently freed are the ones kept.
    std::vector<void*> reused;
    for (size_t i = 0; i < rtl::kKeptBlocks; ++i) reused.push_back(rtl::AllocateBlock(large));
    for (void* block : reused)
        EXPECT_NE(std::find(blocks.end() - std::ptrdiff_t(rtl::kKeptBlocks), blocks.end(), block), blocks.end());
    EXPECT_EQ(rtl::KeptBlockCount(), 0u);

    const size_t kept = rtl::KeptBlockCount();
    void* huge = rtl::AllocateBlock(rtl::kKeptBytes + 1);
    ASSERT_NE(huge, nullptr);
    rtl::FreeBlock(huge);
    EXPECT_EQ(rtl::KeptBlockCount(), kept) << "a mapping beyond the bounds goes back at once";

    for (void* block : {again, grown, fresh}) rtl::FreeBlock(block);
    for (void* block : reused) rtl::FreeBlock(block);
    rtl::ReleaseKeptBlocks();
    EXPECT_EQ(rtl::KeptBlockCount(), 0u);
}

}  // namespace
