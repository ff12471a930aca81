// The slab pool of large entity objects: blocks handed out are distinct, aligned and
// inside their slab; freed blocks are handed out again; slabs come back to the system
// when they empty; concurrent threads share a pool.

#include "platform/meta/ObjectPool.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using meta::detail::SlabPool;

std::uintptr_t SlabOf(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) & ~(SlabPool::kSlabSize - 1);
}

TEST(ObjectPool, BlocksAreDistinctAlignedAndGivenBackWithTheirSlabs) {
    for (std::size_t size : {std::size_t(1), std::size_t(1000), std::size_t(3000), std::size_t(70000)}) {
        SCOPED_TRACE(size);
        SlabPool pool(size);
        EXPECT_GE(pool.BlockSize(), size);
        EXPECT_EQ(pool.BlockSize() % alignof(std::max_align_t), 0u);
        // Enough blocks for three slabs and more.
        const std::size_t perSlab = SlabPool::kSlabSize / pool.BlockSize();
        std::vector<char*> blocks;
        for (std::size_t i = 0; i < 3 * perSlab; ++i) {
            auto* b = static_cast<char*>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
            ASSERT_GT(reinterpret_cast<std::uintptr_t>(b), SlabOf(b));  // the slab's header comes first
            ASSERT_LE(SlabOf(b + pool.BlockSize() - 1), SlabOf(b));     // the block ends in its slab
            std::memset(b, int(i & 0x7f), pool.BlockSize());
            blocks.push_back(b);
        }
        EXPECT_GE(pool.SlabCount(), 3u);
        EXPECT_EQ(std::set<char*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i][pool.BlockSize() - 1], char(i & 0x7f)) << "block " << i << " was overwritten";

        // A freed block is the next one handed out.
        SlabPool::Free(blocks[5]);
        EXPECT_EQ(pool.Allocate(), blocks[5]);

        // Freeing everything leaves at most the one slab kept for the next object.
        std::reverse(blocks.begin(), blocks.end());
        for (char* b : blocks) SlabPool::Free(b);
        EXPECT_LE(pool.SlabCount(), 1u);
        void* again = pool.Allocate();
        EXPECT_NE(again, nullptr);
        SlabPool::Free(again);
    }
}

TEST(ObjectPool, CreatingAndFreeingOneObjectKeepsOneSlab) {
    SlabPool pool(4000);
    for (int i = 0; i < 1000; ++i) SlabPool::Free(pool.Allocate());
    EXPECT_EQ(pool.SlabCount(), 1u);
}

TEST(ObjectPool, ThreadsShareAPool) {
    SlabPool pool(2048);
    std::vector<testsupport::TestThread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back("a thread of the pool", [&pool, t] {
            std::vector<int*> mine;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 500; ++i) {
                    auto* p = static_cast<int*>(pool.Allocate());
                    *p = t * 1000000 + i;
                    mine.push_back(p);
                }
                for (std::size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(*mine[i], t * 1000000 + int(i));
                for (int* p : mine) SlabPool::Free(p);
                mine.clear();
            }
        });
    }
    for (testsupport::TestThread& th : threads) th.Join();
    EXPECT_LE(pool.SlabCount(), 1u);
}

// Objects of every size go through the same pair of calls, pooled or not.
TEST(ObjectPool, AllocateAndFreeObjectsOfAnySize) {
    for (std::size_t size : {std::size_t(16), meta::kMinPooledSize - 1, meta::kMinPooledSize, std::size_t(5000)}) {
        SCOPED_TRACE(size);
        std::vector<void*> objects;
        for (int i = 0; i < 100; ++i) {
            void* p = meta::AllocateObject(size);
            std::memset(p, 0xab, size);
            objects.push_back(p);
        }
        for (void* p : objects) meta::FreeObject(p, size);
    }
}

}  // namespace
