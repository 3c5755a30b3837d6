/*
 * Checks PipeWireVideoFormat::fits and imageIn against hand-built descriptions of a buffer for a 4
 * × 3 BGRx image. It also checks PipeWireMappedData against a memory file and plain memory. fits
 * decides whether a buffer holds the whole image in memory that can be read, and imageIn turns the
 * block's start into a Frame. PipeWireMappedData supplies that start: the block's own pointer for
 * plain memory, the bytes at the map offset for a memory file, and null when there is nothing to
 * map.
 */
#include "Platform/Portal/PipeWireMappedData.h"
#include "Platform/Portal/PipeWireVideoFormat.h"

#include <gtest/gtest.h>
#include <spa/buffer/buffer.h>
#include <spa/param/video/format-utils.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A 4 × 3 image: rows of 16 bytes at least, 48 bytes in all when they are packed.
PipeWireVideoFormat negotiatedFourByThree() {
    std::uint8_t bytes[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    spa_video_info_raw info{};
    info.format = SPA_VIDEO_FORMAT_BGRx;
    info.size = SPA_RECTANGLE(4, 3);
    return PipeWireVideoFormat::negotiated(spa_format_video_raw_build(&builder, SPA_PARAM_Format, &info))
        .value();
}

// One buffer description and its expected outcome; rowBytes doubles as the verdict, since any
// positive value means fits() must accept.
struct BufferCase {
    const char* name;
    bool plainMemory;
    std::uint32_t type;
    std::int64_t fd;
    std::uint32_t maxsize;
    std::uint32_t offset;
    std::uint32_t size;
    std::int32_t stride;
    std::int32_t flags;
    std::ptrdiff_t rowBytes; // of the image when it fits; 0 when it does not
};

// Each row changes one property of a fitting buffer. The padded case fits because 8 + 60 = 68 =
// maxsize and 60 = 3 × 20. Refusals come from a stride of 12 below a 16-byte row, offset 4 + 48
// past maxsize 48, an empty or corrupted chunk, descriptor −1, and DMA-buf memory. The 7 is only a
// non-negative number; nothing here opens it.
const BufferCase bufferCases[] = {
    {"packed rows in plain memory", true, SPA_DATA_MemPtr, -1, 48, 0, 48, 16, 0, 16},
    {"no stride given: packed rows", true, SPA_DATA_MemPtr, -1, 48, 0, 48, 0, 0, 16},
    {"padded rows after an offset", true, SPA_DATA_MemPtr, -1, 68, 8, 60, 20, 0, 20},
    {"a memory file still to be mapped", false, SPA_DATA_MemFd, 7, 48, 0, 48, 16, 0, 16},
    {"rows narrower than the image", true, SPA_DATA_MemPtr, -1, 48, 0, 36, 12, 0, 0},
    {"the last row past the block", true, SPA_DATA_MemPtr, -1, 48, 4, 48, 16, 0, 0},
    {"an empty chunk", true, SPA_DATA_MemPtr, -1, 48, 0, 0, 16, 0, 0},
    {"a corrupted chunk", true, SPA_DATA_MemPtr, -1, 48, 0, 48, 16, SPA_CHUNK_FLAG_CORRUPTED, 0},
    {"a memory file without a descriptor", false, SPA_DATA_MemFd, -1, 48, 0, 48, 16, 0, 0},
    {"GPU memory", false, SPA_DATA_DmaBuf, 7, 48, 0, 48, 16, 0, 0},
};

TEST(PipeWireVideoFormatTest, OnlyBuffersHoldingTheWholeImageInReadableMemoryFit) {
    const PipeWireVideoFormat format = negotiatedFourByThree();
    // 128 bytes exceed the largest block, 68, so every Frame pointer stays inside this memory.
    std::vector<std::uint8_t> memory(128);
    for (const BufferCase& test : bufferCases) {
        SCOPED_TRACE(test.name);
        spa_chunk chunk{test.offset, test.size, test.stride, test.flags};
        spa_data data{};
        data.type = test.type;
        data.fd = test.fd;
        data.maxsize = test.maxsize;
        // Only plain memory carries a pointer; a memory-file block is still unmapped, so its
        // pointer stays null.
        data.data = test.plainMemory ? memory.data() : nullptr;
        data.chunk = &chunk;
        spa_buffer buffer{};
        buffer.n_datas = 1;
        buffer.datas = &data;

        ASSERT_EQ(format.fits(buffer), test.rowBytes > 0);
        // A default-constructed format has no negotiated image, so it must refuse even the buffers
        // that fit.
        EXPECT_FALSE(PipeWireVideoFormat().fits(buffer)) << "no format settled yet";
        if (test.rowBytes == 0)
            continue;
        // The start is passed separately, so a memory-file block gets its Frame from whatever
        // memory the caller supplies, here the same test memory.
        const Frame image = format.imageIn(data, memory.data());
        EXPECT_EQ(image.pixels, memory.data() + test.offset);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 3);
        // With stride 0 the rows count as packed, 4 × 4 = 16 bytes.
        EXPECT_EQ(image.bytesPerRow, test.rowBytes);
    }
}

