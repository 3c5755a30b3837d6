/*
 * Copies a checked rectangle out of a PipeWire data block into a caller's buffer as packed 4-byte
 * rows. The source is either memory at a pointer (copy) or a memory file read with pread (read).
 * within computes the byte offset of the top-left pixel once. Both paths then step rows at the
 * block's stride and swap bytes 0 and 2 of each pixel when the format is red-first.
 */
#include "Platform/Portal/PipeWireImageArea.h"

#include <cstring>
#include <spa/buffer/buffer.h>
#include <unistd.h>
#include <utility>

PipeWireImageArea::PipeWireImageArea(int width, int height, std::ptrdiff_t stride, bool redFirst,
                                     std::size_t firstByte)
    : m_width(width)
    , m_height(height)
    , m_stride(stride)
    , m_redFirst(redFirst)
    , m_firstByte(firstByte) {}

std::optional<PipeWireImageArea> PipeWireImageArea::within(const PipeWireVideoFormat& format,
                                                           const spa_data& data, const QRect& area) {
    if (area.isEmpty() || !QRect(QPoint(0, 0), format.size()).contains(area))
        return std::nullopt;
    const std::ptrdiff_t stride = format.strideOf(data);
    // Example: chunk offset 0, stride 7680, area at left 10, top 2 gives 0 + 7680*2 + 10*4 =
    // 15400.
    const std::size_t firstByte = std::size_t(data.chunk->offset) +
                                  std::size_t(stride) * std::size_t(area.top()) +
                                  std::size_t(area.left()) * 4;
    return PipeWireImageArea(area.width(), area.height(), stride, format.isRedFirst(), firstByte);
}

Frame PipeWireImageArea::copy(const std::uint8_t* block, std::vector<std::uint8_t>& target) const {
    // Target rows are packed at width*4, not at the source stride, so the returned Frame's stride
    // is rowBytes.
    target.resize(rowBytes() * std::size_t(m_height));
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = target.data() + rowBytes() * std::size_t(y);
        std::memcpy(row, block + rowStart(y), rowBytes());
        swapRedAndBlue(row);
    }
    return {target.data(), m_width, m_height, std::ptrdiff_t(rowBytes())};
}

Frame PipeWireImageArea::read(int fd, std::size_t blockStart, std::vector<std::uint8_t>& target) const {
    target.resize(rowBytes() * std::size_t(m_height));
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = target.data() + rowBytes() * std::size_t(y);
        // A short read or an error returns an empty Frame; rows already read stay in target.
        if (pread(fd, row, rowBytes(), off_t(blockStart + rowStart(y))) != ssize_t(rowBytes()))
            return {};
        swapRedAndBlue(row);
    }
    return {target.data(), m_width, m_height, std::ptrdiff_t(rowBytes())};
}

void PipeWireImageArea::swapRedAndBlue(std::uint8_t* row) const {
    if (!m_redFirst)
        return;
    for (std::size_t x = 0; x < rowBytes(); x += 4)
        std::swap(row[x], row[x + 2]);
}
