#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <cstdint>
#include <vector>

// Reduces BGRA/BGRX frames with an area-averaging filter: every output pixel is the mean of the source
// area it covers. Keeps its buffers and weights between calls, so reducing frames of one size repeatedly
// allocates nothing. Not thread-safe: one reducer per thread.
class FrameReducer {
public:
    // `source` reduced to width × height (each no larger than the source's). The result views the
    // reducer's own buffer, valid until the next call; a frame already of that size is returned as it is.
    Frame reduce(const Frame& source, int width, int height);

private:
    struct Tap {
        int first = 0;                      // first source index covered
        std::vector<std::uint16_t> weights; // fixed point, adding up to `unit`
    };
    static constexpr std::uint32_t unit = 256;

    static std::vector<Tap> makeTaps(int sourceLength, int targetLength);
    void prepare(const Frame& source, int width, int height);
    void accumulateRows(const Frame& source, const Tap& tap);
    void writeRow(std::uint8_t* target) const;

    int m_sourceWidth = 0, m_sourceHeight = 0, m_width = 0, m_height = 0;
    std::vector<Tap> m_columns, m_rows;
    std::vector<std::uint32_t> m_columnSums; // one source row's worth of vertically weighted channels
    std::vector<std::uint8_t> m_output;
};
