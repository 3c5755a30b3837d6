#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The room a dock or panel keeps for itself along the edges of the X screen, in the root window's pixels:
// a band `top` pixels deep along the top edge from x = topStartX to topEndX (both included), and so on.
struct X11Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0;
    int rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0;
    int bottomStartX = 0, bottomEndX = 0;

    // From _NET_WM_STRUT_PARTIAL's twelve values.
    static X11Strut partial(std::span<const uint32_t, 12> values);
    // From the older _NET_WM_STRUT's four values (left, right, top, bottom), each band along a whole edge of
    // a root window of `rootSize`.
    static X11Strut wholeEdges(std::span<const uint32_t, 4> values, const QSize& rootSize);
};

namespace X11WorkArea {

// `monitor` (root window pixels) less what `struts` keep on a root window of `rootSize`: each band that
// reaches into the monitor moves that edge of the monitor inwards past the band. The whole monitor when
// the bands would leave nothing of it.
QRect besideStruts(const QRect& monitor, const QSize& rootSize, const std::vector<X11Strut>& struts);

// Where the window manager publishes no work area (no _NET_WORKAREA on the root window: i3, or no manager
// at all), the part of `monitor` (root window pixels) that the mapped windows' struts leave free. Nothing
// where the manager publishes one, which Qt's available geometry follows, or off the xcb platform.
std::optional<QRect> besideDocks(const QRect& monitor);

} // namespace X11WorkArea
