#pragma once

#include "Services/ScreenCapture/NativeArea.h"
#include "Services/ScreenCapture/NativeScale.h"

#include <QSize>

class DisplayStream;

// The parts of a frame reduced from a display stream's image, read again from the stream: only while the
// display still has the size the frame was reduced from.
class DisplayAreaReader : public NativeAreaReader {
public:
    DisplayAreaReader(DisplayStream& stream, QSize frame, QSize display);

    double scale() const override { return m_mapping.scale(); }
    NativeArea read(const QRect& frameArea, std::vector<std::uint8_t>& target) override;

private:
    DisplayStream& m_stream;
    QSize m_display;
    NativeScale m_mapping;
};
