#pragma once
// The bytes the program holds on the heap right now, for tests that check that
// destroying an object gives back what building it took. A test program that uses it
// links kelvane_heap_bytes. With a sanitizer, its allocator counts them; without one,
// the library counts them at the allocation functions themselves (HeapBytes.cpp): the
// C library's allocator keeps freed blocks in caches of its own, which its statistics
// count as in use, so those would not come back to where they were.

#include "platform/rtl/Sanitizers.h"

#include <cstddef>
#include <cstdint>

#if KELVANE_ADDRESS_SANITIZER || KELVANE_THREAD_SANITIZER
// The allocator statistics of the sanitizers, which replace malloc (GCC ships no
// header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

#if KELVANE_ADDRESS_SANITIZER || KELVANE_THREAD_SANITIZER
inline int64_t HeapBytesInUse() { return int64_t(__sanitizer_get_current_allocated_bytes()); }
#else
int64_t HeapBytesInUse();
#endif

}  // namespace testsupport
