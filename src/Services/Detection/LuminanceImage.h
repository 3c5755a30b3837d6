#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <cstdint>
#include <vector>

// An 8-bit grey image, rows packed without padding: what the decoder and the finder-pattern scan read.
class LuminanceImage {
public:
    LuminanceImage() = default;
    // Throws std::invalid_argument when the frame's rows are too short for its width.
    explicit LuminanceImage(const Frame& frame);
    // Takes `pixels`, `width` × `height` of them row by row.
    LuminanceImage(int width, int height, std::vector<std::uint8_t> pixels);
    // An image of one grey level.
    LuminanceImage(int width, int height, std::uint8_t fill);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::uint8_t* data() const { return m_pixels.data(); }
    const std::uint8_t* row(int y) const { return data() + std::size_t(y) * std::size_t(m_width); }
    std::uint8_t* row(int y) { return m_pixels.data() + std::size_t(y) * std::size_t(m_width); }

    // A copy of the part inside the rectangle (clipped to the image), light and dark swapped if `inverted`.
    LuminanceImage cropped(int left, int top, int width, int height, bool inverted) const;
    // The image at twice the size, every pixel made four.
    LuminanceImage doubled() const;

private:
    int m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};
