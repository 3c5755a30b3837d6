/*
 * Looks up the characters a key types when no modifier is held, for a given native scan code. Each
 * lookup asks `serverKeymap` for the X server's keymap and its active layout, or compiles the
 * system's default keymap when no server is reachable. It then builds a fresh xkbcommon state
 * locked to that layout and reads the key's UTF-8 text from it. The xkb context is made once in
 * the constructor and released in the destructor, and the XKB extension setup is done at most once
 * per successful connection.
 */
#include "Platform/X11/X11KeymapCharacters.h"

#include <QByteArray>
#include <memory>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using State = std::unique_ptr<xkb_state, StateDeleter>;

} // namespace

X11KeymapCharacters::X11KeymapCharacters(xcb_connection_t* connection)
    : m_connection(connection)
    , m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

X11KeymapCharacters::~X11KeymapCharacters() {
    xkb_context_unref(m_context);
}

// Yields no value when the context, keymap or state cannot be made, or when the key types nothing
// in that layout, such as a modifier or function key.
std::optional<QString> X11KeymapCharacters::unmodifiedCharacters(quint32 nativeScanCode) {
    if (!m_context)
        return std::nullopt;
    xkb_layout_index_t layout = 0;
    Keymap keymap = serverKeymap(layout);
    if (!keymap) // no X server (a native Wayland window): the system's default layout
        keymap.reset(xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return std::nullopt;
    const State fresh(xkb_state_new(keymap.get()));
    if (!fresh)
        return std::nullopt;
    // Clears every modifier and sets the locked layout to the one the server reports. With no
    // server, `layout` stays 0, the first layout of the default keymap.
    xkb_state_update_mask(fresh.get(), 0, 0, 0, 0, 0, layout);
    // With a null buffer this only returns the text's length in bytes, without the terminating
    // NUL.
    const int size = xkb_state_key_get_utf8(fresh.get(), nativeScanCode, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    // One byte more than the text, because xkbcommon always writes a terminating NUL and would
    // otherwise cut off the last byte; for example, a 2-byte character needs a 3-byte buffer.
    QByteArray utf8(size + 1, '\0');
    xkb_state_key_get_utf8(fresh.get(), nativeScanCode, utf8.data(), size_t(utf8.size()));
    // Drops the NUL so it does not become part of the QString.
    utf8.truncate(size);
    return QString::fromUtf8(utf8);
}

// The X server's keymap, and in `layout` its active layout; absent without a usable server.
X11KeymapCharacters::Keymap X11KeymapCharacters::serverKeymap(xkb_layout_index_t& layout) {
    if (!m_connection)
        return nullptr;
    if (!m_extensionReady) {
        // The result is cached only on success. A failed setup leaves the flag false, so the next
        // lookup tries again.
        m_extensionReady = xkb_x11_setup_xkb_extension(
                               m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                               XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 1;
        if (!m_extensionReady)
            return nullptr;
    }
    const int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
    Keymap keymap(
        xkb_x11_keymap_new_from_device(m_context, m_connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap) {
        // The lookup itself uses a fresh state in the server's active layout.
        const State current(xkb_x11_state_new_from_device(keymap.get(), m_connection, device));
        // The effective layout combines the base, latched and locked groups. If no state can be
        // read from the device, layout 0 is used.
        layout = current ? xkb_state_serialize_layout(current.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    }
    return keymap;
}
