#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

// Global screen coordinates measured from the lower-left corner of the primary screen with y growing
// upwards, in which panel placement rules are stated. Converted to and from Qt's coordinates (top-left
// origin, y growing downwards) here and nowhere else.
class BottomLeftCoordinates {
public:
    explicit BottomLeftCoordinates(const QRect& primaryScreenGeometry);

    // A rectangle given in Qt's global coordinates.
    QRectF fromQt(const QRect& rect) const;
    // The top-left corner, in Qt's global coordinates, of a rectangle of `size` whose lower-left corner is
    // `origin`.
    QPoint toQtTopLeft(const QPointF& origin, const QSize& size) const;

private:
    QRect m_primary;
};

// A placement rule: the lower-left corner of a panel of `size` inside the screen's available area, both in
// bottom-left coordinates.
using PlacementRule = std::function<QPointF(const QRectF& visibleFrame, const QSizeF& size)>;

// The primary screen's available area (the visible frame) in bottom-left coordinates, with the way back to
// Qt's coordinates.
struct PrimaryScreenArea {
    BottomLeftCoordinates coordinates;
    QRectF visibleFrame;
};
// Nothing when there is no screen.
std::optional<PrimaryScreenArea> primaryScreenArea();

// The top-left corner, in Qt's global coordinates, at which `rule` puts a panel of `size` on the primary
// screen's work area (screenWorkArea()); (0, 0) when there is no screen.
QPoint placeOnPrimaryScreen(const QSize& size, const PlacementRule& rule);
