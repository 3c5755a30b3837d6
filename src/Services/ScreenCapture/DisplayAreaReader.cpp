/*
 * Maps a frame rectangle to display pixels, reads it at full size from a stream held by reference
 * (which must outlive the reader), and returns it with the frame area it covers.
 */
#include "Services/ScreenCapture/DisplayAreaReader.h"

#include "Services/ScreenCapture/DisplayStream.h"

DisplayAreaReader::DisplayAreaReader(DisplayStream& stream, QSize frame, QSize display)
    : m_stream(stream)
    , m_display(display)
    , m_mapping(frame, display) {}

NativeArea DisplayAreaReader::read(const QRect& frameArea, std::vector<std::uint8_t>& target) {
    // After a size change the mapping no longer fits.
    if (m_stream.displaySize() != m_display)
        return {};
    const QRect area = m_mapping.displayArea(frameArea);
    if (area.isEmpty())
        return {};
    const Frame image = m_stream.readArea(area, target);
    if (image.isEmpty() || image.width != area.width() || image.height != area.height())
        return {};
    return {image, m_mapping.frameArea(area)};
}
