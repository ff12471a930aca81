#include "platform/meta/ObjectPool.h"

#include "platform/rtl/Sanitizers.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <vector>

namespace meta {
namespace detail {

// The header at the start of each slab; the blocks follow it.
struct SlabPool::Slab {
    SlabPool* pool;
    Slab* prev;
    Slab* next;
    bool linked;       // in the pool's list of slabs with room
    void* freeBlocks;  // freed blocks, each holding the next one's address
    char* unused;      // the first block never handed out
    char* end;
    std::size_t live;  // blocks handed out and not freed
};

namespace {

constexpr std::size_t kBlocksStart = 64;  // the header, rounded up to a cache line

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

SlabPool::SlabPool(std::size_t blockSize)
    : m_blockSize(RoundUp(blockSize < sizeof(void*) ? sizeof(void*) : blockSize, alignof(std::max_align_t))) {}

SlabPool::~SlabPool() {
    while (m_withRoom) {
        Slab* slab = m_withRoom;
        Unlink(slab);
        munmap(slab, kSlabSize);
    }
}

std::size_t SlabPool::SlabCount() const {
    std::lock_guard lock(m_mutex);
    return m_slabs;
}

SlabPool::Slab* SlabPool::NewSlab() {
    // Twice the size, then the unaligned ends given back: the slab starts on a 2 MB
    // boundary, where a huge page can back it, and any block finds its header by
    // masking its address.
    void* mapped = mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kSlabSize);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + kSlabSize;
    if (start + 2 * kSlabSize > tail) munmap(reinterpret_cast<void*>(tail), start + 2 * kSlabSize - tail);
    // Huge pages from a class's second slab on: a class with more objects than one slab
    // holds is loaded by the thousand (one fault per slab), while a class with a few
    // objects would have a whole huge page zeroed for them (a hint: without it, small
    // pages, faulted as the objects come).
    if (m_slabs > 0) madvise(reinterpret_cast<void*>(aligned), kSlabSize, MADV_HUGEPAGE);

    static_assert(sizeof(Slab) <= kBlocksStart);
    auto* slab = reinterpret_cast<Slab*>(aligned);
    char* base = reinterpret_cast<char*>(aligned);
    *slab = Slab{this, nullptr, nullptr, false, nullptr, base + kBlocksStart,
                 base + kBlocksStart + (kSlabSize - kBlocksStart) / m_blockSize * m_blockSize, 0};
    ASAN_POISON_MEMORY_REGION(slab->unused, std::size_t(slab->end - slab->unused));
    ++m_slabs;
    return slab;
}

void SlabPool::Link(Slab* slab) noexcept {
    slab->prev = nullptr;
    slab->next = m_withRoom;
    if (m_withRoom) m_withRoom->prev = slab;
    m_withRoom = slab;
    slab->linked = true;
}

void SlabPool::Unlink(Slab* slab) noexcept {
    if (slab->prev) slab->prev->next = slab->next;
    else m_withRoom = slab->next;
    if (slab->next) slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
    slab->linked = false;
}

void* SlabPool::Allocate() {
    std::lock_guard lock(m_mutex);
    if (!m_withRoom) Link(NewSlab());
    Slab* slab = m_withRoom;
    void* block;
    if (slab->freeBlocks) {
        block = slab->freeBlocks;
        ASAN_UNPOISON_MEMORY_REGION(block, m_blockSize);
        slab->freeBlocks = *static_cast<void**>(block);
    } else {
        block = slab->unused;
        slab->unused += m_blockSize;
        ASAN_UNPOISON_MEMORY_REGION(block, m_blockSize);
    }
    ++slab->live;
    if (!slab->freeBlocks && slab->unused == slab->end) Unlink(slab);
    return block;
}

void SlabPool::Free(void* block) noexcept {
    if (!block) return;
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabSize - 1));
    slab->pool->Release(block);
}

void SlabPool::Release(void* block) noexcept {
    std::lock_guard lock(m_mutex);
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabSize - 1));
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    ASAN_POISON_MEMORY_REGION(block, m_blockSize);
    --slab->live;
    if (!slab->linked) Link(slab);
    // An empty slab goes back to the system unless it is the only one with room, so
    // that creating and freeing one object at a time does not map and unmap a slab
    // each time.
    if (slab->live == 0 && (slab->prev || slab->next)) {
        Unlink(slab);
        ASAN_UNPOISON_MEMORY_REGION(slab, kSlabSize);
        munmap(slab, kSlabSize);
        --m_slabs;
    }
}

}  // namespace detail

namespace {

#if KELVANE_ADDRESS_SANITIZER
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// The pools by block size, never destroyed: objects may be freed during exit.
struct Pools {
    std::mutex mutex;
    std::vector<detail::SlabPool*> pools;

    detail::SlabPool& For(std::size_t size) {
        std::lock_guard lock(mutex);
        for (detail::SlabPool* p : pools)
            if (p->BlockSize() == RoundUp16(size)) return *p;
        pools.push_back(new detail::SlabPool(size));
        return *pools.back();
    }
    static std::size_t RoundUp16(std::size_t n) { return (n + 15) / 16 * 16; }
};

Pools& AllPools() {
    static Pools* pools = new Pools();
    return *pools;
}

}  // namespace

void* AllocateObject(std::size_t size) {
    if (!kPooled || size < kMinPooledSize) return ::operator new(size);
    return AllPools().For(size).Allocate();
}

void FreeObject(void* object, std::size_t size) noexcept {
    // The unsized form: the sized one needs -fsized-deallocation under clang (before 19),
    // and glibc's allocator does not use the size.
    if (!kPooled || size < kMinPooledSize) ::operator delete(object);
    else detail::SlabPool::Free(object);
}

}  // namespace meta
