#pragma once

#include "Services/Detection/LuminanceImage.h"

// Terminals draw codes with block characters, each character cell one module wide and two high, and many
// fonts leave a thin line of the background between the cells: seams that cut through the code's modules
// and break the decoder's runs. Closing them gives back a plain black-and-white code.
class SeamCloser {
public:
    // The widest line, in pixels, taken for a seam between modules of the size: a third of it, and none
    // where modules are thinner than 5 px, too thin to be told from their seams.
    static int widestSeam(double moduleSize);

    // The image made black and white against the midpoint of its darkest and lightest levels, with every
    // run of at most `widestSeam` pixels between two longer runs of the other colour, across rows and down
    // columns, given that colour; then framed by `margin` light pixels, where a code's thin quiet zone
    // ends against a dark background. An image without contrast, which holds no code, gives an empty one.
    static LuminanceImage closed(const LuminanceImage& image, int widestSeam, int margin);
};
