/*
 * Reduces a frame, or an image read in bands, by area averaging. Every public call ends in
 * reduceIntoTarget, which clamps the size and makes room in the target; reduceRows then picks a
 * plain copy, an exact 2:1 or 4:3 kernel, or the general filter. The general filter builds
 * per-axis taps in prepare, and keeps them while sizes repeat. It then sums, for each output row,
 * that row's source rows per column, and weighs those sums across. An unreadable band empties the
 * whole result.
 */
#include "Services/ScreenCapture/FrameReducer.h"

#include "Services/ScreenCapture/ReductionKernels.h"
#include "Services/ScreenCapture/WholeFrameRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Frame FrameReducer::reduce(const Frame& source, int width, int height) {
    if (source.isEmpty() || width <= 0 || height <= 0)
        return {};
    // The source is returned as it is only when neither side shrinks. Otherwise any larger side is
    // clamped later, so a 1920 × 1080 source asked for as 2560 × 1000 gives 1920 × 1000.
    if (width >= source.width && height >= source.height)
        return source;
    return reduceInto(source, width, height, m_output);
}

Frame FrameReducer::reduceInto(const Frame& source, int width, int height,
                               std::vector<std::uint8_t>& target) {
    WholeFrameRows rows(source);
    return reduceInto(rows, width, height, target);
}

Frame FrameReducer::reduceInto(ImageRows& source, int width, int height, std::vector<std::uint8_t>& target) {
    return reduceIntoTarget(source, width, height, target);
}

Frame FrameReducer::reduceInto(ImageRows& source, int width, int height, FrameMemory& target) {
    return reduceIntoTarget(source, width, height, target);
}

namespace {

// A vector either grows or throws, so only frame memory can report that no room was made.
bool makeRoom(std::vector<std::uint8_t>& target, std::size_t bytes) {
    target.resize(bytes);
    return true;
}

bool makeRoom(FrameMemory& target, std::size_t bytes) {
    return target.reserve(bytes);
}

} // namespace

template <typename Target>
Frame FrameReducer::reduceIntoTarget(ImageRows& source, int width, int height, Target& target) {
    if (source.width() <= 0 || source.height() <= 0 || width <= 0 || height <= 0)
        return {};
    width = std::min(width, source.width());
    height = std::min(height, source.height());
    if (!makeRoom(target, std::size_t(width) * 4 * std::size_t(height)))
        return {};
    return reduceRows(source, width, height, target.data());
}

Frame FrameReducer::reduceRows(ImageRows& source, int width, int height, std::uint8_t* target) {
    bool read = false;
    if (width == source.width() && height == source.height()) {
        read = copyRows(source, target);
    } else if (isReducedBy(source, width, height, 2, 1)) {
        read = halveRows(source, target, width, height);
    } else if (isReducedBy(source, width, height, 4, 3)) {
        read = reduceRowsByFourThirds(source, target, width, height);
    } else {
        prepare(source.width(), source.height(), width, height);
        read = reduceRows(source, target);
    }
    if (!read)
        return {};
    // Rows in the result are packed at width × 4 bytes, whatever the source's row stride.
    return {target, width, height, std::ptrdiff_t(width) * 4};
}

bool FrameReducer::copyRows(ImageRows& source, std::uint8_t* target) {
    const size_t rowLength = size_t(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y, target += rowLength) {
        const Frame row = source.rows(y, 1);
        if (row.isEmpty())
            return false;
        std::memcpy(target, row.pixels, rowLength);
    }
    return true;
}

bool FrameReducer::isReducedBy(const ImageRows& source, int width, int height, int from, int to) {
    // The sizes are cross-multiplied so that nothing is rounded: 3840 × 1 = 1920 × 2 takes the
    // halving path, and 2560 × 3 = 1920 × 4 takes the four-thirds one.
    return m_paths == Paths::fastest && source.width() * to == width * from &&
           source.height() * to == height * from;
}

// Every output row is the mean of two source rows: the same filter as reduceRows(), in whole numbers.
bool FrameReducer::halveRows(ImageRows& source, std::uint8_t* target, int width, int height) {
    for (int y = 0; y < height; ++y, target += size_t(width) * 4) {
        const Frame band = source.rows(2 * y, 2);
        if (band.isEmpty())
            return false;
        ReductionKernels::halveRows(band.row(0), band.row(1), target, width);
    }
    return true;
}

// Every 4 source rows give 3 output rows, weighing two neighbouring source rows 3:1, 2:2 and 1:3.
bool FrameReducer::reduceRowsByFourThirds(ImageRows& source, std::uint8_t* target, int width, int height) {
    for (int y = 0; y < height; ++y, target += size_t(width) * 4) {
        // Output row y starts at source row 4 × (y / 3) + phase and weighs it against the next row
        // as 3 − phase : 1 + phase. For example, y = 4 reads rows 5 and 6 at 2:2, since it covers
        // rows 5.33 to 6.67 equally.
        const int phase = y % 3;
        const Frame band = source.rows(y / 3 * 4 + phase, 2);
        if (band.isEmpty())
            return false;
        ReductionKernels::reduceRowsByFourThirds(band.row(0), band.row(1), std::uint16_t(3 - phase),
                                                 std::uint16_t(1 + phase), target, width);
    }
    return true;
}

bool FrameReducer::reduceRows(ImageRows& source, std::uint8_t* target) {
    const size_t rowLength = size_t(m_width) * 4;
    for (int y = 0; y < m_height; ++y, target += rowLength) {
        if (!accumulateRows(source, y))
            return false;
        writeRow(target);
    }
    return true;
}

