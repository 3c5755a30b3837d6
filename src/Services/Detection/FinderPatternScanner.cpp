#include "Services/Detection/FinderPatternScanner.h"

#include "Services/Detection/SeamCloser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace {

constexpr int rowStep = 2; // modules of 2 px give a centre run 6 px tall: every other row finds it
constexpr int decoderFirstRow = 2, decoderRowStep = 3; // the rows the decoder's first look crosses
constexpr int swing = 24;                              // brightness change that ends a run
constexpr double groupReach = 100;    // modules between patterns of one code (versions up to about 20)
constexpr int decoderThreshold = 127; // the decoder's fixed threshold: darker is dark, brighter light
constexpr double regionMargin = 8;    // modules from a pattern's centre to beyond the code's quiet zone

// Follows a line of pixels and tells where a new run of light or dark begins. Along swings: when the
// brightness has moved `swing` away from the extreme of the current run, against the run's direction,
// and a third of the way to the extreme of the last run of the other colour (`opposite` before there was
// one). A pixel that straddles two modules, as most do where modules are 1.5 px wide, so stays with the
// run it mostly belongs to, while a coloured surround still ends a code's outer ring. Along the threshold:
// when the brightness crosses it.
template <Edges edges> class RunTracker {
public:
    RunTracker(std::uint8_t first, bool light, int opposite)
        : m_direction(light ? 1 : -1)
        , m_extreme(first)
        , m_ended{light ? opposite : first, light ? first : opposite} {}
    RunTracker(std::uint8_t first, bool light)
        : RunTracker(first, light, first) {}

    bool light() const { return m_direction > 0; }
    // The extreme of the last run of that colour that has ended.
    int endedExtreme(bool light) const { return m_ended[light]; }

    bool startsRun(std::uint8_t value) {
        if constexpr (edges == Edges::threshold) {
            if ((value > decoderThreshold) == light())
                return false;
            m_direction = -m_direction;
            return true;
        }
        const int against = m_direction * (m_extreme - int(value));
        if (against > swing && 3 * against > m_direction * (m_extreme - m_ended[!light()])) {
            m_ended[light()] = m_extreme;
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
    std::array<int, 2> m_ended; // dark, light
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
// the line ends or `limit` pixels pass first. Where `seam` is not 0, two traits of codes printed in a
// terminal are allowed for: runs of at most `seam` pixels after the first are taken for the seams between
// character cells (the run before them goes on), and the third run, the pattern's outer ring, which merges
// with the terminal's background where the quiet zone is thin or missing, counts at most as wide as the
// second, even when it lasts until the walk ends.
template <Edges edges>
bool runsFrom(const std::uint8_t* start, std::ptrdiff_t stride, int available, int limit, bool light,
              int opposite, int seam, std::array<int, 3>& lengths) {
    RunTracker<edges> tracker(*start, light, opposite);
    int found = 0, runStart = 0, previousStart = 0;
    for (int i = 1; i < std::min(available, limit); ++i) {
        if (!tracker.startsRun(start[i * stride]))
            continue;
        if (found > 0 && i - runStart <= seam) {
            --found;
            runStart = previousStart;
            continue;
        }
        lengths[size_t(found++)] = i - runStart;
        previousStart = runStart;
        runStart = i;
        if (found == 3)
            break;
    }
    if (seam == 0)
        return found == 3;
    if (found < 2)
        return false;
    lengths[2] = found == 3 ? std::min(lengths[2], lengths[1]) : lengths[1];
    return true;
}

// The five runs crossing (x, y) along a line of pixels `stride` apart, `before` and `after` of them
// available on either side, if there are five within `limit`; `offset` tells how far the centre run's
// middle lies from (x, y).
template <Edges edges>
bool crossingRuns(const LuminanceImage& image, int x, int y, std::ptrdiff_t stride, int before, int after,
                  int limit, bool lightCentre, int opposite, int seam, Runs& runs, int& offset) {
    const std::uint8_t* start = image.data() + std::ptrdiff_t(y) * image.width() + x;
    std::array<int, 3> back{}, ahead{};
    if (!runsFrom<edges>(start, -stride, before, limit, lightCentre, opposite, seam, back) ||
        !runsFrom<edges>(start, stride, after, limit, lightCentre, opposite, seam, ahead))
        return false;
    runs = {back[2], back[1], back[0] + ahead[0] - 1, ahead[1], ahead[2]};
    offset = (ahead[0] - back[0]) / 2;
    return true;
}

int totalOf(const Runs& runs) {
    return std::accumulate(runs.begin(), runs.end(), 0);
}

// Confirms a hit found across a row by crossing it vertically, across again through the corrected centre
// and diagonally, as the decoder's own finder does; gives the pattern's centre and module size. Along the
// threshold, which counts what the decoder's first look may meet, it is as lenient as that look: a pattern
// may be up to five times as tall as wide, and the diagonal is not checked.
template <Edges edges>
bool confirm(const LuminanceImage& image, int x, int y, const Runs& across, bool lightCentre, int opposite,
             FinderPattern& pattern) {
    constexpr int spread = edges == Edges::threshold ? 5 : 2;
    const int width = image.width(), height = image.height(), total = totalOf(across);
    const auto similar = [total](const Runs& runs) {
        return hasFinderRatios(runs) && totalOf(runs) * spread >= total && totalOf(runs) <= total * spread;
    };
    // Blur rounds the rings' corners, which shortens the centre run on the diagonal: there it need only
    // be the longest.
    const auto centreLongest = [](const Runs& runs) {
        return *std::max_element(runs.begin(), runs.end()) == runs[2];
    };
    // Along swings, a pattern of modules wide enough to tell them from seams is crossed through them.
    const int seam = edges == Edges::swings ? SeamCloser::widestSeam(total / 7.0) : 0;
    Runs vertical, horizontal, diagonal;
    int offset = 0;
    if (!crossingRuns<edges>(image, x, y, width, y + 1, height - y, spread * total, lightCentre, opposite,
                             seam, vertical, offset) ||
        !similar(vertical))
        return false;
    y += offset;
    if (!crossingRuns<edges>(image, x, y, 1, x + 1, width - x, spread * total, lightCentre, opposite, seam,
                             horizontal, offset) ||
        !similar(horizontal))
        return false;
    x += offset;
    const int diagonalBefore = std::min(x, y) + 1, diagonalAfter = std::min(width - x, height - y);
    if (edges == Edges::swings &&
        (!crossingRuns<edges>(image, x, y, width + 1, diagonalBefore, diagonalAfter, 2 * total, lightCentre,
                              opposite, seam, diagonal, offset) ||
         !centreLongest(diagonal)))
        return false;
    pattern = {x + 0.5, y + 0.5, (totalOf(horizontal) + totalOf(vertical)) / 14.0, lightCentre};
    return true;
}

// Whether the pattern was found before, from an earlier row. Patterns come in the order of their rows, so
// only the last ones found can lie that close above it.
bool isKnown(const std::vector<FinderPattern>& patterns, const FinderPattern& pattern) {
    for (auto other = patterns.rbegin(); other != patterns.rend(); ++other) {
        const double reach = 2 * std::max(other->moduleSize, pattern.moduleSize);
        if (other->y < pattern.y - 8 * reach)
            break;
        if (other->lightCentre == pattern.lightCentre && std::abs(other->x - pattern.x) <= reach &&
            std::abs(other->y - pattern.y) <= reach)
            return true;
    }
    return false;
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

// The position of the first block of eight pixels from `x` on that does not lie wholly on the side of the
// threshold where the run is. Above the threshold is where a pixel's top bit is set.
int skipOneSide(const std::uint8_t* row, int x, int width, bool light) {
    static_assert(decoderThreshold == 127);
    const std::uint64_t topBits = 0x8080808080808080ull, side = light ? topBits : 0;
    for (std::uint64_t block; x + 8 <= width; x += 8) {
        std::memcpy(&block, row + x, 8);
        if ((block & topBits) != side)
            break;
    }
    return x;
}

// Where a run may begin next, from `x` on.
template <Edges edges> int nextChange(const std::uint8_t* row, int x, int width, bool light) {
    if constexpr (edges == Edges::threshold)
        return skipOneSide(row, x, width, light);
    return skipFlat(row, x, width);
}

// Whether a row begins light: compared with the first pixel that differs from its start by a swing, not
// with a fixed threshold, so that a light code on a grey background starts out right.
template <Edges edges> bool beginsLight(const std::uint8_t* row, int width) {
    if constexpr (edges == Edges::threshold)
        return row[0] > decoderThreshold;
    for (int x = 1; x < width; ++x) {
        if (std::abs(int(row[x]) - int(row[0])) > swing)
            return row[x] < row[0];
    }
    return true;
}

// The runs of a row as a finder pattern would have them. Where a code has no quiet zone, a surround
// darker than the light before it joins the pattern's outer ring on the left into one long run; taken as
// long as the ring on the right, the pattern is still seen. The crossings that confirm it start from its
// centre and so end the ring where the surround begins.
template <Edges edges> Runs withoutSurround(Runs runs) {
    if (edges == Edges::swings)
        runs[0] = std::min(runs[0], std::max(runs[4], runs[1]));
    return runs;
}

template <Edges edges>
void scanRow(const LuminanceImage& image, int y, size_t limit, std::vector<FinderPattern>& patterns) {
    const std::uint8_t* row = image.row(y);
    RunTracker<edges> tracker(row[0], beginsLight<edges>(row, image.width()));
    Runs runs{};
    int runStart = 0, completed = 0;
    const int width = image.width();
    for (int x = nextChange<edges>(row, 1, width, tracker.light()); x < width;
         x = nextChange<edges>(row, x + 1, width, tracker.light())) {
        if (!tracker.startsRun(row[x]))
            continue;
        std::rotate(runs.begin(), runs.begin() + 1, runs.end());
        runs[4] = x - runStart;
        runStart = x;
        if (++completed < 5)
            continue;
        const Runs across = withoutSurround<edges>(runs);
        if (!hasFinderRatios(across))
            continue;
        // The run just ended has the centre's polarity, the opposite of the one beginning now.
        const int centreX = x - runs[4] - runs[3] - (runs[2] + 1) / 2;
        FinderPattern pattern;
        const bool lightCentre = !tracker.light();
        if (confirm<edges>(image, centreX, y, across, lightCentre, tracker.endedExtreme(!lightCentre),
                           pattern) &&
            !isKnown(patterns, pattern)) {
            patterns.push_back(pattern);
            if (patterns.size() == limit)
                return;
        }
    }
}

bool belongTogether(const FinderPattern& a, const FinderPattern& b) {
    const double ratio = a.moduleSize / b.moduleSize;
    const double reach = groupReach * std::max(a.moduleSize, b.moduleSize);
    return a.lightCentre == b.lightCentre && ratio > 0.5 && ratio < 2 && std::abs(a.x - b.x) <= reach &&
           std::abs(a.y - b.y) <= reach;
}

// For every pattern, the group of patterns within a code's reach of it (itself included); groups that
// repeat an earlier one are left out. A code's patterns all lie within reach of each of them, so some
// group holds the whole code, yet no group grows beyond the size of a code.
std::vector<std::vector<size_t>> groups(const std::vector<FinderPattern>& patterns) {
    std::vector<std::vector<size_t>> result;
    for (size_t seed = 0; seed < patterns.size(); ++seed) {
        std::vector<size_t> group;
        for (size_t j = 0; j < patterns.size(); ++j) {
            if (j == seed || belongTogether(patterns[seed], patterns[j]))
                group.push_back(j);
        }
        if (group.size() >= 2 && std::find(result.begin(), result.end(), group) == result.end())
            result.push_back(std::move(group));
    }
    return result;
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

std::vector<FinderPattern> FinderPatternScanner::findPatterns(const LuminanceImage& image, Edges edges,
                                                              size_t limit) {
    std::vector<FinderPattern> patterns;
    if (edges == Edges::threshold) {
        for (int y = decoderFirstRow; y < image.height() && patterns.size() < limit; y += decoderRowStep)
            scanRow<Edges::threshold>(image, y, limit, patterns);
    } else {
        for (int y = 0; y < image.height() && patterns.size() < limit; y += rowStep)
            scanRow<Edges::swings>(image, y, limit, patterns);
    }
    return patterns;
}

std::vector<CandidateRegion>
FinderPatternScanner::candidateRegions(const LuminanceImage& image,
                                       const std::vector<FinderPattern>& patterns) {
    std::vector<CandidateRegion> regions;
    for (const std::vector<size_t>& group : groups(patterns)) {
        std::vector<FinderPattern> members;
        members.reserve(group.size());
        for (size_t index : group)
            members.push_back(patterns[index]);
        regions.push_back(regionAround(image, std::move(members)));
    }
    // Three patterns make a whole code; pairs, far more often chance alignments, come after.
    std::stable_sort(regions.begin(), regions.end(), [](const CandidateRegion& a, const CandidateRegion& b) {
        return std::min(a.patterns.size(), size_t(3)) > std::min(b.patterns.size(), size_t(3));
    });
    return regions;
}
