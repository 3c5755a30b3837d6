#pragma once

#include "Utilities/Error.h"

#include <QString>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// One connection to an X server, closed when the object goes away.
class X11Connection {
public:
    // Connects to `display` (DISPLAY when empty); on failure the error (CaptureError::noDisplay) names the
    // display it could not reach.
    static std::unique_ptr<X11Connection> open(const QString& display, Error* error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    // False once the server has gone away or the connection broke.
    bool isUsable() const { return xcb_connection_has_error(m_connection) == 0; }
    const QString& displayName() const { return m_displayName; }

private:
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen, QString displayName);

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    QString m_displayName;
};
