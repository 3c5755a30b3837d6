#include "Services/Detection/CodeOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr size_t mostPatternsTried = 16; // triples grow with the cube of their number
constexpr double sideTolerance = 0.15;   // terminal cells make modules up to about 10 % wider than tall
constexpr double angleTolerance = 0.1;   // the cosine of the angle between the sides, at most
constexpr double sizeTolerance = 1.3;    // the module sizes of one code's patterns, largest to smallest
constexpr double reachInModules = 3.75;

bool similarSizes(const FinderPattern& a, const FinderPattern& b, const FinderPattern& c) {
    const double largest = std::max({a.moduleSize, b.moduleSize, c.moduleSize});
    const double smallest = std::min({a.moduleSize, b.moduleSize, c.moduleSize});
    return largest <= sizeTolerance * smallest;
}

// The length of the sides from `corner` to `b` and `c` if they make a code's corner, or 0.
double cornerSide(const FinderPattern& corner, const FinderPattern& b, const FinderPattern& c) {
    const double ux = b.x - corner.x, uy = b.y - corner.y, vx = c.x - corner.x, vy = c.y - corner.y;
    const double u = std::hypot(ux, uy), v = std::hypot(vx, vy);
    if (u < 7 * corner.moduleSize || v < 7 * corner.moduleSize)
        return 0;
    if (std::abs(u - v) > sideTolerance * std::max(u, v) ||
        std::abs(ux * vx + uy * vy) > angleTolerance * u * v)
        return 0;
    return std::max(u, v);
}

} // namespace

std::optional<CodeOutline::Bounds> CodeOutline::of(const CandidateRegion& region) {
    const std::vector<FinderPattern>& patterns = region.patterns;
    if (patterns.size() < 3 || patterns.size() > mostPatternsTried)
        return std::nullopt;
    double bestSide = 0;
    std::array<const FinderPattern*, 3> best{};
    for (const FinderPattern& corner : patterns) {
        for (size_t i = 0; i < patterns.size(); ++i) {
            for (size_t j = i + 1; j < patterns.size(); ++j) {
                const FinderPattern &b = patterns[i], &c = patterns[j];
                if (&b == &corner || &c == &corner || b.lightCentre != corner.lightCentre ||
                    c.lightCentre != corner.lightCentre || !similarSizes(corner, b, c))
                    continue;
                const double side = cornerSide(corner, b, c);
                if (side > bestSide) {
                    bestSide = side;
                    best = {&corner, &b, &c};
                }
            }
        }
    }
    if (bestSide == 0)
        return std::nullopt;
    double minX = best[0]->x, maxX = minX, minY = best[0]->y, maxY = minY, module = 0;
    for (const FinderPattern* pattern : best) {
        minX = std::min(minX, pattern->x);
        maxX = std::max(maxX, pattern->x);
        minY = std::min(minY, pattern->y);
        maxY = std::max(maxY, pattern->y);
        module += pattern->moduleSize / 3;
    }
    const double reach = reachInModules * module;
    const int left = std::max(region.left, int(std::lround(minX - reach)));
    const int top = std::max(region.top, int(std::lround(minY - reach)));
    const int right = std::min(region.left + region.width, int(std::lround(maxX + reach)));
    const int bottom = std::min(region.top + region.height, int(std::lround(maxY + reach)));
    return Bounds{left, top, right - left, bottom - top};
}
