#pragma once

#include "Services/ScreenCapture/Frame.h"
#include "Services/ScreenCapture/FrameMemory.h"

#include <cstdint>
#include <vector>

// An 8-bit grey image, rows packed without padding: what the decoder and the finder-pattern scan read.
// The image of a whole frame lives in frame memory of its own, which goes back to the system with the image;
// smaller ones (parts of it) live on the heap. Move-only.
class LuminanceImage {
public:
    LuminanceImage() = default;
    // Throws std::invalid_argument when the frame's rows are too short for its width, std::bad_alloc when
    // there is no memory for it.
    explicit LuminanceImage(const Frame& frame);
    // Takes `pixels`, `width` × `height` of them row by row.
    LuminanceImage(int width, int height, std::vector<std::uint8_t> pixels);
    // An image of one grey level.
    LuminanceImage(int width, int height, std::uint8_t fill);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::uint8_t* data() const { return m_data; }
    const std::uint8_t* row(int y) const { return m_data + std::size_t(y) * std::size_t(m_width); }
    std::uint8_t* row(int y) { return m_data + std::size_t(y) * std::size_t(m_width); }

    // A copy of the part inside the rectangle (clipped to the image), light and dark swapped if `inverted`.
    LuminanceImage cropped(int left, int top, int width, int height, bool inverted) const;
    // The image at twice the size, every pixel made four.
    LuminanceImage doubled() const;

private:
    int m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_pixels; // a part's pixels
    FrameMemory m_frameMemory;          // a whole frame's pixels
    std::uint8_t* m_data = nullptr;     // in one of the two; moving either keeps it where it is
};
