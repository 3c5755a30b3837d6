#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <QRect>
#include <QRectF>
#include <cstdint>
#include <vector>

// A part of a reduced frame read again at the display's full resolution.
struct NativeArea {
    Frame image;    // the part as the display shows it; empty where it could not be read
    QRectF inFrame; // where the image lies in the reduced frame, in the frame's pixels
};

// Reads parts of a reduced frame again at the display's full resolution: handed with each frame to its
// handler, for the length of that call and on its thread (or made over a still picture that was reduced).
class NativeAreaReader {
public:
    virtual ~NativeAreaReader() = default;
    // Display pixels per frame pixel along the longer side; 1 where the frame was not reduced.
    virtual double scale() const = 0;
    // The display pixels that cover `frameArea` (in the frame's pixels), written into `target` (resized to
    // fit). The result's image views `target`; it is empty where the area cannot be read.
    virtual NativeArea read(const QRect& frameArea, std::vector<std::uint8_t>& target) = 0;
};
