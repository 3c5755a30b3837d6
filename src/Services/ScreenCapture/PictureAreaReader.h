#pragma once

#include "Services/ScreenCapture/NativeArea.h"
#include "Services/ScreenCapture/NativeScale.h"

// The parts of a frame reduced from a still picture, read again from the picture, which must outlive it.
class PictureAreaReader : public NativeAreaReader {
public:
    PictureAreaReader(const Frame& picture, QSize frame);

    double scale() const override { return m_mapping.scale(); }
    NativeArea read(const QRect& frameArea, std::vector<std::uint8_t>& target) override;

    // The pixels of `area` (within `picture`) written into `target` (resized to fit) as rows of
    // area.width() × 4 bytes; the result views `target`.
    static Frame copyArea(const Frame& picture, const QRect& area, std::vector<std::uint8_t>& target);

private:
    Frame m_picture;
    NativeScale m_mapping;
};
