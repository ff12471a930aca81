#pragma once
// Blocks for the objects a calculation makes by the hundred thousand (view items,
// their records and occurrences, the items and options of a file): each class takes
// its blocks from a slab pool of its own size. A calculation's objects then lie
// together in the order they were made, which the walks over them follow, and
// freeing them puts each block back on its slab's list instead of merging it into
// the general heap's free chunks (which, for a whole calculation freed at once, cost
// as much as the calculation's own work on a large file).
//
// A class declares operator new and delete and defines them with
// PROPOSAL_POOLED_BLOCKS(Class) (through PooledNew and PooledDelete). The blocks are carved from chunks of 256 KB; a freed block goes on
// the class's list of free blocks and serves the next object, and the chunks stay
// for the process's life, so that a calculation made again (every refresh of the
// proposal workspace) takes back the blocks of the one before instead of having the
// system fault in fresh pages for it. What stays is the most a calculation held at
// once. Another size (a derived class) stays on the general heap, and so does
// everything under the address sanitizer, so that it still sees each object's misuse
// and leaks.

#include "platform/rtl/Sanitizers.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace proposal_detail {

#if KELVANE_ADDRESS_SANITIZER
inline constexpr bool kPooledBlocks = false;
#else
inline constexpr bool kPooledBlocks = true;
#endif

// Blocks of one size. Thread-safe: engines on different threads share it.
class BlockPool {
public:
    explicit BlockPool(std::size_t size) : blockSize((size + kAlign - 1) / kAlign * kAlign) {}

    void* Allocate() {
        std::lock_guard lock(mutex);
        if (freeBlocks) {
            void* block = freeBlocks;
            freeBlocks = *static_cast<void**>(block);
            return block;
        }
        if (unused + blockSize > end) {
            // A new chunk; the rest of the old one (less than a block) is left unused.
            unused = static_cast<char*>(::operator new(kChunkSize));
            end = unused + kChunkSize;
        }
        void* block = unused;
        unused += blockSize;
        return block;
    }
    void Free(void* block) noexcept {
        std::lock_guard lock(mutex);
        *static_cast<void**>(block) = freeBlocks;
        freeBlocks = block;
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kChunkSize = std::size_t(256) << 10;

    const std::size_t blockSize;
    std::mutex mutex;
    void* freeBlocks = nullptr;  // each holds the next one's address
    char* unused = nullptr;      // the rest of the newest chunk
    char* end = nullptr;
};

// The pool of T's blocks, never destroyed: objects may be freed during exit.
template <class T>
BlockPool& PoolOf() {
    static_assert(sizeof(T) <= (std::size_t(256) << 10));
    static BlockPool* const pool = new BlockPool(sizeof(T));
    return *pool;
}

template <class T>
void* PooledNew(std::size_t size) {
    if (!kPooledBlocks || size != sizeof(T)) return ::operator new(size);
    return PoolOf<T>().Allocate();
}

template <class T>
void PooledDelete(void* block, std::size_t size) noexcept {
    if (!kPooledBlocks || size != sizeof(T))
        ::operator delete(block);
    else if (block)
        PoolOf<T>().Free(block);
}

}  // namespace proposal_detail

// Defines T's class operators new and delete (declared in T) through T's pool.
#define PROPOSAL_POOLED_BLOCKS(T)                                                                          \
    void* T::operator new(std::size_t size) { return proposal_detail::PooledNew<T>(size); }                \
    void T::operator delete(void* block, std::size_t size) noexcept { proposal_detail::PooledDelete<T>(block, size); }
