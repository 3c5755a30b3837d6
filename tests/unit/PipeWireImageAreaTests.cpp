/*
 * Checks that PipeWireImageArea::within accepts only areas lying wholly inside a negotiated 5 × 4
 * image. It also checks that each located area is copied out blue-first, both from the block in
 * memory and from the same bytes read through a memory file. Each Block builds the padded image
 * with an 8-byte lead-in. within() gets the block's spa_data and an area; its result is then given
 * either the memory start, for copy(), or the descriptor and the file position of the block, for
 * read(). Every byte of every image pixel is derived from its coordinates, so a misplaced row,
 * column or channel shows up in expectArea.
 */
#include "Platform/Portal/PipeWireImageArea.h"

#include <gtest/gtest.h>
#include <spa/buffer/buffer.h>
#include <spa/param/video/format-utils.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Pixels are 4 bytes, so a packed row of this image would be 20 bytes.
constexpr int width = 5, height = 4;
constexpr std::uint32_t offset = 8; // of the image in its block
// Rows are 28 bytes, so 8 bytes follow the image's 20 in each row, and the block is 8 + 28 × 4 =
// 120 bytes.
constexpr std::int32_t stride = 28; // two pixels of padding a row

// Builds a raw-video format parameter with the given pixel order and the fixed size in a stack
// buffer, and takes the value PipeWireVideoFormat parses from it.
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
std::vector<std::uint8_t> paddedImage() {
    // Everything starts as 0xee, so the 8 lead-in bytes and the 8 padding bytes of each row keep
    // that value.
    std::vector<std::uint8_t> bytes(offset + std::size_t(stride) * height, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For pixel (3, 2) this is 8 + 2 × 28 + 3 × 4 = 76, and the bytes there become 3, 12,
            // 123, 0x7f.
            std::uint8_t* pixel = bytes.data() + offset + y * stride + x * 4;
            pixel[0] = std::uint8_t(x);
            pixel[1] = std::uint8_t(10 + y);
            pixel[2] = std::uint8_t(100 + 10 * y + x);
            pixel[3] = 0x7f;
        }
    return bytes;
}

// The block in plain memory and, after `fileStart` bytes of something else, in a memory file.
class Block {
public:
    static constexpr std::size_t fileStart = 100;

    // The chunk puts the image 8 bytes in and gives it the remaining 112 bytes, the 28-byte stride
    // and no flags. m_chunk's initializer reads m_bytes.size(), which works only because m_bytes
    // is declared first. The file gets 100 bytes of 0xdd before the block, so reading from the
    // wrong position meets those bytes instead of the image.
    Block()
        : m_bytes(paddedImage())
        , m_chunk{offset, std::uint32_t(m_bytes.size()) - offset, stride, 0}
        , m_fd(memfd_create("sorvane-test", MFD_CLOEXEC)) {
        // The spa_data points straight into m_bytes, so the vector must not be resized while
        // data() is in use.
        m_data.type = SPA_DATA_MemPtr;
        m_data.data = m_bytes.data();
        m_data.maxsize = std::uint32_t(m_bytes.size());
        m_data.chunk = &m_chunk;
        const std::vector<std::uint8_t> before(fileStart, 0xdd);
        // A failed memfd_create or a short write only marks the test failed; the constructor still
        // finishes, and fd() is then negative in the first case.
        if (m_fd < 0 || write(m_fd, before.data(), before.size()) != ssize_t(before.size()) ||
            write(m_fd, m_bytes.data(), m_bytes.size()) != ssize_t(m_bytes.size()))
            ADD_FAILURE() << "cannot write a memory file";
    }
    ~Block() { close(m_fd); }
    // A copy would close the same descriptor twice, and its spa_data would still point at the
    // source's bytes and chunk.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    const spa_data& data() const { return m_data; }
    const std::uint8_t* memory() const { return m_bytes.data(); }
    int fd() const { return m_fd; }

private:
    std::vector<std::uint8_t> m_bytes;
    spa_chunk m_chunk;
    spa_data m_data{};
    int m_fd;
};

