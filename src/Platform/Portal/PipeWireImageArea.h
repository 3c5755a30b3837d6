#pragma once

#include "Platform/Portal/PipeWireVideoFormat.h"

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A rectangle of the image in a PipeWire data block that fits its format (PipeWireVideoFormat::fits), copied
// out as blue-green-red rows. Only the rows of the rectangle are read, so a small part of a large image costs
// little and brings nothing else into memory.
class PipeWireImageArea {
public:
    // Nothing when `area` is empty or reaches beyond the image.
    static std::optional<PipeWireImageArea> within(const PipeWireVideoFormat& format, const spa_data& data,
                                                   const QRect& area);

    // Copies the area into `target` (resized to fit) as BGRX rows of its width, from the block in plain
    // memory at `block`. The result views `target`.
    Frame copy(const std::uint8_t* block, std::vector<std::uint8_t>& target) const;
    // The same from a memory file whose block begins at byte `blockStart` of the file, read row by row
    // without mapping it. Empty when the file cannot be read.
    Frame read(int fd, std::size_t blockStart, std::vector<std::uint8_t>& target) const;

private:
    PipeWireImageArea(int width, int height, std::ptrdiff_t stride, bool redFirst, std::size_t firstByte);
    std::size_t rowBytes() const { return std::size_t(m_width) * 4; }
    std::size_t rowStart(int y) const { return m_firstByte + std::size_t(m_stride) * std::size_t(y); }
    void swapRedAndBlue(std::uint8_t* row) const;

    int m_width;
    int m_height;
    std::ptrdiff_t m_stride;
    bool m_redFirst;
    std::size_t m_firstByte; // of the block: the area's first pixel
};
