#pragma once
// Memory for buffers of a megabyte and more: a long text converted for the store, the
// store's record of a long row, its recorded state. Such buffers are made again at
// every save of the same long row, and fresh memory costs a page fault and the zeroing
// of each page it touches, which on some systems outweighs the copying itself. So a
// block from kLargeBlockBytes up gets a mapping of its own, and a freed mapping is
// kept for the next large block that fits it instead of going back to the system: its
// pages are backed already. At most kKeptBlocks mappings of kKeptBytes together are kept, the
// most recently freed. A fresh mapping starts on a 2 MB boundary with huge pages
// advised, so that it is faulted in a huge page at a time. Smaller blocks come from
// malloc. Safe from any thread.

#include <cstddef>

namespace rtl {

constexpr std::size_t kLargeBlockBytes = std::size_t(1) << 20;
constexpr std::size_t kKeptBlocks = 8;
constexpr std::size_t kKeptBytes = std::size_t(48) << 20;

// A block of at least `bytes` bytes, aligned for any type; null when memory is out.
void* AllocateBlock(std::size_t bytes) noexcept;
// Frees a block from AllocateBlock or ResizeBlock (null: nothing).
void FreeBlock(void* block) noexcept;
// The bytes asked for when the block was made.
std::size_t BlockSize(const void* block) noexcept;
// realloc for blocks: the contents kept up to the smaller size; null (the block left
// as it was) when memory is out. A null block is allocated.
void* ResizeBlock(void* block, std::size_t bytes) noexcept;

// The mappings kept for reuse now and their bytes together.
std::size_t KeptBlockCount() noexcept;
std::size_t KeptBlockBytes() noexcept;
// Gives every kept mapping back to the system.
void ReleaseKeptBlocks() noexcept;

}  // namespace rtl
