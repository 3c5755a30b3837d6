/*
 * Serves full-resolution parts of a still picture that was reduced to a frame, mapping the
 * requested frame rectangle onto the picture with NativeScale and copying those pixels out.
 */
#include "Services/ScreenCapture/PictureAreaReader.h"

#include <cstring>

PictureAreaReader::PictureAreaReader(const Frame& picture, QSize frame)
    : m_picture(picture)
    , m_mapping(frame, QSize(picture.width, picture.height)) {}

NativeArea PictureAreaReader::read(const QRect& frameArea, std::vector<std::uint8_t>& target) {
    const QRect area = m_mapping.displayArea(frameArea);
    if (area.isEmpty() || m_picture.isEmpty())
        return {};
    // The frame rectangle returned is the copied area mapped back, so it may reach slightly past
    // the one asked for.
    return {copyArea(m_picture, area, target), m_mapping.frameArea(area)};
}

Frame PictureAreaReader::copyArea(const Frame& picture, const QRect& area,
                                  std::vector<std::uint8_t>& target) {
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    target.resize(rowBytes * std::size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(target.data() + std::size_t(y) * rowBytes, picture.row(area.y() + y) + area.x() * 4,
                    rowBytes);
    return {target.data(), area.width(), area.height(), std::ptrdiff_t(rowBytes)};
}
