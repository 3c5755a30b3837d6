/*
 * Checks PipeWireImageRows, which hands out bands of consecutive rows of a frame. A red-first
 * frame comes back blue-first with red and blue swapped, and a blue-first frame comes back as a
 * view into the original bytes.
 */
#include "Platform/Portal/PipeWireImageRows.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Two pixels a row, rows padded to 12 bytes as PipeWire's strides may be; pixel (x, y) is R = 10y + x,
// G = 100, B = 200 + x, A = 255, in red-green-blue order.
std::vector<std::uint8_t> redFirstPixels(int height) {
    // Each row has 8 pixel bytes and 4 bytes of padding that stay 0xee.
    std::vector<std::uint8_t> bytes(std::size_t(height) * 12, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* pixel = bytes.data() + y * 12 + x * 4;
            pixel[0] = std::uint8_t(10 * y + x);
            pixel[1] = 100;
            pixel[2] = std::uint8_t(200 + x);
            pixel[3] = 255;
        }
    return bytes;
}

TEST(PipeWireImageRowsTest, RedFirstPixelsAreHandedOverBlueFirstBandByBand) {
    const std::vector<std::uint8_t> bytes = redFirstPixels(5);
    // The last argument marks the pixels as red-first.
    PipeWireImageRows image(Frame{bytes.data(), 2, 5, 12}, true);
    // The bands overlap and are not asked in order; the band at 3 covers rows 3 and 4, the last
    // two of 5.
    for (const int first : {0, 2, 3}) {
        const Frame band = image.rows(first, 2);
        ASSERT_EQ(band.height, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const std::uint8_t* pixel = band.row(y) + x * 4;
                // Blue, 200 + x, must now come first and red, 10 × row + x, third, while green and
                // alpha stay in place.
                EXPECT_EQ(pixel[0], 200 + x);
                EXPECT_EQ(pixel[1], 100);
                EXPECT_EQ(pixel[2], 10 * (first + y) + x);
                EXPECT_EQ(pixel[3], 255);
            }
    }
    // This band would need rows 4 and 5, but only rows 0 to 4 exist, so it is empty rather than
    // short.
    EXPECT_TRUE(image.rows(4, 2).isEmpty()) << "past the last row";
}

TEST(PipeWireImageRowsTest, BlueFirstPixelsAreViewedInPlace) {
    const std::vector<std::uint8_t> bytes = redFirstPixels(3);
    PipeWireImageRows image(Frame{bytes.data(), 2, 3, 12}, false);
    const Frame band = image.rows(1, 2);
    // Nothing is copied: the band begins at row 1 of the source and keeps its 12-byte stride,
    // padding included.
    EXPECT_EQ(band.pixels, bytes.data() + 12);
    EXPECT_EQ(band.bytesPerRow, 12);
}

} // namespace
