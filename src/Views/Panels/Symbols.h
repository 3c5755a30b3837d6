#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The application's own monochrome symbols, looked up by name ("qrcode", "qrcode.viewfinder",
// "stop.circle", "pause.circle", "exclamationmark.triangle.fill") and tinted with one colour.
namespace Symbols {

bool exists(const QString& name);

// The symbol drawn in `tint` on a transparent square of `size` device-independent pixels; a null pixmap
// for an unknown name.
QPixmap pixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio = 1.0);

// The symbol in `tint` at the usual icon sizes; a null icon for an unknown name.
QIcon icon(const QString& name, const QColor& tint);

} // namespace Symbols
