/*
 * Finds the part of a screen that panels may use. Off X11 it returns Qt's available geometry. On
 * X11 it converts the screen's geometry to device pixels, asks X11WorkArea::besideDocks for the
 * area left beside the docks, and converts any answer back, falling back to the available geometry
 * when there is none.
 */
#include "Views/Panels/ScreenWorkArea.h"

#include "Platform/X11/X11WorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// Qt keeps a screen's top-left corner where the X server has it and scales the rest by the device pixel
// ratio from there.
QRect toDevicePixels(const QRect& rect, const QPoint& origin, qreal ratio) {
    const QPointF topLeft = QPointF(rect.topLeft() - origin) * ratio + QPointF(origin);
    return QRect(topLeft.toPoint(), (QSizeF(rect.size()) * ratio).toSize());
}

QRect fromDevicePixels(const QRect& rect, const QPoint& origin, qreal ratio) {
    const QPointF topLeft = QPointF(rect.topLeft() - origin) / ratio + QPointF(origin);
    const QPointF bottomRight =
        QPointF(rect.topLeft() + QPoint(rect.width(), rect.height()) - origin) / ratio + QPointF(origin);
    // The rounding goes inward, with the ceiling for the top-left and the floor for the exclusive
    // bottom-right, so the result never reaches past the device-pixel area: at ratio 1.5 from
    // origin 0, a device x of 100 gives 66.67 and then 67.
    const QPoint first(int(std::ceil(topLeft.x())), int(std::ceil(topLeft.y())));
    const QPoint end(int(std::floor(bottomRight.x())), int(std::floor(bottomRight.y())));
    return QRect(first, QSize(end.x() - first.x(), end.y() - first.y()));
}

} // namespace

QRect screenWorkArea(const QScreen& screen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return screen.availableGeometry();
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    const std::optional<QRect> area =
        X11WorkArea::besideDocks(toDevicePixels(geometry, geometry.topLeft(), ratio));
    return area ? fromDevicePixels(*area, geometry.topLeft(), ratio) : screen.availableGeometry();
}
