#include "Services/Detection/TinyCodeLeads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int darkCore = 64;     // a pattern's core: three modules of dark, at least a pixel wide
constexpr int maxCoreSide = 4;   // larger cores belong to codes the ordinary looks read
constexpr int lightEdge = 170;   // the mean brightness all around a pattern: separator and quiet zone
constexpr int darkInside = 140;  // the mean brightness within it: two thirds of a pattern are dark
constexpr int darkRing = 160;    // the mean brightness of its dark ring (grey where the modules blur)
constexpr int ringContrast = 48; // how much lighter than its core the ring within a pattern is at least
constexpr int minSpan = 10, maxSpan = 64; // pixels between the centres of a code's patterns (v1 to v10)
constexpr double alignment = 2.0;         // pixels a pattern may stray from its corner
constexpr int quietZone = 6;              // pixels around the patterns' corners that a lead holds
constexpr int minLeadSide = 56;           // a version 5 code of 1.13 px modules with its quiet zone
constexpr size_t maxPatterns = 512;       // bounds the work on a frame flooded with small dark squares

struct TinyPattern {
    double x, y;
    int radius; // of the square that holds it, light at its edge
};

// The mean brightness of the square ring at Chebyshev distance `d` around the pixel (x, y).
int ringMean(const LuminanceImage& image, int x, int y, int d) {
    if (d == 0)
        return image.row(y)[x];
    int sum = 0;
    for (int i = -d; i < d; ++i) {
        sum += image.row(y - d)[x + i] + image.row(y + d)[x - i] + image.row(y + i)[x + d] +
               image.row(y - i)[x - d];
    }
    return sum / (8 * d);
}

// The length of the dark run from `start` on, `step` apart, up to maxCoreSide + 1 and within the
// `available` pixels.
int darkRun(const std::uint8_t* start, std::ptrdiff_t step, int available) {
    int length = 0;
    while (length <= maxCoreSide && length < available && start[length * step] <= darkCore)
        ++length;
    return length;
}

// A pattern whose dark core's top-left pixel is (x, y): the core is a small dark square, the rings
// around it lighter than it yet dark on the whole, and the ring just outside the pattern light.
bool tinyPatternAt(const LuminanceImage& image, int x, int y, TinyPattern& pattern) {
    const std::uint8_t* core = image.row(y) + x;
    const int width = darkRun(core, 1, image.width() - x),
              height = darkRun(core, image.width(), image.height() - y);
    if (width > maxCoreSide || height > maxCoreSide || std::abs(width - height) > 1)
        return false;
    const int cx = x + (width - 1) / 2, cy = y + (height - 1) / 2;
    if (cx < 4 || cy < 4 || cx + 4 >= image.width() || cy + 4 >= image.height() ||
        std::min(ringMean(image, cx, cy, 2), ringMean(image, cx, cy, 3)) > darkRing)
        return false;
    for (int radius = 3; radius <= 5; ++radius) {
        if (cx - radius - 1 < 0 || cy - radius - 1 < 0 || cx + radius + 1 >= image.width() ||
            cy + radius + 1 >= image.height())
            return false;
        if (ringMean(image, cx, cy, radius) < lightEdge || ringMean(image, cx, cy, radius + 1) < lightEdge)
            continue;
        int inside = 0, count = 0, lightest = 0;
        for (int d = 1; d < radius; ++d) {
            const int mean = ringMean(image, cx, cy, d);
            inside += mean * 8 * d;
            count += 8 * d;
            lightest = std::max(lightest, mean);
        }
        // The mean inside, rounded down, above darkInside.
        if (inside >= (darkInside + 1) * count || lightest < image.row(cy)[cx] + ringContrast)
            return false;
        pattern = {x + width / 2.0, y + height / 2.0, radius};
        return true;
    }
    return false;
}

// Sixteen pixels at once (GCC's and Clang's vector extension): the compiler uses the processor's vector
// instructions where it has them.
using Pixels = std::uint8_t __attribute__((vector_size(16)));
using PixelHalves = std::uint64_t __attribute__((vector_size(16)));

// The pixels of the sixteen from `x` on that are dark after a light one: bit 7 of byte i for pixel x + i,
// in two halves of eight.
std::array<std::uint64_t, 2> darkAfterLight(const std::uint8_t* row, int x) {
    Pixels current, before;
    std::memcpy(&current, row + x, sizeof current);
    std::memcpy(&before, row + x - 1, sizeof before);
    const auto halves = PixelHalves((current <= darkCore) & (before > darkCore));
    return {halves[0] & 0x8080808080808080ull, halves[1] & 0x8080808080808080ull};
}

// Clears the bits of the first `pixels` pixels of sixteen.
void leaveOut(std::array<std::uint64_t, 2>& halves, int pixels) {
    const int bits = pixels * 8;
    halves[0] &= bits >= 64 ? 0 : ~0ull << bits;
    halves[1] &= bits <= 64 ? ~0ull : ~0ull << (bits - 64);
}

