#include "Services/Detection/CodeOutline.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = CodeOutline::Point;

// A terminal's cells make its modules up to about a tenth wider than tall; a code's patterns stand no further
// from a square corner than that.
constexpr double squareness = 0.1;        // the most the cosine of a code's corner angle may stray from 0
constexpr double sideRatio = 1.15;        // the most one side of a code may be longer than the other
constexpr double edgeBeyondCentre = 3.75; // modules from a finder pattern's centre to the code's edge
constexpr double quietZone = 4;           // modules of light put around the code

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator*(double factor, Point a) {
    return {factor * a.x, factor * a.y};
}
double length(Point a) {
    return std::hypot(a.x, a.y);
}
double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}

struct Corner {
    Point centre, towardsFirst, towardsSecond; // the corner pattern and the vectors to the other two
    double moduleSize;
    double side; // the longer of the two
};

// The three patterns seen with `corner` as the code's corner, if they stand as a code's do.
std::optional<Corner> asCorner(const FinderPattern& corner, const FinderPattern& first,
                               const FinderPattern& second) {
    const Point centre{corner.x, corner.y};
    const Point one = Point{first.x, first.y} - centre, two = Point{second.x, second.y} - centre;
    const double lengthOne = length(one), lengthTwo = length(two);
    const double moduleSize = (corner.moduleSize + first.moduleSize + second.moduleSize) / 3;
    if (std::min(lengthOne, lengthTwo) < 14 * moduleSize ||
        std::max(lengthOne, lengthTwo) > sideRatio * std::min(lengthOne, lengthTwo))
        return std::nullopt;
    const double cosine = (one.x * two.x + one.y * two.y) / (lengthOne * lengthTwo);
    if (std::abs(cosine) > squareness)
        return std::nullopt;
    return Corner{centre, one, two, moduleSize, std::max(lengthOne, lengthTwo)};
}

// The module size that makes the distance between the corner's patterns that of a whole version: a code
// of version v has 4v + 10 modules between the centres of two of its finder patterns.
double moduleSizeOf(const Corner& corner) {
    const double side = (length(corner.towardsFirst) + length(corner.towardsSecond)) / 2;
    const double version = std::max(1.0, std::round((side / corner.moduleSize - 10) / 4));
    return side / (4 * version + 10);
}

} // namespace

std::optional<CodeOutline> CodeOutline::fromPatterns(const std::vector<FinderPattern>& patterns) {
    std::optional<Corner> best;
    const size_t count = patterns.size();
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = 0; b < count; ++b) {
            for (size_t c = b + 1; c < count; ++c) {
                if (a == b || a == c)
                    continue;
                const auto corner = asCorner(patterns[a], patterns[b], patterns[c]);
                if (corner && (!best || corner->side > best->side))
                    best = corner;
            }
        }
    }
    if (!best)
        return std::nullopt;
    const double moduleSize = moduleSizeOf(*best);
    const double reach = edgeBeyondCentre * moduleSize;
    const Point one = (reach / length(best->towardsFirst)) * best->towardsFirst;
    const Point two = (reach / length(best->towardsSecond)) * best->towardsSecond;
    const Point corner = best->centre;
    const Point first = corner + best->towardsFirst, second = corner + best->towardsSecond;
    std::array<Point, 4> corners{corner - one - two, first + one - two,
                                 first + best->towardsSecond + one + two, second + two - one};
    // Keep the corners in one turning order so that the inside test can rely on it.
    if (cross(best->towardsFirst, best->towardsSecond) < 0)
        std::reverse(corners.begin(), corners.end());
    return CodeOutline(corners, moduleSize);
}

bool CodeOutline::contains(double x, double y) const {
    for (size_t i = 0; i < m_corners.size(); ++i) {
        const Point from = m_corners[i], to = m_corners[(i + 1) % m_corners.size()];
        if (cross(to - from, Point{x, y} - from) < 0)
            return false;
    }
    return true;
}

CodeOutline::Bounds CodeOutline::bounds() const {
    Bounds bounds{m_corners[0].x, m_corners[0].y, m_corners[0].x, m_corners[0].y};
    for (const Point& corner : m_corners) {
        bounds.left = std::min(bounds.left, corner.x);
        bounds.right = std::max(bounds.right, corner.x);
        bounds.top = std::min(bounds.top, corner.y);
        bounds.bottom = std::max(bounds.bottom, corner.y);
    }
    return bounds;
}

CodeOutline::Isolated CodeOutline::isolate(const LuminanceImage& image, bool inverted, bool mirrored) const {
    const Bounds code = bounds();
    const double minX = code.left, maxX = code.right, minY = code.top, maxY = code.bottom;
    const double margin = quietZone * m_moduleSize;
    Isolated isolated;
    isolated.m_left = int(std::floor(minX - margin));
    isolated.m_top = int(std::floor(minY - margin));
    isolated.m_mirrored = mirrored;
    const int width = int(std::ceil(maxX + margin)) - isolated.m_left;
    const int height = int(std::ceil(maxY + margin)) - isolated.m_top;
    isolated.image = LuminanceImage(width, height, 0xff);
    const std::uint8_t mask = inverted ? 0xff : 0x00;
    const int top = std::max(0, int(minY)), bottom = std::min(image.height(), int(std::ceil(maxY)) + 1);
    const int left = std::max(0, int(minX)), right = std::min(image.width(), int(std::ceil(maxX)) + 1);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* target = isolated.image.row(y - isolated.m_top);
        const std::uint8_t* source = image.row(y);
        for (int x = left; x < right; ++x) {
            if (!contains(x + 0.5, y + 0.5))
                continue;
            const int column = x - isolated.m_left;
            target[mirrored ? width - 1 - column : column] = source[x] ^ mask;
        }
    }
    return isolated;
}

CodeOutline::Point CodeOutline::Isolated::toImage(double x, double y) const {
    const double column = m_mirrored ? image.width() - 1 - x : x;
    return {m_left + column, m_top + y};
}
