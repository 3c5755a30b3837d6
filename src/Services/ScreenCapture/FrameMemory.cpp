#include "Services/ScreenCapture/FrameMemory.h"

#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// A mapping of `length` bytes (a whole number of huge pages) that starts on a huge page: a larger mapping
// with its unaligned head and tail cut off.
std::uint8_t* mapAligned(std::size_t length) {
    const std::size_t mapped = length + hugePage;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::uint8_t*>(address);
    auto* aligned =
        reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(start), hugePage));
    if (aligned > start)
        munmap(start, std::size_t(aligned - start));
    if (const std::size_t tail = mapped - std::size_t(aligned - start) - length; tail > 0)
        munmap(aligned + length, tail);
#if defined(MADV_HUGEPAGE)
    madvise(aligned, length, MADV_HUGEPAGE); // only advice: without huge pages the mapping works as well
#endif
    return aligned;
}

} // namespace

FrameMemory::~FrameMemory() {
    release();
}

FrameMemory::FrameMemory(FrameMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0)) {}

FrameMemory& FrameMemory::operator=(FrameMemory&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

bool FrameMemory::reserve(std::size_t bytes) {
    if (bytes <= m_capacity)
        return true;
    release();
    const std::size_t length = roundUp(bytes, hugePage);
    m_data = mapAligned(length);
    m_capacity = m_data ? length : 0;
    return m_data != nullptr;
}

void FrameMemory::release() {
    if (m_data)
        munmap(m_data, m_capacity);
    m_data = nullptr;
    m_capacity = 0;
}
