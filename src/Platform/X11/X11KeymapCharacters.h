#pragma once

#include "Services/HotKey/KeyCharacters.h"

#include <memory>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

// Looks key characters up in the X server's current keymap and layout with xkbcommon, in a fresh keyboard
// state with no modifier. The keymap is read again for every lookup, so a layout change is seen at once.
// Without an X server (a null connection) the system's default layout stands in.
class X11KeymapCharacters : public KeyCharacters {
public:
    explicit X11KeymapCharacters(xcb_connection_t* connection);
    ~X11KeymapCharacters() override;
    X11KeymapCharacters(const X11KeymapCharacters&) = delete;
    X11KeymapCharacters& operator=(const X11KeymapCharacters&) = delete;

    std::optional<QString> unmodifiedCharacters(quint32 nativeScanCode) override;

private:
    struct KeymapDeleter {
        void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    };
    using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;

    Keymap serverKeymap(xkb_layout_index_t& layout);

    xcb_connection_t* m_connection;
    xkb_context* m_context;
    bool m_extensionReady = false;
};
