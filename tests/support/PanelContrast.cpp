/*
 * Measures contrast with the WCAG formula, which turns colours into relative luminances.
 * iconOnTopPanel counts the colours in the top rows of a screenshot, takes the most common one as
 * the panel and finds the pixel colour farthest from it. keepScreenshot saves images only when an
 * environment variable names a folder.
 */
#include "support/PanelContrast.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

double relativeLuminance(const QColor& colour) {
    // Linearises an sRGB channel in 0..1 before red, green and blue are weighted by their share of
    // perceived brightness.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter luminance goes over the darker, so the order of the arguments does not matter:
    // white on black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double IconOnPanel::ratio() const {
    return contrastRatio(panel, ink);
}

IconOnPanel iconOnTopPanel(const QImage& screen, int height) {
    QHash<QRgb, int> counts;
    // Alpha is forced opaque, so colours differing only in alpha count as one.
    for (int y = 0; y < std::min(height, screen.height()); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ++counts[screen.pixel(x, y) | 0xff000000];
    // With no rows or no columns, both colours are left invalid.
    if (counts.isEmpty())
        return {};
    QRgb panel = counts.constBegin().key();
    // On a tie, the first colour met in hash order wins.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(panel))
            panel = it.key();
    // The ink starts as the panel itself, at ratio 1, and is replaced only by a strictly higher
    // ratio.
    IconOnPanel result{QColor::fromRgb(panel), QColor::fromRgb(panel)};
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (contrastRatio(result.panel, QColor::fromRgb(it.key())) > result.ratio())
            result.ink = QColor::fromRgb(it.key());
    return result;
}

void keepScreenshot(const QImage& screen, const QString& name) {
    const QString folder = qEnvironmentVariable("SORVANE_SCREENSHOTS");
    // Without the variable, or with a folder that cannot be made, nothing is saved.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        screen.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
