#pragma once

#include "Services/Detection/LuminanceImage.h"

#include <vector>

// One place that looks like a QR finder pattern: nested squares whose runs across the centre measure
// 1:1:3:1:1 modules, dark-centred on an ordinary code and light-centred on a light-on-dark one.
struct FinderPattern {
    double x = 0, y = 0; // centre, in pixels
    double moduleSize = 0;
    bool lightCentre = false;
};

// A part of the image where finder patterns of one polarity lie close together, with room around them
// for the whole code: where the decoder should take a closer look.
struct CandidateRegion {
    int left = 0, top = 0, width = 0, height = 0;
    bool lightOnDark = false;
    std::vector<FinderPattern> patterns;
};

// A cheap scan for finder patterns of either polarity. It follows the swings of the brightness rather
// than comparing with a threshold, so it also sees codes of low contrast or in unusual colours.
class FinderPatternScanner {
public:
    static std::vector<FinderPattern> findPatterns(const LuminanceImage& image);
    // Groups of at least two nearby patterns of one polarity and size, as regions clipped to the image;
    // the likeliest codes (three or more patterns) first.
    static std::vector<CandidateRegion> candidateRegions(const LuminanceImage& image);
};
