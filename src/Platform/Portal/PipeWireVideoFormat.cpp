/*
 * Builds the SPA pods a PipeWire stream offers, for its format and buffers, and parses the
 * negotiated format back into pixel order and size. It checks a buffer's first data block against
 * that size before anything reads it. strideOf gives the row pitch used by fits, imageIn and
 * PipeWireImageArea, and falls back to width*4 when the chunk reports none.
 */
#include "Platform/Portal/PipeWireVideoFormat.h"

#include <spa/buffer/buffer.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>

PipeWireVideoFormat::PipeWireVideoFormat(std::uint32_t format, int width, int height)
    : m_format(format)
    , m_width(width)
    , m_height(height) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

const spa_pod* PipeWireVideoFormat::offer(spa_pod_builder* builder, int rate) {
    // Size is a range from 1x1 to 16384x16384 with 1920x1080 preferred; framerate 0/1 is variable,
    // and maxFramerate ranges from 0 to 1000 with `rate` preferred.
    const spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080), minimumSize = SPA_RECTANGLE(1, 1),
                        maximumSize = SPA_RECTANGLE(16384, 16384);
    const spa_fraction noRate = SPA_FRACTION(0, 1), wantedRate = SPA_FRACTION(uint32_t(rate), 1),
                       anyRate = SPA_FRACTION(1000, 1);
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minimumSize, &maximumSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&noRate), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&wantedRate, &noRate, &anyRate)));
}

// Plain memory or memory file descriptors (mapped as they are read). One may be held back for a while, and
// the compositor needs two others, or its screen cast may stall.
const spa_pod* PipeWireVideoFormat::bufferRequirements(spa_pod_builder* builder) {
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 3, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
}

#pragma GCC diagnostic pop

std::optional<PipeWireVideoFormat> PipeWireVideoFormat::negotiated(const spa_pod* format) {
    spa_video_info_raw info{};
    // A null pod and a parse failure both give nothing, so the caller keeps no settled format.
    if (!format || spa_format_video_raw_parse(format, &info) < 0)
        return std::nullopt;
    return PipeWireVideoFormat(info.format, int(info.size.width), int(info.size.height));
}

bool PipeWireVideoFormat::isRedFirst() const {
    return m_format == SPA_VIDEO_FORMAT_RGBx || m_format == SPA_VIDEO_FORMAT_RGBA;
}

bool PipeWireVideoFormat::fits(const spa_buffer& buffer) const {
    const spa_data& data = buffer.datas[0];
    // Without a pointer the block is readable only as a memory file with a valid descriptor, the
    // case PipeWireMappedData maps.
    const bool readable = data.data || (data.type == SPA_DATA_MemFd && data.fd >= 0);
    const std::ptrdiff_t stride = strideOf(data);
    // Example: offset 0, stride 7680, height 1080 needs 8294400 bytes of maxsize.
    const std::size_t needed = std::size_t(data.chunk->offset) + std::size_t(stride) * std::size_t(m_height);
    return readable && data.chunk->size > 0 && m_width > 0 && m_height > 0 &&
           stride >= std::ptrdiff_t(m_width) * 4 && needed <= data.maxsize &&
           !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
}

Frame PipeWireVideoFormat::imageIn(const spa_data& data, const std::uint8_t* memory) const {
    return Frame{memory + data.chunk->offset, m_width, m_height, strideOf(data)};
}

std::ptrdiff_t PipeWireVideoFormat::strideOf(const spa_data& data) const {
    return data.chunk->stride > 0 ? data.chunk->stride : std::ptrdiff_t(m_width) * 4;
}
