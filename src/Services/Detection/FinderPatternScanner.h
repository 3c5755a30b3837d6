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

// Where a line of pixels changes from light to dark and back.
enum class Edges {
    swings, // where the brightness swings far enough from the run's extreme: codes of any contrast and level
    threshold, // where it crosses the decoder's fixed threshold: the patterns the decoder's first look meets
};

// A cheap scan for finder patterns of either polarity. Along swings of the brightness, rather than against
// a threshold, it also sees codes of low contrast or in unusual colours.
class FinderPatternScanner {
public:
    // The patterns found row by row from the top, the first `limit` of them at most. The limit bounds the
    // work on images flooded with patterns; a screen of codes has far fewer than the default.
    static std::vector<FinderPattern> findPatterns(const LuminanceImage& image, Edges edges = Edges::swings,
                                                   size_t limit = 512);
    // Groups of at least two nearby patterns of one polarity and size among those found in the image, as
    // regions clipped to it; the likeliest codes (three or more patterns) first.
    static std::vector<CandidateRegion> candidateRegions(const LuminanceImage& image,
                                                         const std::vector<FinderPattern>& patterns);
};
