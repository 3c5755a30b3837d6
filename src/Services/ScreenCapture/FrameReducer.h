#pragma once

#include "Services/ScreenCapture/Frame.h"
#include "Services/ScreenCapture/FrameMemory.h"
#include "Services/ScreenCapture/ImageRows.h"

#include <cstdint>
#include <vector>

// Reduces BGRA/BGRX frames with an area-averaging filter: every output pixel is the mean of the source
// area it covers. Halving and reducing to three quarters (3840 × 2160 and 2560 × 1440 screens to 1920 × 1080)
// take exact whole-number paths that give the same pixels as the general one, several times faster. Keeps its
// buffers and weights between calls, so reducing frames of one size repeatedly allocates nothing. Not
// thread-safe: one reducer per thread.
class FrameReducer {
public:
    // The filters a reducer may take: the exact whole-number paths where the ratio allows them, or the
    // general filter always (the two give the same pixels; the second is there to compare them).
    enum class Paths { fastest, generalOnly };

    explicit FrameReducer(Paths paths = Paths::fastest)
        : m_paths(paths) {}

    // `source` reduced to width × height (each no larger than the source's). The result views the
    // reducer's own buffer, valid until the next call; a frame already of that size is returned as it is.
    Frame reduce(const Frame& source, int width, int height);
    // The same, written into `target` (resized to fit; a frame already of that size is copied). The result
    // views `target`.
    Frame reduceInto(const Frame& source, int width, int height, std::vector<std::uint8_t>& target);
    // The same for an image read band by band; empty when a band cannot be read.
    Frame reduceInto(ImageRows& source, int width, int height, std::vector<std::uint8_t>& target);
    // The same, written into `target` (made large enough to fit); empty also when it cannot be.
    Frame reduceInto(ImageRows& source, int width, int height, FrameMemory& target);

private:
    // The source pixels one output pixel covers along one axis and how much of each, in fixed point
    // adding up to `unit`. Every tap of an axis has the same number of weights (trailing ones may be
    // zero), which keeps the inner loops free of branches.
    struct Taps {
        int count = 0;
        std::vector<int> first;             // per output index: the first source index covered
        std::vector<std::uint16_t> weights; // per output index: `count` weights
    };
    static constexpr std::uint32_t unit = 256;

    // Checks the sizes, makes room in `target` (a vector or frame memory) and reduces into it.
    template <typename Target>
    Frame reduceIntoTarget(ImageRows& source, int width, int height, Target& target);
    // `source` reduced to width × height, each already no larger than the source's, into `target`.
    Frame reduceRows(ImageRows& source, int width, int height, std::uint8_t* target);
    static Taps makeTaps(int sourceLength, int targetLength);
    static bool copyRows(ImageRows& source, std::uint8_t* target);
    // True when the exact paths may be taken and width × height is the source's size times to / from along
    // both axes.
    bool isReducedBy(const ImageRows& source, int width, int height, int from, int to);
    static bool halveRows(ImageRows& source, std::uint8_t* target, int width, int height);
    static bool reduceRowsByFourThirds(ImageRows& source, std::uint8_t* target, int width, int height);
    bool reduceRows(ImageRows& source, std::uint8_t* target);
    void prepare(int sourceWidth, int sourceHeight, int width, int height);
    bool accumulateRows(ImageRows& source, int y);
    void writeRow(std::uint8_t* target) const;

    const Paths m_paths;
    int m_sourceWidth = 0, m_sourceHeight = 0, m_width = 0, m_height = 0;
    Taps m_columns, m_rows;
    // One source row's worth of vertically weighted channels; at most 255 × unit, so 16 bits suffice.
    std::vector<std::uint16_t> m_columnSums;
    std::vector<std::uint8_t> m_output;
};
