#pragma once

#include "Services/ScreenCapture/NativeArea.h"

#include <QRect>
#include <ZXing/Result.h>

// A look at a part of a reduced frame at the display's full resolution, where the frame shows a code too
// small to read in it.
class NativeLook {
public:
    // Reads the display's pixels under `frameArea` (into `pixels`, kept for the next look) and gives the
    // codes in them, placed in the reduced frame's pixels; nothing where the area cannot be read.
    static ZXing::Results read(NativeAreaReader& reader, const QRect& frameArea,
                               std::vector<std::uint8_t>& pixels);
};
