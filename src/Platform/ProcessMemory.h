#pragma once

#include <cstddef>

namespace ProcessMemory {

// Hands the allocator's free memory back to the system, in every thread's heap. While watching, the
// detection keeps its frame-sized working buffers in its thread's heap from one frame to the next (glibc
// raises its mapping threshold to the largest block freed); while the screen stands still, and once capture
// stops, they are only held, not used.
void returnFreeMemory();

// Asks the system to back the whole 2 MiB pages inside [address, address + bytes) with huge pages, where it
// offers them on request (transparent huge pages). Before the memory is first written, this turns the
// thousands of page faults of filling a frame-sized buffer into a few; harmless where it is not offered.
void preferHugePages(void* address, std::size_t bytes);

} // namespace ProcessMemory
