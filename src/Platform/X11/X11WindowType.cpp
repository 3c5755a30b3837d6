/*
 * Sets the window's _NET_WM_WINDOW_TYPE to the one atom _NET_WM_WINDOW_TYPE_NOTIFICATION on Qt's
 * xcb connection, and flushes so that the change is sent before the caller maps the window.
 */
#include "Platform/X11/X11WindowType.h"

#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11Replies.h"

namespace X11WindowType {

void markAsNotification(xcb_window_t window) {
    xcb_connection_t* connection = QtXcbConnection::connection();
    if (!connection || window == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t type = X11Replies::internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t notification = X11Replies::internAtom(connection, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    // If either atom could not be had, the property is left unset.
    if (type == XCB_ATOM_NONE || notification == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &notification);
    xcb_flush(connection);
}

} // namespace X11WindowType
