#pragma once

#include <QStringList>

// The titles (_NET_WM_NAME) of the Xwayland windows shown right now, read straight from the X server at
// DISPLAY: quick enough to poll for a notice that is up for a moment only.
QStringList shownXWindowTitles();
