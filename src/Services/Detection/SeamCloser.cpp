#include "Services/Detection/SeamCloser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t dark = 0, light = 255;
constexpr int leastContrast = 48; // between the darkest and lightest levels, below which nothing is a code

// The levels below which the darkest and above which the lightest 2 % of the pixels lie: a few stray
// pixels of the text around a code do not move them.
std::array<int, 2> extremeLevels(const LuminanceImage& image) {
    std::array<std::size_t, 256> counts{};
    const std::size_t total = std::size_t(image.width()) * std::size_t(image.height());
    for (std::size_t i = 0; i < total; ++i)
        ++counts[image.data()[i]];
    const std::size_t tail = total / 50;
    int low = 0, high = 255;
    for (std::size_t seen = counts[0]; seen <= tail && low < 255; seen += counts[std::size_t(++low)]) {
    }
    for (std::size_t seen = counts[255]; seen <= tail && high > 0; seen += counts[std::size_t(--high)]) {
    }
    return {low, high};
}

// Whether the run beginning at `i` is longer than a seam.
bool runLongerThanSeamAt(const std::uint8_t* start, std::ptrdiff_t stride, int length, int i,
                         int widestSeam) {
    if (i + widestSeam >= length)
        return false;
    for (int k = 1; k <= widestSeam; ++k) {
        if (start[(i + k) * stride] != start[i * stride])
            return false;
    }
    return true;
}

// Gives the runs of at most `widestSeam` pixels between longer runs of the other colour along one line of
// `length` pixels, `stride` apart, that colour.
void closeLine(std::uint8_t* start, std::ptrdiff_t stride, int length, int widestSeam) {
    int previousStart = -1, runStart = 0;
    for (int i = 1; i <= length; ++i) {
        if (i < length && start[i * stride] == start[(i - 1) * stride])
            continue;
        // The run [runStart, i) has ended; the one before it began at previousStart.
        const int seam = i - runStart, before = runStart - previousStart;
        if (previousStart >= 0 && seam <= widestSeam && before > widestSeam &&
            runLongerThanSeamAt(start, stride, length, i, widestSeam)) {
            for (int k = runStart; k < i; ++k)
                start[k * stride] = start[i * stride];
            runStart = previousStart; // the run before goes on through the seam
            continue;
        }
        previousStart = runStart;
        runStart = i;
    }
}

} // namespace

int SeamCloser::widestSeam(double moduleSize) {
    return moduleSize < 5 ? 0 : int(moduleSize / 3);
}

LuminanceImage SeamCloser::closed(const LuminanceImage& image, int widestSeam, int margin) {
    const auto [low, high] = extremeLevels(image);
    if (high - low < leastContrast)
        return {};
    const int threshold = (low + high) / 2;
    const int width = image.width() + 2 * margin, height = image.height() + 2 * margin;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height), light);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* target = pixels.data() + std::size_t(y + margin) * std::size_t(width) + margin;
        const std::uint8_t* source = image.row(y);
        for (int x = 0; x < image.width(); ++x)
            target[x] = source[x] > threshold ? light : dark;
    }
    for (int y = margin; y < margin + image.height(); ++y)
        closeLine(pixels.data() + std::size_t(y) * std::size_t(width) + margin, 1, image.width(), widestSeam);
    for (int x = margin; x < margin + image.width(); ++x)
        closeLine(pixels.data() + std::size_t(margin) * std::size_t(width) + x, width, image.height(),
                  widestSeam);
    return LuminanceImage(width, height, std::move(pixels));
}
