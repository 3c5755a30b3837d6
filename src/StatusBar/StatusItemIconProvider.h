#pragma once

#include "Models/WatchState.h"

#include <QColor>
#include <QIcon>
#include <QString>

// The tray icon for a watching state: one of the application's monochrome symbols, drawn in the colour
// that stands out on the panel, and the text that describes it.
namespace StatusItemIconProvider {

// "qrcode.viewfinder" when stopped, "qrcode" when watching, "pause.circle" when paused.
QString symbolName(WatchState state);
// "Sorvane – stopped", "Sorvane – watching", "Sorvane – paused".
QString accessibilityDescription(WatchState state);
// The symbol in `tint`; a null icon when the symbol is missing.
QIcon image(WatchState state, const QColor& tint);
// The colour for the panel's palette: light on GNOME's top bar, which is dark whatever the theme, and the
// application palette's text colour elsewhere (dark on light panels, light on dark ones).
QColor panelTint();

} // namespace StatusItemIconProvider
