/*
 * Keeps one window of the application above the other managed windows. The constructor marks the
 * window as a notification through Qt's own xcb connection. It then opens a second connection that
 * watches the root window's children being mapped or reconfigured. `handleEvents` drains that
 * connection, and when another managed window was mapped or moved, raises the window again once
 * per batch.
 */
#include "Platform/X11/X11TopmostWindow.h"

#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11Connection.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>

namespace {

// Interned without `only_if_exists`, so a missing atom is created. The reply is freed on every
// path.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

X11TopmostWindow::X11TopmostWindow(xcb_window_t window)
    : m_window(window) {
    // Without Qt's xcb connection or a window, nothing is marked or watched, and `m_watch` and
    // `m_notifier` stay unset.
    if (!QtXcbConnection::connection() || m_window == XCB_WINDOW_NONE)
        return;
    markAsNotification();
    Error error;
    // A connection of its own, so that the root's substructure events are delivered here and not
    // to Qt's connection.
    m_watch = X11Connection::open(QString(), &error);
    if (!m_watch)
        return;
    // SubstructureNotify on the root reports the mapping and reconfiguring of every top-level
    // window.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_watch->get(), m_watch->root(), XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_watch->get());
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_watch->get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { handleEvents(); });
}

X11TopmostWindow::~X11TopmostWindow() = default;

void X11TopmostWindow::markAsNotification() {
    xcb_connection_t* connection = QtXcbConnection::connection();
    const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t notification = internAtom(connection, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    if (type == XCB_ATOM_NONE || notification == XCB_ATOM_NONE)
        return;
    // The type property is replaced with a single 32-bit atom, the notification type.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_window, type, XCB_ATOM_ATOM, 32, 1,
                        &notification);
    xcb_flush(connection);
}

void X11TopmostWindow::handleEvents() {
    bool restacked = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_watch->get())) {
        // Only the manager's windows count: two unmanaged windows that each kept raising themselves over
        // the other would never stop.
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // The window's own map is skipped, or raising it would trigger another raise.
            restacked |= map->window != m_window && !map->override_redirect;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            restacked |= configure->window != m_window && !configure->override_redirect;
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    // Many events in one batch cause a single raise.
    if (restacked)
        raise();
    // A broken connection keeps its descriptor readable. Disabling the notifier stops the handler
    // from looping on it.
    if (!m_watch->isUsable())
        m_notifier->setEnabled(false);
}

void X11TopmostWindow::raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Stack mode Above with no sibling puts the window at the top of the stack.
    xcb_configure_window(m_watch->get(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_watch->get());
}