// Patterns in the order of their rows; only the top-left pixel of a dark patch is tried.
std::vector<TinyPattern> tinyPatterns(const LuminanceImage& image) {
    std::vector<TinyPattern> patterns;
    const int width = image.width(), block = int(sizeof(Pixels));
    if (width <= block)
        return patterns;
    for (int y = 1; y < image.height() && patterns.size() < maxPatterns; ++y) {
        const std::uint8_t* row = image.row(y);
        const std::uint8_t* above = image.row(y - 1);
        // Blocks of sixteen from the second pixel on; the last ends with the row's last pixel and leaves
        // out those the one before it looked at.
        for (int from = 1; from < width; from += block) {
            const int start = std::min(from, width - block);
            std::array<std::uint64_t, 2> halves = darkAfterLight(row, start);
            leaveOut(halves, from - start);
            if ((halves[0] | halves[1]) == 0)
                continue;
            for (int half = 0; half < 2; ++half) {
                for (std::uint64_t bits = halves[size_t(half)]; bits != 0; bits &= bits - 1) {
                    const int at = start + 8 * half + std::countr_zero(bits) / 8;
                    TinyPattern pattern;
                    if (above[at] > darkCore && tinyPatternAt(image, at, y, pattern))
                        patterns.push_back(pattern);
                }
            }
        }
    }
    std::sort(patterns.begin(), patterns.end(),
              [](const TinyPattern& a, const TinyPattern& b) { return a.y < b.y; });
    return patterns;
}

// The patterns whose centres lie within `alignment` of the row y, of those sorted by their rows.
std::pair<const TinyPattern*, const TinyPattern*> patternsNearRow(const std::vector<TinyPattern>& patterns,
                                                                  double y) {
    const auto lower = std::lower_bound(patterns.begin(), patterns.end(), y - alignment,
                                        [](const TinyPattern& p, double value) { return p.y < value; });
    const auto upper = std::upper_bound(lower, patterns.end(), y + alignment,
                                        [](double value, const TinyPattern& p) { return value < p.y; });
    return {patterns.data() + (lower - patterns.begin()), patterns.data() + (upper - patterns.begin())};
}

bool near(double a, double b) {
    return std::abs(a - b) <= alignment;
}

// The third corner of a square of which `a` and `b` (a row apart of `span`) are two, if one of the
// patterns stands there, above or below `a` or `b`.
const TinyPattern* thirdCorner(const std::vector<TinyPattern>& patterns, const TinyPattern& a,
                               const TinyPattern& b, double span) {
    for (const double y : {a.y - span, a.y + span}) {
        const auto [first, last] = patternsNearRow(patterns, y);
        for (const TinyPattern* c = first; c != last; ++c) {
            if (std::abs(c->radius - a.radius) <= 1 && (near(c->x, a.x) || near(c->x, b.x)))
                return c;
        }
    }
    return nullptr;
}

// The square of the code whose patterns stand at three of its corners, with room around it for the quiet
// zone and for a pattern taken for one of another corner (an alignment pattern, dark modules).
QRect leadAround(const LuminanceImage& image, const TinyPattern& a, const TinyPattern& b,
                 const TinyPattern& c) {
    const double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    const double top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    const int reach = a.radius + quietZone + int((right - left) / 4);
    QRect lead(QPoint(int(left) - reach, int(top) - reach), QPoint(int(right) + reach, int(bottom) + reach));
    if (lead.width() < minLeadSide)
        lead = QRect(0, 0, minLeadSide, minLeadSide)
                   .translated(lead.center() - QPoint(minLeadSide / 2, minLeadSide / 2));
    return lead.intersected(QRect(0, 0, image.width(), image.height()));
}

} // namespace

std::vector<QRect> TinyCodeLeads::find(const LuminanceImage& image, size_t limit) {
    const std::vector<TinyPattern> patterns = tinyPatterns(image);
    std::vector<QRect> leads;
    for (const TinyPattern& a : patterns) {
        if (leads.size() == limit)
            break;
        const auto [first, last] = patternsNearRow(patterns, a.y);
        for (const TinyPattern* b = first; b != last && leads.size() < limit; ++b) {
            const double span = b->x - a.x;
            if (span < minSpan || span > maxSpan || std::abs(a.radius - b->radius) > 1)
                continue;
            const TinyPattern* c = thirdCorner(patterns, a, *b, span);
            if (!c)
                continue;
            const QRect lead = leadAround(image, a, *b, *c);
            if (std::none_of(leads.begin(), leads.end(),
                             [&](const QRect& other) { return other.intersects(lead); }))
                leads.push_back(lead);
        }
    }
    return leads;
}
