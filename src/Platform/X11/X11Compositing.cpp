/*
 * Opens a fresh connection to DISPLAY, asks who owns the compositing-manager selection of its
 * default screen, then closes the connection.
 */
#include "Platform/X11/X11Compositing.h"

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

bool x11CompositingManagerRunning() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        // Screen 0 gives the selection name _NET_WM_CM_S0.
        const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, selection.size(), selection.c_str()), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    // Also runs after a failed connect, because xcb_connect always returns a connection object
    // that must be freed.
    xcb_disconnect(connection);
    return owned;
}
