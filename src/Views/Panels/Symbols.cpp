/*
 * Renders the bundled SVG symbols. Each name maps to a path in the symbols resource, which is
 * registered on the first lookup. pixmap rasterises the SVG at device pixels and recolours it in
 * the tint, and icon gathers such pixmaps at six sizes.
 */
#include "Views/Panels/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as resource registration requires.
static void registerSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

namespace {

QString resourcePath(const QString& name) {
    // The resources live in a static library: register them before the first lookup.
    static const bool registered = (registerSymbolResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

} // namespace

namespace Symbols {

bool exists(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio) {
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    // The image is sized in device pixels, so a 24-pixel symbol at ratio 1.5 renders 36 × 36
    // pixels and is then tagged with the ratio.
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // SourceIn keeps each pixel's alpha from the SVG and takes its colour from the tint, so only
    // the symbol's shape is painted.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const QString& name, const QColor& tint) {
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const QPixmap image = pixmap(name, tint, size);
        if (image.isNull())
            return {};
        result.addPixmap(image);
    }
    return result;
}

} // namespace Symbols
