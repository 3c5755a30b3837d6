#pragma once

#include <cstddef>
#include <cstdint>

// Memory for one reduced frame, in a mapping of its own rather than on the heap, so that it goes back to the
// system the moment the frame is done with (a frame-sized block freed to the heap would stay resident there).
// The mapping is aligned to 2 MiB and advised onto transparent huge pages, so filling a fresh 1920 × 1080
// frame costs about four page faults. Where huge pages are off it costs one fault for every 4 KiB page
// (about 2,000 for such a frame: 0.5–2 ms on ordinary hardware, far more in some virtual machines).
// Move-only; empty when nothing is mapped.
class FrameMemory {
public:
    FrameMemory() = default;
    ~FrameMemory();
    FrameMemory(FrameMemory&& other) noexcept;
    FrameMemory& operator=(FrameMemory&& other) noexcept;
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    // Makes room for at least `bytes`, keeping the mapping when it is large enough; false when the system
    // has no memory to give (the memory is then empty).
    bool reserve(std::size_t bytes);
    // Gives the mapping back to the system.
    void release();

    std::uint8_t* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_capacity = 0;
};
