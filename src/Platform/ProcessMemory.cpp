/*
 * Thin wrappers over the C library and kernel: returnFreeMemory trims glibc's heaps and does
 * nothing elsewhere, and preferHugePages advises only whole, aligned 2 MiB pages.
 */
#include "Platform/ProcessMemory.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ on glibc
#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void preferHugePages(void* address, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    // Start rounds up and end rounds down to 2 MiB: 1 MiB plus 5 MiB advises [2 MiB, 6 MiB), and a
    // span holding no whole page advises nothing.
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(hugePage - 1);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)address;
    (void)bytes;
#endif
}

} // namespace ProcessMemory
