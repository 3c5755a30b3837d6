#include "Platform/Portal/PipeWireImageArea.h"

#include <gtest/gtest.h>
#include <spa/buffer/buffer.h>
#include <spa/param/video/format-utils.h>
#include <vector>

namespace {

constexpr int width = 5, height = 4;
constexpr std::uint32_t offset = 8; // of the image in its block
constexpr std::int32_t stride = 28; // two pixels of padding a row

PipeWireVideoFormat negotiated(spa_video_format format) {
    std::uint8_t bytes[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    spa_video_info_raw info{};
    info.format = format;
    info.size = SPA_RECTANGLE(width, height);
    return PipeWireVideoFormat::negotiated(spa_format_video_raw_build(&builder, SPA_PARAM_Format, &info))
        .value();
}

// The block of a padded image whose pixel (x, y) holds the bytes x, 10 + y, 100 + 10y + x, 0x7f in memory
// order; padding and what precedes the image are 0xee.
std::vector<std::uint8_t> block() {
    std::vector<std::uint8_t> bytes(offset + std::size_t(stride) * height, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = bytes.data() + offset + y * stride + x * 4;
            pixel[0] = std::uint8_t(x);
            pixel[1] = std::uint8_t(10 + y);
            pixel[2] = std::uint8_t(100 + 10 * y + x);
            pixel[3] = 0x7f;
        }
    return bytes;
}

TEST(PipeWireImageAreaTest, AreasWithinTheImageAreCopiedAsBlueFirstRowsFromBothPixelOrders) {
    std::vector<std::uint8_t> memory = block();
    spa_chunk chunk{offset, std::uint32_t(memory.size()) - offset, stride, 0};
    spa_data data{};
    data.type = SPA_DATA_MemPtr;
    data.data = memory.data();
    data.maxsize = std::uint32_t(memory.size());
    data.chunk = &chunk;
    const QRect areas[] = {{0, 0, width, height}, {3, 2, 2, 2}, {0, 3, 1, 1}, {4, 0, 1, 4}};
    for (const spa_video_format order : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx}) {
        const bool redFirst = order == SPA_VIDEO_FORMAT_RGBx;
        const PipeWireVideoFormat format = negotiated(order);
        for (const QRect& area : areas) {
            SCOPED_TRACE(testing::Message() << (redFirst ? "RGBx " : "BGRx ") << area.x() << "," << area.y()
                                            << " " << area.width() << "×" << area.height());
            const std::optional<PipeWireImageArea> located = PipeWireImageArea::within(format, data, area);
            ASSERT_TRUE(located);
            EXPECT_EQ(located->firstByte(), offset + area.y() * stride + area.x() * 4);
            ASSERT_EQ(located->byteCount(), std::size_t((area.height() - 1) * stride + area.width() * 4));
            // Only the bytes it names are read.
            const std::vector<std::uint8_t> named(
                memory.begin() + std::ptrdiff_t(located->firstByte()),
                memory.begin() + std::ptrdiff_t(located->firstByte() + located->byteCount()));
            std::vector<std::uint8_t> target(3, 0);
            const Frame copy = located->copy(named.data(), target);
            ASSERT_EQ(copy.width, area.width());
            ASSERT_EQ(copy.height, area.height());
            EXPECT_EQ(copy.pixels, target.data());
            EXPECT_EQ(copy.bytesPerRow, area.width() * 4);
            EXPECT_EQ(target.size(), std::size_t(area.width() * area.height() * 4));
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    const int imageX = area.x() + x, imageY = area.y() + y;
                    const std::uint8_t* pixel = copy.row(y) + x * 4;
                    const int blue = redFirst ? 100 + 10 * imageY + imageX : imageX;
                    const int red = redFirst ? imageX : 100 + 10 * imageY + imageX;
                    ASSERT_EQ(pixel[0], blue) << x << "," << y;
                    ASSERT_EQ(pixel[1], 10 + imageY) << x << "," << y;
                    ASSERT_EQ(pixel[2], red) << x << "," << y;
                }
        }
    }
}

TEST(PipeWireImageAreaTest, AreasReachingBeyondTheImageOrEmptyAreNotRead) {
    std::vector<std::uint8_t> memory = block();
    spa_chunk chunk{offset, std::uint32_t(memory.size()) - offset, stride, 0};
    spa_data data{};
    data.data = memory.data();
    data.maxsize = std::uint32_t(memory.size());
    data.chunk = &chunk;
    const PipeWireVideoFormat format = negotiated(SPA_VIDEO_FORMAT_BGRx);
    const QRect areas[] = {{-1, 0, 2, 2}, {0, -1, 2, 2},    {4, 0, 2, 1},
                           {0, 3, 1, 2},  {width, 0, 1, 1}, {1, 1, 0, 3},
                           {1, 1, 3, 0},  {10, 10, 2, 2},   {0, 0, width + 1, height}};
    for (const QRect& area : areas)
        EXPECT_FALSE(PipeWireImageArea::within(format, data, area))
            << area.x() << "," << area.y() << " " << area.width() << "×" << area.height();
}

} // namespace
