#include "Services/Detection/FinderPatternScanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace {

constexpr int rowStep = 2;         // modules of 2 px give a centre run 6 px tall: every other row finds it
constexpr int swing = 24;          // brightness change that ends a run
constexpr double groupReach = 100; // modules between patterns of one code (versions up to about 20)
constexpr double regionMargin = 8; // modules from a pattern's centre to beyond the code's quiet zone

// Follows a line of pixels and tells where a new run of light or dark begins: when the brightness has
// moved `swing` away from the extreme of the current run, against the run's direction.
class RunTracker {
public:
    RunTracker(std::uint8_t first, bool light)
        : m_direction(light ? 1 : -1)
        , m_extreme(first) {}

    bool light() const { return m_direction > 0; }

    bool startsRun(std::uint8_t value) {
        const int against = m_direction * (m_extreme - int(value));
        if (against > swing) {
            m_direction = -m_direction;
            m_extreme = value;
            return true;
        }
        m_extreme = against < 0 ? int(value) : m_extreme;
        return false;
    }

private:
    int m_direction; // 1 while light: the extreme is the brightest value, -1 while dark
    int m_extreme;
};

using Runs = std::array<int, 5>;

bool hasFinderRatios(const Runs& runs) {
    const int total = std::accumulate(runs.begin(), runs.end(), 0);
    if (total < 7)
        return false;
    const double module = total / 7.0;
    const auto near = [module](int run, double modules, double tolerance) {
        return std::abs(run - modules * module) <= tolerance * module;
    };
    return near(runs[0], 1, 0.5) && near(runs[1], 1, 0.5) && near(runs[2], 3, 1.0) && near(runs[3], 1, 0.5) &&
           near(runs[4], 1, 0.5);
}

// The lengths of the first three runs met walking from `start` (counted in) along a line, or false when
// the line ends or `limit` pixels pass first.
bool runsFrom(const std::uint8_t* start, std::ptrdiff_t stride, int available, int limit, bool light,
              std::array<int, 3>& lengths) {
    RunTracker tracker(*start, light);
    int found = 0, runStart = 0;
    for (int i = 1; i < std::min(available, limit); ++i) {
        if (!tracker.startsRun(start[i * stride]))
            continue;
        lengths[size_t(found++)] = i - runStart;
        runStart = i;
        if (found == 3)
            return true;
    }
    return false;
}

// Checks the column through a horizontal hit and, when it also crosses the pattern, gives its centre.
bool crossesVertically(const LuminanceImage& image, int x, int y, const Runs& across, bool lightCentre,
                       FinderPattern& pattern) {
    const int total = std::accumulate(across.begin(), across.end(), 0);
    const std::uint8_t* start = image.data() + std::ptrdiff_t(y) * image.width() + x;
    std::array<int, 3> up{}, down{};
    if (!runsFrom(start, -image.width(), y + 1, 2 * total, lightCentre, up) ||
        !runsFrom(start, image.width(), image.height() - y, 2 * total, lightCentre, down))
        return false;
    const Runs vertical{up[2], up[1], up[0] + down[0] - 1, down[1], down[2]};
    const int verticalTotal = std::accumulate(vertical.begin(), vertical.end(), 0);
    if (!hasFinderRatios(vertical) || verticalTotal * 2 < total || verticalTotal > total * 2)
        return false;
    pattern = {x + 0.5, y + (down[0] - up[0]) / 2.0 + 0.5, (total + verticalTotal) / 14.0, lightCentre};
    return true;
}

bool isKnown(const std::vector<FinderPattern>& patterns, const FinderPattern& pattern) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const FinderPattern& other) {
        const double reach = 2 * std::max(other.moduleSize, pattern.moduleSize);
        return other.lightCentre == pattern.lightCentre && std::abs(other.x - pattern.x) <= reach &&
               std::abs(other.y - pattern.y) <= reach;
    });
}

// The position of the first block of eight pixels from `x` on that is not all the colour of the pixel
// before it. Pixels that repeat their neighbour never start a run, and screens are mostly flat areas.
int skipFlat(const std::uint8_t* row, int x, int width) {
    const std::uint64_t flat = 0x0101010101010101ull * row[x - 1];
    for (std::uint64_t block; x + 8 <= width; x += 8) {
        std::memcpy(&block, row + x, 8);
        if (block != flat)
            break;
    }
    return x;
}

