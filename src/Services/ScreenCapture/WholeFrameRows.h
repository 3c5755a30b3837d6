#pragma once

#include "Services/ScreenCapture/ImageRows.h"

// An image that is whole in memory already, read band by band.
class WholeFrameRows final : public ImageRows {
public:
    explicit WholeFrameRows(const Frame& frame)
        : m_frame(frame) {}

    int width() const override { return m_frame.width; }
    int height() const override { return m_frame.height; }
    Frame rows(int first, int count) override {
        if (m_frame.isEmpty() || first < 0 || count <= 0 || first + count > m_frame.height)
            return {};
        return {m_frame.row(first), m_frame.width, count, m_frame.bytesPerRow};
    }

private:
    Frame m_frame;
};
