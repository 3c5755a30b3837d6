#include "Platform/X11/X11WindowType.h"

#include "Platform/X11/QtXcbConnection.h"

#include <cstdlib>
#include <cstring>

namespace X11WindowType {
namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void markAsNotification(xcb_window_t window) {
    xcb_connection_t* connection = QtXcbConnection::connection();
    if (!connection || window == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t notification = internAtom(connection, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    if (type == XCB_ATOM_NONE || notification == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &notification);
    xcb_flush(connection);
}

} // namespace X11WindowType
