#pragma once

#include "Platform/Portal/PipeWireVideoFormat.h"

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A rectangle of the image in a PipeWire data block that fits its format (PipeWireVideoFormat::fits): which
// bytes of the block hold it, and how it is copied out as blue-green-red rows.
class PipeWireImageArea {
public:
    // Nothing when `area` is empty or reaches beyond the image.
    static std::optional<PipeWireImageArea> within(const PipeWireVideoFormat& format, const spa_data& data,
                                                   const QRect& area);

    // The bytes of the block from the area's first pixel to its last.
    std::size_t firstByte() const { return m_firstByte; }
    std::size_t byteCount() const;
    // Copies the area into `target` (resized to fit) as BGRX rows of its width, reading its first pixel at
    // `first` (where firstByte() of the block lies in memory). The result views `target`.
    Frame copy(const std::uint8_t* first, std::vector<std::uint8_t>& target) const;

private:
    PipeWireImageArea(int width, int height, std::ptrdiff_t stride, bool redFirst, std::size_t firstByte);

    int m_width;
    int m_height;
    std::ptrdiff_t m_stride;
    bool m_redFirst;
    std::size_t m_firstByte;
};
