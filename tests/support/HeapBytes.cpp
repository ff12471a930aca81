// The heap count of the builds without a sanitizer (HeapBytes.h): the allocation
// functions of the program, which every allocation of every library passes (the C
// library calls them through the dynamic linker too), count the usable size of each
// block and hand the work to the C library's own allocator. The sanitizers replace
// these functions themselves and count for HeapBytes.h; this file is empty there.

#include "tests/support/HeapBytes.h"

#if !KELVANE_ADDRESS_SANITIZER && !KELVANE_THREAD_SANITIZER

#include <atomic>
#include <cerrno>
#include <malloc.h>
#include <stdlib.h>

// The C library's allocator under its own names.
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void __libc_free(void* block) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void* __libc_valloc(size_t size) noexcept;
void* __libc_pvalloc(size_t size) noexcept;
}

namespace {

std::atomic<int64_t> g_inUse{0};

void* Counted(void* block) noexcept {
    if (block) g_inUse.fetch_add(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void Uncounted(void* block) noexcept {
    if (block) g_inUse.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }

void free(void* block) noexcept {
    Uncounted(block);
    __libc_free(block);
}

void* calloc(size_t count, size_t size) noexcept { return Counted(__libc_calloc(count, size)); }

void* realloc(void* block, size_t size) noexcept {
    const int64_t before = block ? int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    // Null with a size: the block is left as it was. Null for size 0: it was freed.
    if (!moved && size != 0) return nullptr;
    g_inUse.fetch_add((moved ? int64_t(malloc_usable_size(moved)) : 0) - before, std::memory_order_relaxed);
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void* memalign(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size));
    if (!block) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(size_t size) noexcept { return Counted(__libc_valloc(size)); }

void* pvalloc(size_t size) noexcept { return Counted(__libc_pvalloc(size)); }

}  // extern "C"

int64_t testsupport::HeapBytesInUse() { return g_inUse.load(std::memory_order_relaxed); }

#endif
