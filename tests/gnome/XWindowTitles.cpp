/*
 * Lists the titles of mapped windows by talking to the X server directly over xcb.
 * shownXWindowTitles connects to DISPLAY, picks that display's screen root, interns the
 * _NET_WM_NAME and UTF8_STRING atoms, and walks the root's children and their children, keeping
 * each viewable window's non-empty title. Every xcb reply is freed through owned, and the
 * connection closes when it leaves scope.
 */
#include "XWindowTitles.h"

#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// xcb replies must be released with free(); holding them here releases them on every return, and a
// null reply stays null.
template <typename Reply> std::unique_ptr<Reply, decltype(&free)> owned(Reply* reply) {
    return {reply, &free};
}

// A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto reply =
        owned(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isViewable(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributes = owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Asks for at most 1024 32-bit units of the property typed UTF8_STRING; a window without it, or
// with another type, returns no value and so an empty title.
QString title(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t utf8) {
    const auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, utf8, 0, 1024), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The window and, for a window manager's frame, the client window inside it.
void collect(xcb_connection_t* connection, xcb_window_t window, int depth, xcb_atom_t name, xcb_atom_t utf8,
             QStringList& titles) {
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Depth 2 from the root reaches top-level frames and the clients inside them; an unviewable
    // window is skipped together with its subtree.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (!isViewable(connection, children[i]))
            continue;
        const QString text = title(connection, children[i], name, utf8);
        if (!text.isEmpty())
            titles << text;
        if (depth > 1)
            collect(connection, children[i], depth - 1, name, utf8, titles);
    }
}

} // namespace

QStringList shownXWindowTitles() {
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    // xcb_connect reports which screen DISPLAY names; the roots iterator is stepped that many
    // times to reach it.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    QStringList titles;
    collect(connection.get(), screens.data->root, 2, atom(connection.get(), "_NET_WM_NAME"),
            atom(connection.get(), "UTF8_STRING"), titles);
    return titles;
}
