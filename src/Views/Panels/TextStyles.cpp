/*
 * Derives each text style's font from the application font, scaling its size and setting its
 * weight from a per-style table.
 */
#include "Views/Panels/TextStyles.h"

#include <QGuiApplication>

namespace {

struct StyleMetrics {
    double scale; // relative to the body text, which is the application font itself
    QFont::Weight weight;
};

StyleMetrics metricsOf(TextStyle style) {
    switch (style) {
    case TextStyle::title2:
        return {1.30, QFont::Normal};
    case TextStyle::title3:
        return {1.15, QFont::Normal};
    case TextStyle::headline:
        return {1.0, QFont::DemiBold};
    case TextStyle::body:
        return {1.0, QFont::Normal};
    case TextStyle::callout:
        return {0.92, QFont::Normal};
    case TextStyle::caption:
        return {0.80, QFont::Normal};
    }
    return {1.0, QFont::Normal};
}

} // namespace

namespace TextStyles {

QFont font(TextStyle style) {
    const StyleMetrics metrics = metricsOf(style);
    QFont font = QGuiApplication::font();
    // A font sized in pixels reports a point size of -1, so the scale goes to its pixel size
    // instead. For 12 px, caption's 0.80 gives 9.6, which rounds to 10.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * metrics.scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * metrics.scale));
    font.setWeight(metrics.weight);
    return font;
}

} // namespace TextStyles
