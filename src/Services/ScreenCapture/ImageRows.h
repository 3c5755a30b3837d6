#pragma once

#include "Services/ScreenCapture/Frame.h"

// A display's image, read band by band from the top. A source may hold only a few rows at a time: the X11
// stream reads the screen in strips rather than keeping a whole copy of it.
class ImageRows {
public:
    virtual ~ImageRows() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // The rows [first, first + count) as a frame whose first row is row `first`, valid until the next call.
    // Bands are asked for from the top down: `first` never decreases within one image. Empty when the rows
    // cannot be read; the image is then to be dropped.
    virtual Frame rows(int first, int count) = 0;
};
