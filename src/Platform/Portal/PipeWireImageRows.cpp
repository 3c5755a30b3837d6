#include "Platform/Portal/PipeWireImageRows.h"

PipeWireImageRows::PipeWireImageRows(const Frame& pixels, bool redFirst)
    : m_pixels(pixels)
    , m_redFirst(redFirst) {}

Frame PipeWireImageRows::rows(int first, int count) {
    if (m_pixels.isEmpty() || first < 0 || count <= 0 || first + count > m_pixels.height)
        return {};
    if (!m_redFirst)
        return {m_pixels.row(first), m_pixels.width, count, m_pixels.bytesPerRow};
    const std::size_t rowBytes = std::size_t(m_pixels.width) * 4;
    m_band.resize(rowBytes * std::size_t(count));
    for (int y = 0; y < count; ++y) {
        const std::uint8_t* source = m_pixels.row(first + y);
        std::uint8_t* target = m_band.data() + rowBytes * std::size_t(y);
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
            target[x + 3] = source[x + 3];
        }
    }
    return {m_band.data(), m_pixels.width, count, std::ptrdiff_t(rowBytes)};
}
