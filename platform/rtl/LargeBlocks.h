#pragma once
// Memory for buffers of megabytes: a long text converted for the store, the store's
// record of a long row. A block from kLargeBlockBytes up gets a mapping of its own on
// 2 MB boundaries, with huge pages advised: a fresh buffer written a small page at a
// time costs a page fault per 4 KB, which on some systems outweighs the copying
// itself. The mapping goes back to the system when the block is freed, so the advice
// never stays on memory handed out again. Smaller blocks come from malloc.
// Safe from any thread.

#include <cstddef>

namespace rtl {

constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;

// A block of at least `bytes` bytes, aligned for any type; null when memory is out.
void* AllocateBlock(std::size_t bytes) noexcept;
// Frees a block from AllocateBlock or ResizeBlock (null: nothing).
void FreeBlock(void* block) noexcept;
// The bytes asked for when the block was made.
std::size_t BlockSize(const void* block) noexcept;
// realloc for blocks: the contents kept up to the smaller size; null (the block left
// as it was) when memory is out. A null block is allocated.
void* ResizeBlock(void* block, std::size_t bytes) noexcept;

}  // namespace rtl
