/*
 * Converts between Qt's top-left global coordinates and bottom-left coordinates anchored at the
 * primary screen, and uses that conversion to place panels by rules stated in bottom-left terms.
 */
#include "Views/Panels/BottomLeftCoordinates.h"

#include "Views/Panels/ScreenWorkArea.h"

#include <QGuiApplication>
#include <QScreen>

BottomLeftCoordinates::BottomLeftCoordinates(const QRect& primaryScreenGeometry)
    : m_primary(primaryScreenGeometry) {}

QRectF BottomLeftCoordinates::fromQt(const QRect& rect) const {
    const int bottom = m_primary.y() + m_primary.height();
    // Example: with the primary screen at (0, 0) sized 1920 × 1080, a rectangle at y 1000 and 80
    // high ends at the screen's bottom, so its bottom-left y is 1080 − 1080 = 0.
    return QRectF(rect.x() - m_primary.x(), bottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPoint BottomLeftCoordinates::toQtTopLeft(const QPointF& origin, const QSize& size) const {
    const int bottom = m_primary.y() + m_primary.height();
    // This is the inverse of fromQt. Example: origin (850, 196) with height 52 on that screen
    // gives a Qt top-left of (850, 1080 − 248 = 832).
    return QPoint(qRound(origin.x()) + m_primary.x(), bottom - (qRound(origin.y()) + size.height()));
}

std::optional<PrimaryScreenArea> primaryScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const BottomLeftCoordinates coordinates(screen->geometry());
    return PrimaryScreenArea{coordinates, coordinates.fromQt(screenWorkArea(*screen))};
}

QPoint placeOnPrimaryScreen(const QSize& size, const PlacementRule& rule) {
    const std::optional<PrimaryScreenArea> area = primaryScreenArea();
    if (!area)
        return QPoint(0, 0);
    return area->coordinates.toQtTopLeft(rule(area->visibleFrame, size), size);
}
