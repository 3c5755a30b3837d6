/*
 * Serves a picture's rows on demand: it grabs them from the grabber in strips and keeps the last
 * strip for later reads that fall inside it.
 */
#include "Platform/X11/X11ImageRows.h"

#include "Platform/X11/X11ScreenGrabber.h"

#include <algorithm>
#include <utility>

X11ImageRows::X11ImageRows(X11ScreenGrabber& grabber)
    : m_grabber(grabber)
    , m_width(grabber.area().width())
    , m_height(grabber.area().height()) {}

Frame X11ImageRows::rows(int first, int count) {
    // A request out of range, or any request after a failed grab, returns an empty frame.
    if (m_error || first < 0 || count <= 0 || first + count > m_height)
        return {};
    if (!std::exchange(m_begun, true))
        m_grabber.beginPicture();
    if (!holds(first, count)) {
        Error error;
        // A strip covers at least the grabber's strip size, cut at the bottom edge: height 1080,
        // 64-row strips, first 1050 and count 10 give 30 rows.
        const int stripRows = std::min(std::max(count, m_grabber.stripRows()), m_height - first);
        const std::optional<Frame> strip = m_grabber.grabRows(first, stripRows, &error);
        if (!strip) {
            m_error = error;
            return {};
        }
        m_strip = *strip;
        m_stripFirst = first;
    }
    return {m_strip.row(first - m_stripFirst), m_width, count, m_strip.bytesPerRow};
}

bool X11ImageRows::holds(int first, int count) const {
    return !m_strip.isEmpty() && first >= m_stripFirst && first + count <= m_stripFirst + m_strip.height;
}
