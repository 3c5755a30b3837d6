/*
 * Copies part of a frame's native screen into a caller's buffer: read() maps the frame-space
 * rectangle to native pixels, copies it row by row at 4 bytes per pixel, and returns that view
 * with its frame-space area.
 */
#include "NativeImageReader.h"

#include <cstring>

NativeImageReader::NativeImageReader(const ScreenFrames::ScreenFrame& frame)
    : m_native(frame.native)
    , m_mapping(frame.image.size(), frame.nativeSize) {}

NativeArea NativeImageReader::read(const QRect& frameArea, std::vector<std::uint8_t>& target) {
    ++m_reads;
    const QRect area = m_mapping.displayArea(frameArea);
    if (m_native.isNull())
        return {};
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    target.resize(rowBytes * std::size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(target.data() + std::size_t(y) * rowBytes,
                    m_native.constScanLine(area.y() + y) + area.x() * 4, rowBytes);
    return {{target.data(), area.width(), area.height(), std::ptrdiff_t(rowBytes)},
            m_mapping.frameArea(area)};
}
