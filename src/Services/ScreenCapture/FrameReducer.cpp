#include "Services/ScreenCapture/FrameReducer.h"

#include <algorithm>
#include <cmath>

Frame FrameReducer::reduce(const Frame& source, int width, int height) {
    if (source.isEmpty() || width <= 0 || height <= 0)
        return {};
    width = std::min(width, source.width);
    height = std::min(height, source.height);
    if (width == source.width && height == source.height)
        return source;
    prepare(source, width, height);
    for (int y = 0; y < height; ++y) {
        accumulateRows(source, m_rows[size_t(y)]);
        writeRow(m_output.data() + std::ptrdiff_t(y) * width * 4);
    }
    return {m_output.data(), width, height, std::ptrdiff_t(width) * 4};
}

std::vector<FrameReducer::Tap> FrameReducer::makeTaps(int sourceLength, int targetLength) {
    const double scale = double(sourceLength) / double(targetLength);
    std::vector<Tap> taps(static_cast<size_t>(targetLength));
    for (int i = 0; i < targetLength; ++i) {
        const double start = i * scale;
        const double end = std::min((i + 1) * scale, double(sourceLength));
        Tap& tap = taps[size_t(i)];
        tap.first = int(start);
        const int last = std::min(int(std::ceil(end)), sourceLength);
        std::uint32_t total = 0;
        for (int j = tap.first; j < last; ++j) {
            const double overlap = std::min(end, j + 1.0) - std::max(start, double(j));
            tap.weights.push_back(std::uint16_t(std::lround(overlap / scale * unit)));
            total += tap.weights.back();
        }
        // Rounding may leave the sum a little off: give the difference to the heaviest tap.
        auto heaviest = std::max_element(tap.weights.begin(), tap.weights.end());
        *heaviest = std::uint16_t(int(*heaviest) + int(unit) - int(total));
    }
    return taps;
}

void FrameReducer::prepare(const Frame& source, int width, int height) {
    if (source.width != m_sourceWidth || width != m_width)
        m_columns = makeTaps(source.width, width);
    if (source.height != m_sourceHeight || height != m_height)
        m_rows = makeTaps(source.height, height);
    m_sourceWidth = source.width;
    m_sourceHeight = source.height;
    m_width = width;
    m_height = height;
    m_columnSums.resize(size_t(source.width) * 4);
    m_output.resize(size_t(width) * size_t(height) * 4);
}

void FrameReducer::accumulateRows(const Frame& source, const Tap& tap) {
    const size_t count = m_columnSums.size();
    std::uint32_t* sums = m_columnSums.data();
    std::fill_n(sums, count, 0u);
    for (size_t k = 0; k < tap.weights.size(); ++k) {
        const std::uint8_t* row = source.row(tap.first + int(k));
        const std::uint32_t weight = tap.weights[k];
        for (size_t i = 0; i < count; ++i)
            sums[i] += row[i] * weight;
    }
}

void FrameReducer::writeRow(std::uint8_t* target) const {
    constexpr std::uint32_t half = unit * unit / 2;
    for (const Tap& tap : m_columns) {
        std::uint32_t channels[4] = {half, half, half, half};
        const std::uint32_t* column = m_columnSums.data() + size_t(tap.first) * 4;
        for (size_t k = 0; k < tap.weights.size(); ++k) {
            for (int c = 0; c < 4; ++c)
                channels[c] += column[k * 4 + size_t(c)] * tap.weights[k];
        }
        for (int c = 0; c < 4; ++c)
            *target++ = std::uint8_t(channels[c] / (unit * unit));
    }
}
