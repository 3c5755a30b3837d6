/*
 * Opens an xcb connection, steps to the screen that the display name selects and wraps both, so
 * the connection lives exactly as long as the object.
 */
#include "Platform/X11/X11Connection.h"

#include "Services/ScreenCapture/CaptureError.h"

#include <QtGlobal>

std::unique_ptr<X11Connection> X11Connection::open(const QString& display, Error* error) {
    // The resolved name is kept, so displayName() reports DISPLAY's value when no name was given.
    const QString name = display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display;
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(name.isEmpty() ? nullptr : name.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // A failed xcb_connect still returns an object, and it must be disconnected.
        xcb_disconnect(connection);
        if (error) {
            *error = captureError(
                CaptureError::noDisplay,
                name.isEmpty()
                    ? QStringLiteral("X sunucusuna ulaşılamıyor: ekran belirtilmemiş (DISPLAY boş)")
                    : QStringLiteral("%1 ekranının X sunucusuna ulaşılamıyor").arg(name));
        }
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    // The screen pointer points into the connection's setup data, so it stays valid as long as the
    // connection does.
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data, name));
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen, QString displayName)
    : m_connection(connection)
    , m_screen(screen)
    , m_displayName(std::move(displayName)) {}

X11Connection::~X11Connection() {
    xcb_disconnect(m_connection);
}
