/*
 * Judges translucency from the name of the Qt platform plugin in use; any platform other than
 * Wayland and xcb reports false.
 */
#include "Views/Panels/Compositing.h"

#include "Platform/X11/X11Compositing.h"

#include <QGuiApplication>

bool windowTranslucencyAvailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11CompositingManagerRunning();
    return false;
}
