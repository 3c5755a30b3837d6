/*
 * Chooses and draws the tray icon for each watching state: the symbol is painted in a tint,
 * wrapped in an icon engine that also reports the icon theme's name for it, and paired with a text
 * description. The tint comes either from the desktop (panelTint) or from the panel's sampled
 * colour (panelColourBehind, then contrastingTint). contrastingTint picks the light or the dark
 * fixed tint by the accessibility contrast ratio. Nothing is kept between calls; each function
 * reads the environment, the palette or the screen when it is called.
 */
#include "StatusBar/StatusItemIconProvider.h"

#include "Views/Panels/Symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cmath>

namespace {

// The only two tints contrastingTint chooses between; their luminances are about 0.888 and 0.0145.
const QColor lightTint(0xf2, 0xf2, 0xf2);
const QColor darkTint(0x20, 0x20, 0x20);

// Pixmaps of one icon under a name of the icon theme: a StatusNotifierItem tray gets both, and recolours
// the named one where it can.
class NamedIconEngine : public QIconEngine {
public:
    // Keeps the painted pixmaps and the theme name together: every drawing and size query goes to
    // the pixmaps, and only iconName() gives the name, so a tray that looks icons up by name can
    // use the theme's icon while any other gets these pixels.
    NamedIconEngine(QIcon pixmaps, QString name)
        : m_pixmaps(std::move(pixmaps))
        , m_name(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        m_pixmaps.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_pixmaps.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_pixmaps.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_pixmaps.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    // Copies both members, so an icon copied from this one keeps its name.
    QIconEngine* clone() const override { return new NamedIconEngine(m_pixmaps, m_name); }

private:
    QIcon m_pixmaps;
    QString m_name;
};

// Turns an sRGB channel into linear light: values at or below the cut-off are divided, higher ones
// go through the power curve. Example: 0xf2 is about 0.949, which gives about 0.888.
double channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The green-weighted sum of the linear channels, from 0 for black to 1 for white.
double relativeLuminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// A substring match ignoring case, so a desktop list such as "ubuntu:GNOME" counts too.
bool isKde() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

bool isGnome() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

} // namespace

namespace StatusItemIconProvider {

QString symbolName(WatchState state) {
    switch (state) {
    case WatchState::stopped:
        return QStringLiteral("qrcode.viewfinder");
    case WatchState::watching:
        return QStringLiteral("qrcode");
    case WatchState::paused:
        return QStringLiteral("pause.circle");
    }
    // Reached only for a value outside the three states; the name is then empty.
    return {};
}

QString iconName(WatchState state) {
    // The stopped state uses the plain name, with no state part.
    if (state == WatchState::stopped)
        return QStringLiteral("io.sorvane.Sorvane-symbolic");
    return QStringLiteral("io.sorvane.Sorvane-%1-symbolic").arg(watchStateName(state));
}

QString accessibilityDescription(WatchState state) {
    return QStringLiteral("Sorvane – ") + watchStateName(state);
}

QIcon image(WatchState state, const QColor& tint) {
    QIcon pixmaps = Symbols::icon(symbolName(state), tint);
    // A null icon rather than a named engine with nothing to paint.
    if (pixmaps.isNull())
        return {};
    return QIcon(new NamedIconEngine(std::move(pixmaps), iconName(state)));
}

QColor panelTint(bool statusNotifierTray) {
    // GNOME gets the light tint whichever protocol it uses; a StatusNotifierItem tray on KDE, and
    // an XEmbed tray outside GNOME, fall through to the palette.
    if (isGnome() || (statusNotifierTray && !isKde()))
        return lightTint;
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QColor contrastingTint(const QColor& panel) {
    // A tie goes to the light tint. Example: a black panel (luminance 0) gives 0.938/0.05 ≈ 18.8
    // against the light tint and 0.0645/0.05 ≈ 1.29 against the dark one, so light wins.
    return contrastRatio(panel, lightTint) >= contrastRatio(panel, darkTint) ? lightTint : darkTint;
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Adding 0.05 to both keeps the ratio finite on pure black; equal colours give 1 and white on
    // black gives 1.05/0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::optional<QColor> panelColourBehind(const QRect& iconGeometry) {
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.center());
    // Under 3 pixels a side there is no border ring around a middle to read.
    if (!screen || iconGeometry.width() < 3 || iconGeometry.height() < 3)
        return std::nullopt;
    // The grab is asked for in the screen's own coordinates, so the global rectangle is moved by
    // the screen's origin.
    const QRect local = iconGeometry.translated(-screen->geometry().topLeft());
    const QImage pixels =
        screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
    if (pixels.isNull())
        return std::nullopt;
    double red = 0, green = 0, blue = 0;
    int count = 0;
    // Only the one-pixel ring at the edge is averaged; everything inside the inset rectangle is
    // skipped. A 22×22 grab gives 84 pixels.
    const QRect inside = pixels.rect().adjusted(1, 1, -1, -1);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (inside.contains(x, y))
                continue;
            const QColor pixel = pixels.pixelColor(x, y);
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    return QColor::fromRgbF(float(red / count), float(green / count), float(blue / count));
}

} // namespace StatusItemIconProvider
