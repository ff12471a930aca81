#include "platform/rtl/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

// Mappings start on 2 MB boundaries and are made in whole huge pages.
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t to) { return (value + to - 1) & ~(to - 1); }

Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

#if defined(__linux__)
// The freed mappings kept for reuse, the most recently freed last.
struct Kept {
    std::mutex mutex;
    std::vector<Header*> mappings;
    std::size_t bytes = 0;
};

Kept& KeptMappings() {
    static Kept* kept = new Kept();  // never destroyed: blocks may be freed during exit
    return *kept;
}

// A kept mapping of `length` bytes or more that the block needs at least half of.
Header* TakeKept(std::size_t length) {
    Kept& kept = KeptMappings();
    std::lock_guard lock(kept.mutex);
    Header* best = nullptr;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kept.mappings.size(); ++i) {
        Header* h = kept.mappings[i];
        if (h->mapped < length || h->mapped / 2 > length) continue;
        if (!best || h->mapped < best->mapped) {
            best = h;
            at = i;
        }
    }
    if (!best) return nullptr;
    kept.mappings.erase(kept.mappings.begin() + std::ptrdiff_t(at));
    kept.bytes -= best->mapped;
    return best;
}

Header* MapBlock(std::size_t bytes) {
    const std::size_t length = RoundUp(sizeof(Header) + bytes, kHugePage);
    if (Header* reused = TakeKept(length)) return reused;
    // A huge page more than needed, and the unaligned ends given back: the mapping
    // starts on a 2 MB boundary, where huge pages can back it.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // A fresh mapping is taken a huge page at a time (a fault per 2 MB rather than per
    // small page); a hint: without it, small pages.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    auto* header = reinterpret_cast<Header*>(aligned);
    header->mapped = length;
    return header;
}

// Keeps a freed mapping for reuse, or gives it back; the oldest kept ones go back once
// there are more than the bounds allow.
void UnmapBlock(Header* header) {
    std::vector<Header*> released;
    if (header->mapped > kKeptBytes) {
        released.push_back(header);
    } else {
        Kept& kept = KeptMappings();
        std::lock_guard lock(kept.mutex);
        kept.mappings.push_back(header);
        kept.bytes += header->mapped;
        while (kept.mappings.size() > kKeptBlocks || kept.bytes > kKeptBytes) {
            released.push_back(kept.mappings.front());
            kept.bytes -= kept.mappings.front()->mapped;
            kept.mappings.erase(kept.mappings.begin());
        }
    }
    for (Header* h : released) munmap(h, h->mapped);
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
        UnmapBlock(header);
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

std::size_t KeptBlockCount() noexcept {
#if defined(__linux__)
    Kept& kept = KeptMappings();
    std::lock_guard lock(kept.mutex);
    return kept.mappings.size();
#else
    return 0;
#endif
}

std::size_t KeptBlockBytes() noexcept {
#if defined(__linux__)
    Kept& kept = KeptMappings();
    std::lock_guard lock(kept.mutex);
    return kept.bytes;
#else
    return 0;
#endif
}

void ReleaseKeptBlocks() noexcept {
#if defined(__linux__)
    std::vector<Header*> released;
    {
        Kept& kept = KeptMappings();
        std::lock_guard lock(kept.mutex);
        released.swap(kept.mappings);
        kept.bytes = 0;
    }
    for (Header* h : released) munmap(h, h->mapped);
#endif
}

}  // namespace rtl
