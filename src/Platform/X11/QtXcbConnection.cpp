/*
 * Reaches Qt's own xcb connection through its native interface and finds the root window of the
 * screen that DISPLAY names.
 */
#include "Platform/X11/QtXcbConnection.h"

#include <QGuiApplication>
#include <cstdlib>

namespace QtXcbConnection {

xcb_connection_t* connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow() {
    xcb_connection_t* xcb = connection();
    if (!xcb)
        return 0;
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // Only the screen number is used; the host string is allocated only when parsing succeeds, so
    // it is freed only then.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) != 0)
        std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    // Stops at the last screen, so a screen number beyond it lands on the last one.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.data ? screens.data->root : 0;
}

} // namespace QtXcbConnection