// Whether a row begins light: compared with the first pixel that differs from its start by a swing, not
// with a fixed threshold, so that a light code on a grey background starts out right.
bool beginsLight(const std::uint8_t* row, int width) {
    for (int x = 1; x < width; ++x) {
        if (std::abs(int(row[x]) - int(row[0])) > swing)
            return row[x] < row[0];
    }
    return true;
}

void scanRow(const LuminanceImage& image, int y, std::vector<FinderPattern>& patterns) {
    const std::uint8_t* row = image.row(y);
    RunTracker tracker(row[0], beginsLight(row, image.width()));
    Runs runs{};
    int runStart = 0, completed = 0;
    for (int x = skipFlat(row, 1, image.width()); x < image.width();
         x = skipFlat(row, x + 1, image.width())) {
        if (!tracker.startsRun(row[x]))
            continue;
        std::rotate(runs.begin(), runs.begin() + 1, runs.end());
        runs[4] = x - runStart;
        runStart = x;
        if (++completed < 5 || !hasFinderRatios(runs))
            continue;
        // The run just ended has the centre's polarity, the opposite of the one beginning now.
        const int centreX = x - runs[4] - runs[3] - (runs[2] + 1) / 2;
        FinderPattern pattern;
        if (crossesVertically(image, centreX, y, runs, !tracker.light(), pattern) &&
            !isKnown(patterns, pattern))
            patterns.push_back(pattern);
    }
}

bool belongTogether(const FinderPattern& a, const FinderPattern& b) {
    const double ratio = a.moduleSize / b.moduleSize;
    const double reach = groupReach * std::max(a.moduleSize, b.moduleSize);
    return a.lightCentre == b.lightCentre && ratio > 0.5 && ratio < 2 && std::abs(a.x - b.x) <= reach &&
           std::abs(a.y - b.y) <= reach;
}

// Indices of the patterns grouped: patterns reachable from each other through close pairs share a group.
std::vector<std::vector<size_t>> groups(const std::vector<FinderPattern>& patterns) {
    std::vector<size_t> parent(patterns.size());
    std::iota(parent.begin(), parent.end(), size_t(0));
    const auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = 0; i < patterns.size(); ++i) {
        for (size_t j = i + 1; j < patterns.size(); ++j) {
            if (belongTogether(patterns[i], patterns[j]))
                parent[root(j)] = root(i);
        }
    }
    std::vector<std::vector<size_t>> members(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i)
        members[root(i)].push_back(i);
    std::erase_if(members, [](const auto& group) { return group.size() < 2; });
    return members;
}

// The patterns' bounding box, grown to hold the whole code. Two patterns on one side of a code leave the
// third unknown, so the box then grows by their distance on both sides across that side.
CandidateRegion regionAround(const LuminanceImage& image, std::vector<FinderPattern> patterns) {
    double minX = patterns[0].x, maxX = minX, minY = patterns[0].y, maxY = minY, module = 0;
    for (const FinderPattern& pattern : patterns) {
        minX = std::min(minX, pattern.x);
        maxX = std::max(maxX, pattern.x);
        minY = std::min(minY, pattern.y);
        maxY = std::max(maxY, pattern.y);
        module = std::max(module, pattern.moduleSize);
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    const double padX = regionMargin * module + (extent - (maxX - minX));
    const double padY = regionMargin * module + (extent - (maxY - minY));
    const int left = std::max(0, int(minX - padX)), top = std::max(0, int(minY - padY));
    const int right = std::min(image.width(), int(std::ceil(maxX + padX)));
    const int bottom = std::min(image.height(), int(std::ceil(maxY + padY)));
    const bool lightOnDark = patterns[0].lightCentre;
    return {left, top, right - left, bottom - top, lightOnDark, std::move(patterns)};
}

} // namespace

std::vector<FinderPattern> FinderPatternScanner::findPatterns(const LuminanceImage& image) {
    std::vector<FinderPattern> patterns;
    for (int y = 0; y < image.height(); y += rowStep)
        scanRow(image, y, patterns);
    return patterns;
}

std::vector<CandidateRegion> FinderPatternScanner::candidateRegions(const LuminanceImage& image) {
    const std::vector<FinderPattern> patterns = findPatterns(image);
    std::vector<CandidateRegion> regions;
    for (const std::vector<size_t>& group : groups(patterns)) {
        std::vector<FinderPattern> members;
        for (size_t index : group)
            members.push_back(patterns[index]);
        regions.push_back(regionAround(image, std::move(members)));
    }
    return regions;
}
