#pragma once

#include "Models/WatchState.h"

#include <QColor>
#include <QIcon>
#include <QRect>
#include <QString>
#include <optional>

// The tray icon for a watching state: one of the application's monochrome symbols, drawn in the colour
// that stands out on the panel and carrying the name of the same symbol in the icon theme, and the text
// that describes it.
namespace StatusItemIconProvider {

// "qrcode.viewfinder" when stopped, "qrcode" when watching, "pause.circle" when paused.
QString symbolName(WatchState state);
// The symbolic icon of the icon theme that trays recolour for their panel: "io.sorvane.Sorvane-symbolic"
// when stopped, "io.sorvane.Sorvane-watching-symbolic", "io.sorvane.Sorvane-paused-symbolic".
QString iconName(WatchState state);
// "Sorvane – stopped", "Sorvane – watching", "Sorvane – paused".
QString accessibilityDescription(WatchState state);
// The symbol in `tint`, named iconName(state); a null icon when the symbol is missing.
QIcon image(WatchState state, const QColor& tint);

// The colour for a panel that says nothing of its own: light on GNOME's top bar, which is dark whatever
// the theme, and on the StatusNotifierItem trays outside KDE (waybar, Xfce), dark by default; elsewhere the
// application palette's text colour, which follows the desktop's colour scheme.
QColor panelTint(bool statusNotifierTray);
// Near-white or near-black, whichever stands out more on `panel`.
QColor contrastingTint(const QColor& panel);
// The contrast ratio of two colours (1 to 21), as the web's accessibility guidelines measure it.
double contrastRatio(const QColor& first, const QColor& second);
// The panel's colour behind an icon shown at `iconGeometry` on the screen: the mean of the icon's outermost
// pixels, which the symbol leaves clear. Absent when the screen cannot be read there.
std::optional<QColor> panelColourBehind(const QRect& iconGeometry);

} // namespace StatusItemIconProvider
