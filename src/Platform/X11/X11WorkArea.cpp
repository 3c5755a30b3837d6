/*
 * Works out how much of a monitor is left free by docks when the window manager publishes no work
 * area of its own. besideDocks first checks the root window for _NET_WORKAREA and reads the root's
 * size. It then gathers the viewable top-level windows and the viewable windows directly inside
 * them, and reads their strut properties into X11Strut values. besideStruts then pulls the
 * monitor's edges inwards past each band. Each round of X requests is sent in full before any
 * reply is awaited, and replies are read back in the same order.
 */
#include "Platform/X11/X11WorkArea.h"

#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11Replies.h"

#include <algorithm>

using X11Replies::internAtom;
using X11Replies::owned;

// The twelve values follow the field order X11Strut declares: left, right, top, bottom, then the
// start and end of the left, right, top and bottom bands; aggregate initialisation assigns in that
// order.
X11Strut X11Strut::partial(std::span<const uint32_t, 12> v) {
    const auto at = [&](int i) {
        return int(v[size_t(i)]);
    };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
}

// Left and right bands run the root's full height, and top and bottom bands its full width. For
// example, a 1920×1080 root gives y 0..1079 and x 0..1919.
X11Strut X11Strut::wholeEdges(std::span<const uint32_t, 4> v, const QSize& rootSize) {
    const int lastX = rootSize.width() - 1;
    const int lastY = rootSize.height() - 1;
    return {int(v[0]), int(v[1]), int(v[2]), int(v[3]), 0, lastY, 0, lastY, 0, lastX, 0, lastX};
}

namespace X11WorkArea {
namespace {

// Both spans are inclusive, so [0, 99] and [99, 200] overlap, while [0, 98] and [99, 200] do not.
bool spansOverlap(int start, int end, int otherStart, int otherEnd) {
    return start <= otherEnd && otherStart <= end;
}

// Moves the edges of `area` inwards past the bands of `strut` that reach into `monitor`.
void keepClearOf(const X11Strut& strut, const QRect& monitor, const QSize& rootSize, QRect& area) {
    const bool acrossTop = spansOverlap(strut.topStartX, strut.topEndX, monitor.left(), monitor.right());
    if (strut.top > monitor.top() && acrossTop)
        area.setTop(std::max(area.top(), strut.top));
    // bottomBand is the first row of the bottom band. For example, a root 2160 tall with bottom 40
    // gives 2120; a monitor whose bottom row is 2159 then ends at 2119.
    const int bottomBand = rootSize.height() - strut.bottom;
    const bool acrossBottom =
        spansOverlap(strut.bottomStartX, strut.bottomEndX, monitor.left(), monitor.right());
    if (strut.bottom > 0 && bottomBand <= monitor.bottom() && acrossBottom)
        area.setBottom(std::min(area.bottom(), bottomBand - 1));
    const bool alongLeft = spansOverlap(strut.leftStartY, strut.leftEndY, monitor.top(), monitor.bottom());
    if (strut.left > monitor.left() && alongLeft)
        area.setLeft(std::max(area.left(), strut.left));
    // rightBand is the first column of the right band, counted from the root's right edge in the
    // same way as the bottom band.
    const int rightBand = rootSize.width() - strut.right;
    const bool alongRight = spansOverlap(strut.rightStartY, strut.rightEndY, monitor.top(), monitor.bottom());
    if (strut.right > 0 && rightBand <= monitor.right() && alongRight)
        area.setRight(std::min(area.right(), rightBand - 1));
}

// Sends `request` about each of `windows` before any answer is awaited; the cookies, in the same order.
template <typename Request>
auto askAbout(xcb_connection_t* c, const std::vector<xcb_window_t>& windows, Request request) {
    // The element type is whatever cookie type `request` returns, so one helper serves query_tree,
    // window attributes and property requests.
    std::vector<decltype(request(c, xcb_window_t()))> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows)
        cookies.push_back(request(c, window));
    return cookies;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& parents) {
    std::vector<xcb_window_t> children;
    for (const xcb_query_tree_cookie_t cookie : askAbout(c, parents, xcb_query_tree)) {
        // A window whose tree query fails, for example one destroyed in the meantime, adds no
        // children.
        const auto tree = owned(xcb_query_tree_reply(c, cookie, nullptr));
        if (!tree)
            continue;
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        children.insert(children.end(), first, first + xcb_query_tree_children_length(tree.get()));
    }
    return children;
}

std::vector<xcb_window_t> viewableAmong(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
    const auto cookies = askAbout(c, windows, xcb_get_window_attributes);
    std::vector<xcb_window_t> viewable;
    for (size_t i = 0; i < windows.size(); ++i) {
        // cookies[i] belongs to windows[i] because askAbout keeps the order.
        const auto attributes = owned(xcb_get_window_attributes_reply(c, cookies[i], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            viewable.push_back(windows[i]);
    }
    return viewable;
}

// The mapped top-level windows and the mapped windows inside them: a dock is one or the other, depending on
// whether the window manager puts it in a frame of its own.
std::vector<xcb_window_t> mappedWindows(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> windows = viewableAmong(c, childrenOf(c, {root}));
    // Only one level below the top-level windows is searched.
    const std::vector<xcb_window_t> inner = viewableAmong(c, childrenOf(c, windows));
    windows.insert(windows.end(), inner.begin(), inner.end());
    return windows;
}

// The window's cardinals of `property`, when it holds at least `count` of them.
std::optional<std::vector<uint32_t>> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                               size_t count) {
    const auto reply = owned(xcb_get_property_reply(c, cookie, nullptr));
    // xcb_get_property_value_length counts bytes, so `count` 32-bit values need 4 × count bytes; a
    // shorter or missing property gives nothing.
    if (!reply || reply->format != 32 || size_t(xcb_get_property_value_length(reply.get())) < 4 * count)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + count);
}

// A request for the first `count` cardinals of `property`.
auto askCardinals(xcb_atom_t property, uint32_t count) {
    return [property, count](xcb_connection_t* c, xcb_window_t window) {
        // Asks for `count` 32-bit units from offset 0, typed CARDINAL, without deleting the
        // property.
        return xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, count);
    };
}