FrameReducer::Taps FrameReducer::makeTaps(int sourceLength, int targetLength) {
    // The tap count is the largest number of source pixels any output pixel touches. For example,
    // 5 source pixels reduced to 3 give a scale of 5/3; the spans [0, 1.67), [1.67, 3.33) and
    // [3.33, 5) touch 2, 3 and 2 pixels, so every output pixel gets 3 taps.
    const double scale = double(sourceLength) / double(targetLength);
    Taps taps;
    for (int i = 0; i < targetLength; ++i) {
        const double end = std::min((i + 1) * scale, double(sourceLength));
        taps.count = std::max(taps.count, int(std::ceil(end)) - int(i * scale));
    }
    taps.first.resize(size_t(targetLength));
    taps.weights.assign(size_t(targetLength) * size_t(taps.count), 0);
    for (int i = 0; i < targetLength; ++i) {
        const double start = i * scale;
        const double end = std::min((i + 1) * scale, double(sourceLength));
        // Shifted left where needed so that all `count` taps lie inside the source; the extra ones weigh 0.
        const int first = std::min(int(start), sourceLength - taps.count);
        std::uint16_t* weights = taps.weights.data() + size_t(i) * size_t(taps.count);
        std::uint32_t total = 0;
        for (int k = 0; k < taps.count; ++k) {
            // This is the length of source pixel first + k that lies inside [start, end), clamped
            // at 0. In the 5-to-3 example the last output pixel is shifted to first = 2, so source
            // pixel 2 weighs 0.
            const double overlap = std::min(end, first + k + 1.0) - std::max(start, double(first + k));
            // Weights are fractions in 1/256ths: 5 pixels to 2 (scale 2.5) gives 102, 102 and 51
            // for the first output pixel, which total 255, so the first 102 becomes 103.
            weights[k] = std::uint16_t(std::lround(std::max(0.0, overlap) / scale * unit));
            total += weights[k];
        }
        // Rounding may leave the sum a little off: give the difference to the heaviest tap.
        std::uint16_t* heaviest = std::max_element(weights, weights + taps.count);
        *heaviest = std::uint16_t(int(*heaviest) + int(unit) - int(total));
        taps.first[size_t(i)] = first;
    }
    return taps;
}

void FrameReducer::prepare(int sourceWidth, int sourceHeight, int width, int height) {
    // Taps are rebuilt only when their axis changes size, so frames of one size reuse them.
    if (sourceWidth != m_sourceWidth || width != m_width)
        m_columns = makeTaps(sourceWidth, width);
    if (sourceHeight != m_sourceHeight || height != m_height)
        m_rows = makeTaps(sourceHeight, height);
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    m_columnSums.resize(size_t(sourceWidth) * 4);
}

bool FrameReducer::accumulateRows(ImageRows& source, int y) {
    // Because the taps were shifted to fit, first + count never passes the source height, so the
    // band lies inside the image.
    const Frame band = source.rows(m_rows.first[size_t(y)], m_rows.count);
    if (band.isEmpty())
        return false;
    const size_t count = m_columnSums.size();
    std::uint16_t* sums = m_columnSums.data();
    const std::uint16_t* weights = m_rows.weights.data() + size_t(y) * size_t(m_rows.count);
    std::fill_n(sums, count, std::uint16_t(0));
    for (int k = 0; k < m_rows.count; ++k) {
        const std::uint8_t* row = band.row(k);
        const std::uint16_t weight = weights[k];
        for (size_t i = 0; i < count; ++i)
            sums[i] = std::uint16_t(sums[i] + row[i] * weight);
    }
    return true;
}

namespace {

// One output row from the vertically weighted sums: each output pixel weighs `count` neighbouring sums.
// With the count known at compile time the inner loop unrolls.
template <int fixedCount>
void writeWeightedRow(std::uint8_t* target, const std::uint16_t* sums, const int* firsts,
                      const std::uint16_t* weights, int width, int count) {
    // Both axes weigh in 1/256ths, so the totals are scaled by 65536. Starting each total at half
    // of that rounds to nearest, and the largest total, 255 × 65536 + 32768, fits in 32 bits.
    constexpr std::uint32_t unitSquared = 256 * 256;
    if constexpr (fixedCount > 0)
        count = fixedCount;
    for (int x = 0; x < width; ++x, target += 4, weights += count) {
        // The sums hold four channels per source column, so tap x starts at firsts[x] × 4.
        const std::uint16_t* column = sums + size_t(firsts[x]) * 4;
        std::uint32_t b = unitSquared / 2, g = b, r = b, a = b;
        for (int k = 0; k < count; ++k, column += 4) {
            const std::uint32_t weight = weights[k];
            b += column[0] * weight;
            g += column[1] * weight;
            r += column[2] * weight;
            a += column[3] * weight;
        }
        target[0] = std::uint8_t(b / unitSquared);
        target[1] = std::uint8_t(g / unitSquared);
        target[2] = std::uint8_t(r / unitSquared);
        target[3] = std::uint8_t(a / unitSquared);
    }
}

} // namespace

void FrameReducer::writeRow(std::uint8_t* target) const {
    // Counts of two and three taps get unrolled copies. Any other count, including 1 along an axis
    // left at its own size, runs the loop with the count read at run time.
    const auto write = m_columns.count == 2   ? writeWeightedRow<2>
                       : m_columns.count == 3 ? writeWeightedRow<3>
                                              : writeWeightedRow<0>;
    write(target, m_columnSums.data(), m_columns.first.data(), m_columns.weights.data(), m_width,
          m_columns.count);
}
