/*
 * Serves bands of a whole PipeWire image through ImageRows. Blue-first bands are views into the
 * source. Red-first bands are converted into m_band, which is reused, so each result holds only
 * until the next rows call.
 */
#include "Platform/Portal/PipeWireImageRows.h"

PipeWireImageRows::PipeWireImageRows(const Frame& pixels, bool redFirst)
    : m_pixels(pixels)
    , m_redFirst(redFirst) {}

Frame PipeWireImageRows::rows(int first, int count) {
    const Frame band = m_pixels.rows(first, count);
    if (band.isEmpty() || !m_redFirst)
        return band;
    const std::size_t rowBytes = std::size_t(band.width) * 4;
    m_band.resize(rowBytes * std::size_t(count));
    for (int y = 0; y < count; ++y) {
        const std::uint8_t* source = band.row(y);
        std::uint8_t* target = m_band.data() + rowBytes * std::size_t(y);
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            // Bytes 0 and 2 trade places; green and the fourth byte are kept.
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
            target[x + 3] = source[x + 3];
        }
    }
    return {m_band.data(), band.width, count, std::ptrdiff_t(rowBytes)};
}
