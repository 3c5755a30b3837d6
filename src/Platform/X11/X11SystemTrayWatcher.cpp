/*
 * Tracks the system tray of the default screen on its own X connection. `create` opens that
 * connection, requires XFixes 5.0 and interns the tray's selection and colour atoms. The
 * constructor then selects selection-owner events and reads the current owner. `readEvents` runs
 * whenever the connection's descriptor becomes readable. It re-reads the owner on a selection
 * notify, or the colour on a property change of the colour atom, and emits one signal per batch.
 * `readOwner` also subscribes to the new owner's property changes and always refreshes the colour.
 */
#include "Platform/X11/X11SystemTrayWatcher.h"

#include <cstdlib>
#include <string>
#include <xcb/xfixes.h>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// Asks for the atom without `only_if_exists`, so the server creates it when missing. An absent
// reply yields XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The index of the screen whose root is the connection's root, since the tray selection name
// carries this number. If no screen matches, the index is 0.
int defaultScreenNumber(const X11Connection& connection) {
    int number = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get())); it.rem;
         xcb_screen_next(&it), ++number) {
        if (it.data->root == connection.root())
            return number;
    }
    return 0;
}

// _NET_SYSTEM_TRAY_COLORS: twelve cardinals, red, green and blue (0-65535) of the foreground, then of the
// error, warning and success colours.
std::optional<QColor> foregroundColour(const xcb_get_property_reply_t& reply) {
    // The property must be in 32-bit units and hold at least three values, the foreground's red,
    // green and blue; the other colours are never read.
    if (reply.format != 32 || xcb_get_property_value_length(&reply) < int(3 * sizeof(uint32_t)))
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(&reply));
    // Each 32-bit value is cut to 16 bits, and the colour is fully opaque.
    return QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
}

} // namespace

std::unique_ptr<X11SystemTrayWatcher> X11SystemTrayWatcher::create() {
    Error error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(QString(), &error);
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    // XFixes requests are valid only after the version is negotiated, and selection events need
    // version 5.0.
    const auto version = owned(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version)
        return nullptr;
    const xcb_atom_t selection =
        internAtom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(defaultScreenNumber(*connection)));
    const xcb_atom_t colours = internAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    // A missing colour atom is tolerated, leaving the colour unknown. A missing selection atom
    // makes tracking impossible.
    if (selection == XCB_ATOM_NONE)
        return nullptr;
    return std::unique_ptr<X11SystemTrayWatcher>(
        new X11SystemTrayWatcher(std::move(connection), selection, colours, xfixes->first_event));
}

X11SystemTrayWatcher::X11SystemTrayWatcher(std::unique_ptr<X11Connection> connection, xcb_atom_t selection,
                                           xcb_atom_t colours, uint8_t firstXFixesEvent)
    : m_connection(std::move(connection))
    , m_selection(selection)
    , m_colours(colours)
    , m_firstXFixesEvent(firstXFixesEvent)
    , m_events(xcb_get_file_descriptor(m_connection->get()), QSocketNotifier::Read) {
    // Setting the owner, destroying the owner's window and the owner's client closing all arrive
    // as one XFixes selection notify.
    xcb_xfixes_select_selection_input(m_connection->get(), m_connection->root(), m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The owner and colour are read before the notifier is connected, so the first answers are
    // ready as soon as `create` returns.
    readOwner();
    connect(&m_events, &QSocketNotifier::activated, this, &X11SystemTrayWatcher::readEvents);
}

X11SystemTrayWatcher::~X11SystemTrayWatcher() = default;

void X11SystemTrayWatcher::readEvents() {
    bool ownerChanged = false;
    bool colourChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection->get())) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_firstXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // Re-reading the owner also re-reads its colour, which is why a colour change seen in
            // the same batch is not emitted separately.
            readOwner();
            ownerChanged = true;
        } else if (type == XCB_PROPERTY_NOTIFY &&
                   reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == m_colours) {
            readIconColour();
            colourChanged = true;
        }
        std::free(event);
    }
    // A broken connection keeps its descriptor readable. Disabling the notifier stops `readEvents`
    // from running over and over.
    if (!m_connection->isUsable())
        m_events.setEnabled(false);
    // Emits at most one signal per batch of events; an owner change covers any colour change.
    if (ownerChanged)
        emit trayChanged();
    else if (colourChanged)
        emit iconColourChanged();
}

void X11SystemTrayWatcher::readOwner() {
    xcb_connection_t* c = m_connection->get();
    const auto reply =
        owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    m_owner = reply ? reply->owner : XCB_NONE;
    if (m_owner != XCB_NONE) {
        // Tell us when the tray changes its colours.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Without this, the owner's PropertyNotify events would never reach this connection.
        xcb_change_window_attributes(c, m_owner, XCB_CW_EVENT_MASK, &mask);
    }
    readIconColour();
}

void X11SystemTrayWatcher::readIconColour() {
    // Reset first, so that no tray, no colour atom, or a property that is missing or malformed all
    // leave no colour.
    m_iconColour.reset();
    if (m_owner == XCB_NONE || m_colours == XCB_ATOM_NONE)
        return;
    xcb_connection_t* c = m_connection->get();
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_owner, m_colours, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (reply)
        m_iconColour = foregroundColour(*reply);
}
