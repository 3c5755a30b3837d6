#pragma once

#include "Services/Detection/FinderPatternScanner.h"
#include "Services/Detection/LuminanceImage.h"

#include <array>
#include <optional>
#include <vector>

// The four corners of a code, judged from three finder patterns that stand as a code's do: at the ends of
// two equal sides meeting at a right angle.
class CodeOutline {
public:
    struct Point {
        double x = 0, y = 0;
    };

    // The outline of the largest code among the patterns, if three of them stand as a code's do: a stray
    // pattern in the code's own modules makes smaller corners, never a larger one.
    static std::optional<CodeOutline> fromPatterns(const std::vector<FinderPattern>& patterns);

    // The code alone, cut out of the image: inside its outline as the image shows it (light and dark
    // swapped if `inverted`), light all around, as though printed with a quiet zone; turned over left to
    // right if `mirrored`. Its pixel (x, y) shows the image's `toImage(x, y)`.
    class Isolated {
    public:
        LuminanceImage image;
        Point toImage(double x, double y) const;

    private:
        friend class CodeOutline;
        int m_left = 0, m_top = 0;
        bool m_mirrored = false;
    };
    Isolated isolate(const LuminanceImage& image, bool inverted, bool mirrored) const;

    struct Bounds {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    // The smallest upright rectangle holding the code.
    Bounds bounds() const;

private:
    CodeOutline(const std::array<Point, 4>& corners, double moduleSize)
        : m_corners(corners)
        , m_moduleSize(moduleSize) {}
    bool contains(double x, double y) const;

    std::array<Point, 4> m_corners; // in order around the code
    double m_moduleSize;
};
