#pragma once

#include "Services/Detection/FinderPatternScanner.h"

#include <optional>

// Where a code lies, told by its three finder patterns: the corner one and the two at the ends of the
// code's sides from it, as far from it as each other and at a right angle.
class CodeOutline {
public:
    struct Bounds {
        int left = 0, top = 0, width = 0, height = 0;
    };

    // The rectangle of the largest code whose three finder patterns lie among the region's, clipped to
    // the region: 3.5 modules beyond their centres and a quarter module more for the size's uncertainty.
    // None where no three patterns make such a corner, or where the region holds too many to try.
    static std::optional<Bounds> of(const CandidateRegion& region);
};
