#pragma once

#include "Services/Detection/LuminanceImage.h"

#include <QRect>
#include <vector>

// Where a reduced frame seems to show a code too small to read in it: three finder patterns of about a
// pixel per module (a dark core, a lighter ring, a dark edge, light all around), the same size, at three
// corners of a square. At that size a pattern's rings blur into grey, so it is recognised by the shape of
// its brightness rather than by its runs.
class TinyCodeLeads {
public:
    // The squares (with room for the quiet zone, clipped to the image), the first `limit` at most, from the
    // top of the image down.
    static std::vector<QRect> find(const LuminanceImage& image, size_t limit);
};
