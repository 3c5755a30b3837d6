/*
 * Compares two screenshots pixel by pixel and measures the contrast between colours. changeBetween
 * counts the pixels in a region whose colour changed beyond a small tolerance and returns their
 * bounding box. contrastRatio converts each colour to relative luminance, using sRGB linearisation
 * and channel weights, and returns the ratio of the lighter to the darker.
 */
#include "ScreenImages.h"

#include <cmath>
#include <cstdlib>

namespace {

// A channel counts as changed only above 8. For example, 100 against 108 is no change, but 100
// against 109 is.
constexpr int channelTolerance = 8;

bool differs(QRgb first, QRgb second) {
    return std::abs(qRed(first) - qRed(second)) > channelTolerance ||
           std::abs(qGreen(first) - qGreen(second)) > channelTolerance ||
           std::abs(qBlue(first) - qBlue(second)) > channelTolerance;
}

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

ScreenChange changeBetween(const QImage& before, const QImage& after, const QRect& region) {
    ScreenChange change;
    // The region is clipped to both images, so pixel() never reads outside either one. A region
    // that misses them gives zero pixels and a null bounds.
    const QRect area = region & before.rect() & after.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!differs(before.pixel(x, y), after.pixel(x, y)))
                continue;
            // Uniting a null QRect with a pixel gives that pixel alone, so the first changed pixel
            // starts the box.
            change.bounds |= QRect(x, y, 1, 1);
            ++change.pixels;
        }
    }
    return change;
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double lighter = std::max(relativeLuminance(first), relativeLuminance(second));
    const double darker = std::min(relativeLuminance(first), relativeLuminance(second));
    // The added 0.05 keeps the ratio finite for black. The result runs from 1 for equal colours to
    // 21 for white against black, since 1.05 / 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}
