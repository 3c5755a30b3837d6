#pragma once

#include <QRect>

class QScreen;

// The part of `screen` that panels and windows may use, in Qt's global coordinates: Qt's available geometry,
// which follows the work area the window manager publishes; on X11 where it publishes none (i3), the screen
// less what the docks' struts keep for them.
QRect screenWorkArea(const QScreen& screen);