std::vector<X11Strut> strutsOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                               const QSize& rootSize) {
    const auto partialCookies =
        askAbout(c, windows, askCardinals(internAtom(c, "_NET_WM_STRUT_PARTIAL"), 12));
    // Both request batches are sent before any reply is read.
    const auto wholeCookies = askAbout(c, windows, askCardinals(internAtom(c, "_NET_WM_STRUT"), 4));
    std::vector<X11Strut> struts;
    for (size_t i = 0; i < windows.size(); ++i) {
        const std::optional<std::vector<uint32_t>> partial = cardinals(c, partialCookies[i], 12);
        const std::optional<std::vector<uint32_t>> whole = cardinals(c, wholeCookies[i], 4);
        // _NET_WM_STRUT_PARTIAL wins over _NET_WM_STRUT. Windows with neither property add no
        // strut, so the result can be shorter than `windows`.
        if (partial)
            struts.push_back(X11Strut::partial(std::span<const uint32_t, 12>(partial->data(), 12)));
        else if (whole)
            struts.push_back(X11Strut::wholeEdges(std::span<const uint32_t, 4>(whole->data(), 4), rootSize));
    }
    return struts;
}

bool workAreaPublished(xcb_connection_t* c, xcb_window_t root) {
    // Only the presence of at least four cardinals is checked; their values are not used.
    return cardinals(c, askCardinals(internAtom(c, "_NET_WORKAREA"), 4)(c, root), 4).has_value();
}

} // namespace

QRect besideStruts(const QRect& monitor, const QSize& rootSize, const std::vector<X11Strut>& struts) {
    QRect area = monitor;
    for (const X11Strut& strut : struts)
        keepClearOf(strut, monitor, rootSize, area);
    // Bands that meet or cross leave an invalid rectangle, for example a top moved below the
    // bottom; the whole monitor is returned then.
    return area.isValid() ? area : monitor;
}

std::optional<QRect> besideDocks(const QRect& monitor) {
    xcb_connection_t* c = QtXcbConnection::connection();
    const xcb_window_t root = QtXcbConnection::rootWindow();
    if (!c || root == XCB_WINDOW_NONE || workAreaPublished(c, root))
        return std::nullopt;
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry)
        return std::nullopt;
    // The root's own size, not the monitor's, places the bottom and right bands, which are
    // measured from the root's far edges.
    const QSize rootSize(geometry->width, geometry->height);
    return besideStruts(monitor, rootSize, strutsOf(c, mappedWindows(c, root), rootSize));
}

} // namespace X11WorkArea
