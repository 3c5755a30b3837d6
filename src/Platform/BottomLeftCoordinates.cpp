/*
 * Converts between Qt's screen coordinates (origin at the top left of the virtual desktop, y
 * growing downwards) and a system whose origin is the bottom left of the primary screen, with y
 * growing upwards. placeOnPrimaryScreen converts the work area into that system, lets the rule
 * pick an origin there, and turns the result back into a Qt top-left point.
 */
#include "Platform/BottomLeftCoordinates.h"

#include "Platform/ScreenWorkArea.h"

#include <QGuiApplication>
#include <QScreen>

BottomLeftCoordinates::BottomLeftCoordinates(const QRect& primaryScreenGeometry)
    : m_primary(primaryScreenGeometry) {}

QRectF BottomLeftCoordinates::fromQt(const QRect& rect) const {
    const int bottom = m_primary.y() + m_primary.height();
    // The bottom edges are mirrored. For a primary screen of 0,0,1920×1080, the Qt rect 100,50
    // 200×100 becomes 100,930 200×100, and toQtTopLeft turns origin 100,930 with that size back
    // into 100,50.
    return QRectF(rect.x() - m_primary.x(), bottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPoint BottomLeftCoordinates::toQtTopLeft(const QPointF& origin, const QSize& size) const {
    const int bottom = m_primary.y() + m_primary.height();
    return QPoint(qRound(origin.x()) + m_primary.x(), bottom - (qRound(origin.y()) + size.height()));
}

QPoint placeOnPrimaryScreen(const QSize& size, const PlacementRule& rule) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPoint(0, 0);
    const BottomLeftCoordinates coordinates(screen->geometry());
    return coordinates.toQtTopLeft(rule(coordinates.fromQt(screenWorkArea(*screen)), size), size);
}
