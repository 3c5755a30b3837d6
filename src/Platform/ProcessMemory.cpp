#include "Platform/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

void returnLargeBlocksToSystem() {
#if defined(__GLIBC__)
    constexpr int largeBlockBytes = 128 * 1024;
    // A fixed threshold also keeps the heap's trim threshold at its default instead of twice the largest
    // block freed, so free memory at the top of a heap is returned as well.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
#endif
}

} // namespace ProcessMemory
