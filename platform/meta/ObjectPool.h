#pragma once
// Storage of large entity objects. An entity of the model holds dozens to hundreds of
// members (most of a kilobyte and more), and opening a project file builds tens of
// thousands of them at once; from the general heap every fresh page they land on is
// faulted in on its own.
// Objects of one size share slabs of 2 MB, aligned so that the system can back them
// with transparent huge pages (one fault per slab; advised from a size's second slab
// on: for the few objects of a first slab, a fresh huge page would cost more in
// zeroing than its faults save), used from the front as objects are created and
// given back to the system when their last object is freed.
//
// The generated entity classes take their operator new and delete from here.
// Objects below kMinPooledSize stay on the general heap, whose caches serve them
// well. Under the address sanitizer all objects stay on the general heap, so that it
// still sees every entity's misuse and leaks; the slab pool is tested on its own.

#include <cstddef>
#include <mutex>

namespace meta {

inline constexpr std::size_t kMinPooledSize = 512;

void* AllocateObject(std::size_t size);
void FreeObject(void* object, std::size_t size) noexcept;

namespace detail {

// Blocks of one size in aligned slabs. Thread-safe.
class SlabPool {
public:
    static constexpr std::size_t kSlabSize = std::size_t(2) << 20;

    explicit SlabPool(std::size_t blockSize);
    ~SlabPool();  // gives back every slab: free all blocks first
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    std::size_t BlockSize() const { return m_blockSize; }
    // Raises std::bad_alloc when the system gives no memory.
    void* Allocate();
    // A block of any slab pool: the slab knows its pool.
    static void Free(void* block) noexcept;
    // Slabs held now (for tests).
    std::size_t SlabCount() const;

private:
    struct Slab;
    Slab* NewSlab();
    void Release(void* block) noexcept;
    void Link(Slab* slab) noexcept;
    void Unlink(Slab* slab) noexcept;

    const std::size_t m_blockSize;
    mutable std::mutex m_mutex;
    Slab* m_withRoom = nullptr;  // slabs with a free or unused block, most recent first
    std::size_t m_slabs = 0;
};

}  // namespace detail
}  // namespace meta
