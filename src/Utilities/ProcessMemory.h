#pragma once

namespace ProcessMemory {

// Hands the allocator's free memory back to the system, in every thread's heap. While watching, the
// detection keeps its frame-sized working buffers in its thread's heap from one frame to the next (glibc
// raises its mapping threshold to the largest block freed); while the screen stands still, and once capture
// stops, they are only held, not used.
void returnFreeMemory();

} // namespace ProcessMemory
