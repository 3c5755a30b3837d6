#pragma once

#include "Services/ScreenCapture/WholeFrameRows.h"

#include <cstdint>
#include <vector>

// One PipeWire image of 32-bit pixels, read band by band. Pixels in red-green-blue order are swapped into
// blue-green-red order one band at a time, so no whole converted copy is ever made.
class PipeWireImageRows final : public ImageRows {
public:
    PipeWireImageRows(const Frame& pixels, bool redFirst);

    int width() const override { return m_pixels.width(); }
    int height() const override { return m_pixels.height(); }
    Frame rows(int first, int count) override;

private:
    WholeFrameRows m_pixels;
    bool m_redFirst;
    std::vector<std::uint8_t> m_band;
};