// Whether `copy` shows `area` of the block's image in blue-green-red order, whichever order the image has.
void expectArea(const Frame& copy, const std::vector<std::uint8_t>& target, const QRect& area,
                bool redFirst) {
    // ASSERT stops on a size mismatch before the loop could read past the copy.
    ASSERT_EQ(copy.width, area.width());
    ASSERT_EQ(copy.height, area.height());
    // The copy must land in the caller's vector, which starts at 3 bytes, so it has to be resized
    // to width × height × 4 and the Frame must point at its data afterwards.
    EXPECT_EQ(copy.pixels, target.data());
    // The copy's rows are packed, without the source's 8 bytes of padding.
    EXPECT_EQ(copy.bytesPerRow, area.width() * 4);
    EXPECT_EQ(target.size(), std::size_t(area.width() * area.height() * 4));
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const int imageX = area.x() + x, imageY = area.y() + y;
            const std::uint8_t* pixel = copy.row(y) + x * 4;
            // In BGRx the first memory byte, x, is blue; in RGBx it is red, so blue is then the
            // third byte, 100 + 10y + x. For area (3, 2) in RGBx, the copy's first pixel must
            // begin with 123. The fourth byte is not checked.
            const int blue = redFirst ? 100 + 10 * imageY + imageX : imageX;
            const int red = redFirst ? imageX : 100 + 10 * imageY + imageX;
            ASSERT_EQ(pixel[0], blue) << x << "," << y;
            ASSERT_EQ(pixel[1], 10 + imageY) << x << "," << y;
            ASSERT_EQ(pixel[2], red) << x << "," << y;
        }
}

TEST(PipeWireImageAreaTest, AreasWithinTheImageAreCopiedAsBlueFirstRowsFromMemoryAndFromFiles) {
    const Block block;
    // The whole image, the bottom-right 2 × 2 corner, the bottom-left pixel and the full right
    // column, so the first and last rows and columns are each reached.
    const QRect areas[] = {{0, 0, width, height}, {3, 2, 2, 2}, {0, 3, 1, 1}, {4, 0, 1, 4}};
    for (const spa_video_format order : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx}) {
        const bool redFirst = order == SPA_VIDEO_FORMAT_RGBx;
        const PipeWireVideoFormat format = negotiated(order);
        for (const QRect& area : areas) {
            SCOPED_TRACE(testing::Message() << (redFirst ? "RGBx " : "BGRx ") << area.x() << "," << area.y()
                                            << " " << area.width() << "×" << area.height());
            const std::optional<PipeWireImageArea> located =
                PipeWireImageArea::within(format, block.data(), area);
            ASSERT_TRUE(located);
            // Three zero bytes are the wrong size, so the checks pass only if copy() resizes the
            // vector.
            std::vector<std::uint8_t> target(3, 0);
            expectArea(located->copy(block.memory(), target), target, area, redFirst);
            std::vector<std::uint8_t> fromFile(3, 0);
            // The position given is that of the block's start, 100, so the image's 8-byte offset
            // must still be added and the first pixel read from file byte 108.
            expectArea(located->read(block.fd(), Block::fileStart, fromFile), fromFile, area, redFirst);
        }
    }
}

TEST(PipeWireImageAreaTest, AFileEndingBeforeTheAreaGivesNothing) {
    const Block block;
    const std::optional<PipeWireImageArea> bottomRow =
        PipeWireImageArea::within(negotiated(SPA_VIDEO_FORMAT_BGRx), block.data(), {0, height - 1, width, 1});
    ASSERT_TRUE(bottomRow);
    // 100 + 8 + 28 × 3 + 20 − 1 = 211 bytes leaves the file one byte short of the bottom row's
    // end.
    ASSERT_EQ(ftruncate(block.fd(), off_t(Block::fileStart + offset + stride * (height - 1) + 4 * width - 1)),
              0);
    std::vector<std::uint8_t> target;
    // A file that ends too early gives an empty Frame rather than a partial row.
    EXPECT_TRUE(bottomRow->read(block.fd(), Block::fileStart, target).isEmpty());
}

TEST(PipeWireImageAreaTest, AreasReachingBeyondTheImageOrEmptyAreNotRead) {
    const Block block;
    const PipeWireVideoFormat format = negotiated(SPA_VIDEO_FORMAT_BGRx);
    // Each area breaks one bound: negative x or y, right edge at 6 > 5, bottom at 5 > 4, x equal
    // to the width, zero width or height, an area wholly outside, and one a column too wide.
    const QRect areas[] = {{-1, 0, 2, 2}, {0, -1, 2, 2},    {4, 0, 2, 1},
                           {0, 3, 1, 2},  {width, 0, 1, 1}, {1, 1, 0, 3},
                           {1, 1, 3, 0},  {10, 10, 2, 2},   {0, 0, width + 1, height}};
    for (const QRect& area : areas)
        EXPECT_FALSE(PipeWireImageArea::within(format, block.data(), area))
            << area.x() << "," << area.y() << " " << area.width() << "×" << area.height();
}

} // namespace