// A memory file of three pages whose byte i is i % 251, so every offset reads differently.
class MemoryFile {
public:
    MemoryFile()
        : m_fd(memfd_create("sorvane-test", MFD_CLOEXEC)) {
        // Three pages leave room for the longest read, a page plus 64 bytes from offset page +
        // 100.
        m_bytes.resize(std::size_t(3 * pageSize()));
        for (std::size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = std::uint8_t(i % 251);
        if (m_fd < 0 || write(m_fd, m_bytes.data(), m_bytes.size()) != ssize_t(m_bytes.size()))
            ADD_FAILURE() << "cannot write a memory file";
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    static long pageSize() { return sysconf(_SC_PAGESIZE); }
    int fd() const { return m_fd; }
    std::vector<std::uint8_t> bytes(std::size_t offset, std::size_t length) const {
        return {m_bytes.begin() + std::ptrdiff_t(offset), m_bytes.begin() + std::ptrdiff_t(offset + length)};
    }

private:
    int m_fd;
    std::vector<std::uint8_t> m_bytes;
};

TEST(PipeWireMappedDataTest, AMemoryFileIsReadFromItsOffsetAcrossPageBoundaries) {
    const MemoryFile file;
    const std::uint32_t page = std::uint32_t(MemoryFile::pageSize());
    const std::uint32_t length = page + 64;
    // Expected bytes come from the same file offset, so start() must point at byte mapoffset of
    // the file whether or not that is page-aligned. From page − 32 the read runs to 2 × page + 32,
    // across two page boundaries.
    for (const std::uint32_t offset : {0u, 100u, page - 32, page + 100}) {
        SCOPED_TRACE(offset);
        spa_data data{};
        data.type = SPA_DATA_MemFd;
        data.fd = file.fd();
        data.mapoffset = offset;
        data.maxsize = length;
        const PipeWireMappedData memory(data);
        ASSERT_NE(memory.start(), nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(memory.start(), memory.start() + length),
                  file.bytes(offset, length));
    }
}

TEST(PipeWireMappedDataTest, PlainMemoryIsReadInPlaceAndAnUnmappableBlockNotAtAll) {
    std::uint8_t plain[16] = {};
    spa_data data{};
    data.type = SPA_DATA_MemPtr;
    data.data = plain;
    data.maxsize = sizeof(plain);
    // For plain memory start() is the block's own pointer, not a copy.
    EXPECT_EQ(PipeWireMappedData(data).start(), plain);

    data.type = SPA_DATA_MemFd;
    data.data = nullptr;
    data.fd = -1;
    // A memory file with descriptor −1 and no pointer gives nothing to read, so start() is null.
    EXPECT_EQ(PipeWireMappedData(data).start(), nullptr);
}

} // namespace
