#pragma once

#include "Services/ScreenCapture/ImageRows.h"
#include "Utilities/Error.h"

#include <optional>

class X11ScreenGrabber;

// One picture of a grabber's monitor, read from the screen strip by strip as its rows are asked for. The
// picture begins (DAMAGE-wise) at the first request, so one that nobody reads leaves the screen unseen.
class X11ImageRows final : public ImageRows {
public:
    explicit X11ImageRows(X11ScreenGrabber& grabber);

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    Frame rows(int first, int count) override;

    bool wasRead() const { return m_begun; }
    // Why reading the screen failed, if it did.
    const std::optional<Error>& error() const { return m_error; }

private:
    bool holds(int first, int count) const;

    X11ScreenGrabber& m_grabber;
    const int m_width;
    const int m_height;
    bool m_begun = false;
    Frame m_strip;
    int m_stripFirst = 0;
    std::optional<Error> m_error;
};
