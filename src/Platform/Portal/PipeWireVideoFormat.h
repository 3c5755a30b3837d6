#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>

struct spa_buffer;
struct spa_data;
struct spa_pod;
struct spa_pod_builder;

// The video format of a PipeWire screen cast: what we offer, what PipeWire settles on, and whether a buffer
// holds a whole image of it that we can read. Until a format is settled no buffer fits.
class PipeWireVideoFormat {
public:
    PipeWireVideoFormat() = default;

    // What we consume (an EnumFormat parameter): 32-bit pixels in blue-green-red or red-green-blue order,
    // any size, at most `rate` a second.
    static const spa_pod* offer(spa_pod_builder* builder, int rate);
    // The buffers we can read directly (a Buffers parameter), to ask for once the format is settled.
    static const spa_pod* bufferRequirements(spa_pod_builder* builder);
    // The format PipeWire settled on; nothing when `format` is absent or not raw video.
    static std::optional<PipeWireVideoFormat> negotiated(const spa_pod* format);

    QSize size() const { return {m_width, m_height}; }
    bool isRedFirst() const;
    // Whether the first data block of `buffer` holds an intact image of this size in memory we can read.
    bool fits(const spa_buffer& buffer) const;
    // The image of a data block that fits, once its memory is at `memory`.
    Frame imageIn(const spa_data& data, const std::uint8_t* memory) const;
    // The bytes from one row of the image in a data block to the next.
    std::ptrdiff_t strideOf(const spa_data& data) const;

private:
    PipeWireVideoFormat(std::uint32_t format, int width, int height);

    std::uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
};
