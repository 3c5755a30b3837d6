#include "Platform/Portal/PipeWireImageArea.h"

#include <cstring>
#include <spa/buffer/buffer.h>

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
    const std::size_t firstByte = std::size_t(data.chunk->offset) +
                                  std::size_t(stride) * std::size_t(area.top()) +
                                  std::size_t(area.left()) * 4;
    return PipeWireImageArea(area.width(), area.height(), stride, format.isRedFirst(), firstByte);
}

std::size_t PipeWireImageArea::byteCount() const {
    return std::size_t(m_stride) * std::size_t(m_height - 1) + std::size_t(m_width) * 4;
}

Frame PipeWireImageArea::copy(const std::uint8_t* first, std::vector<std::uint8_t>& target) const {
    const std::size_t rowBytes = std::size_t(m_width) * 4;
    target.resize(rowBytes * std::size_t(m_height));
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* source = first + m_stride * y;
        std::uint8_t* row = target.data() + rowBytes * std::size_t(y);
        if (!m_redFirst) {
            std::memcpy(row, source, rowBytes);
            continue;
        }
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            row[x] = source[x + 2];
            row[x + 1] = source[x + 1];
            row[x + 2] = source[x];
            row[x + 3] = source[x + 3];
        }
    }
    return {target.data(), m_width, m_height, std::ptrdiff_t(rowBytes)};
}
