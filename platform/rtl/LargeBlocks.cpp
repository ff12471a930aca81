#include "platform/rtl/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rtl {

namespace {

// Every block starts with its header; the caller's bytes follow it.
struct alignas(16) Header {
    std::size_t bytes;   // asked for
    std::size_t mapped;  // the length of the block's own mapping, 0 for a malloc block
};
static_assert(sizeof(Header) == 16);

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t to) { return (value + to - 1) & ~(to - 1); }

Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

#if defined(__linux__)
Header* MapBlock(std::size_t bytes) {
    const std::size_t length = RoundUp(sizeof(Header) + bytes, kHugePage);
    // A huge page more than needed, and the unaligned ends given back: the mapping
    // starts on a 2 MB boundary, where huge pages can back it.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: without it, small pages
    auto* header = reinterpret_cast<Header*>(aligned);
    header->mapped = length;
    return header;
}
#endif

}  // namespace

void* AllocateBlock(std::size_t bytes) noexcept {
    if (bytes > SIZE_MAX - kHugePage * 2) return nullptr;
    Header* header = nullptr;
#if defined(__linux__)
    if (bytes >= kLargeBlockBytes) header = MapBlock(bytes);
#endif
    if (!header) {
        header = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
        if (!header) return nullptr;
        header->mapped = 0;
    }
    header->bytes = bytes;
    return header + 1;
}

void FreeBlock(void* block) noexcept {
    if (!block) return;
    Header* header = HeaderOf(block);
#if defined(__linux__)
    if (header->mapped) {
        munmap(header, header->mapped);
        return;
    }
#endif
    std::free(header);
}

std::size_t BlockSize(const void* block) noexcept { return block ? HeaderOf(block)->bytes : 0; }

void* ResizeBlock(void* block, std::size_t bytes) noexcept {
    if (!block) return AllocateBlock(bytes);
    Header* header = HeaderOf(block);
    // Small stays small: malloc may grow it in place.
    if (!header->mapped && bytes < kLargeBlockBytes) {
        if (bytes > SIZE_MAX - sizeof(Header)) return nullptr;
        auto* resized = static_cast<Header*>(std::realloc(header, sizeof(Header) + bytes));
        if (!resized) return nullptr;
        resized->bytes = bytes;
        return resized + 1;
    }
    // A mapping with room for the new size keeps it.
    if (header->mapped && sizeof(Header) + bytes <= header->mapped && bytes >= kLargeBlockBytes / 2) {
        header->bytes = bytes;
        return block;
    }
    void* moved = AllocateBlock(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(bytes, header->bytes));
    FreeBlock(block);
    return moved;
}

}  // namespace rtl
