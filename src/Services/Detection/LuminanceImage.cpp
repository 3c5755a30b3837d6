/*
 * Makes the 8-bit grey images the scan and decoder read, from a frame of four-byte pixels, from
 * given pixels, or of one level, and makes clipped, optionally inverted crops and doubled copies
 * of them. Rows are packed, so row y starts y × width bytes in.
 */
#include "Services/Detection/LuminanceImage.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

LuminanceImage::LuminanceImage(const Frame& frame)
    : m_width(frame.width)
    , m_height(frame.height)
    , m_pixels(std::size_t(frame.width) * std::size_t(frame.height)) {
    // Each frame pixel takes four bytes, so a shorter row would be read past its end.
    if (frame.bytesPerRow < std::ptrdiff_t(frame.width) * 4)
        throw std::invalid_argument("frame rows of " + std::to_string(frame.bytesPerRow) +
                                    " bytes cannot hold " + std::to_string(frame.width) + " pixels");
    std::uint8_t* target = m_pixels.data();
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* pixel = frame.row(y);
        for (int x = 0; x < m_width; ++x)
            target[x] = std::uint8_t(
                (117u * pixel[4 * x] + 601u * pixel[4 * x + 1] + 306u * pixel[4 * x + 2] + 0x200u) >> 10);
        target += m_width;
    }
}

LuminanceImage::LuminanceImage(int width, int height, std::vector<std::uint8_t> pixels)
    : m_width(width)
    , m_height(height)
    , m_pixels(std::move(pixels)) {}

// Negative sizes become zero, giving an empty image.
LuminanceImage::LuminanceImage(int width, int height, std::uint8_t fill)
    : m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_pixels(std::size_t(m_width) * std::size_t(m_height), fill) {}

LuminanceImage LuminanceImage::cropped(int left, int top, int width, int height, bool inverted) const {
    // The right and bottom edges come from the unclipped left and top, so a left of -10 with width
    // 50 yields columns 0 to 39.
    const int right = std::min(m_width, left + width), bottom = std::min(m_height, top + height);
    left = std::max(0, left);
    top = std::max(0, top);
    LuminanceImage part;
    // A rectangle wholly outside the image gives an empty image.
    if (right <= left || bottom <= top)
        return part;
    part.m_width = right - left;
    part.m_height = bottom - top;
    part.m_pixels.resize(std::size_t(part.m_width) * std::size_t(part.m_height));
    std::uint8_t* target = part.m_pixels.data();
    // XOR with 0xff turns each value v into 255 - v.
    const std::uint8_t mask = inverted ? 0xff : 0x00;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* source = row(y) + left;
        for (int x = 0; x < part.m_width; ++x)
            *target++ = source[x] ^ mask;
    }
    return part;
}

LuminanceImage LuminanceImage::doubled() const {
    LuminanceImage large(2 * m_width, 2 * m_height, 0);
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* source = row(y);
        std::uint8_t* target = large.row(2 * y);
        for (int x = 0; x < m_width; ++x)
            target[2 * x] = target[2 * x + 1] = source[x];
        // The odd row repeats the even row just widened.
        std::copy(target, target + large.m_width, large.row(2 * y + 1));
    }
    return large;
}
