/* Answers whether an X selection has an owner: `xprobe SELECTION` exits 0 when it has one.
 * Used to wait until a window manager, tray or compositor is ready. */
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection))
        return 3;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(argv[1]), argv[1]), NULL);
    if (!atom)
        return 3;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), NULL);
    const int owned = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    xcb_disconnect(connection);
    return owned ? 0 : 1;
}
