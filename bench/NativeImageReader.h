#pragma once

#include "ScreenFrames.h"
#include "Services/ScreenCapture/NativeArea.h"
#include "Services/ScreenCapture/NativeScale.h"

// A screen frame's native screen, read as a display stream reads it. Of a frame reduced from a screen that
// was not kept, every read is counted and gives nothing: the search then costs what it would, and a lead
// where the frame shows no code is seen.
class NativeImageReader : public NativeAreaReader {
public:
    explicit NativeImageReader(const ScreenFrames::ScreenFrame& frame);

    double scale() const override { return m_mapping.scale(); }
    NativeArea read(const QRect& frameArea, std::vector<std::uint8_t>& target) override;
    int reads() const { return m_reads; }

private:
    const QImage& m_native;
    NativeScale m_mapping;
    int m_reads = 0;
};
