#pragma once

namespace ProcessMemory {

// Makes the allocator give every large block (from 128 KiB) its own mapping that goes back to the system
// as soon as it is freed. Left to itself, glibc raises that limit to the largest block freed so far, after
// which the frame-sized buffers of every detection pass come from the heap and stay resident between
// frames. Call once, early in main().
void returnLargeBlocksToSystem();

} // namespace ProcessMemory
