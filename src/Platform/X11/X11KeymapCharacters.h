#pragma once

#include "Services/HotKey/KeyCharacters.h"

#include <xcb/xcb.h>

struct xkb_context;

// Looks key characters up in the X server's current keymap and layout with xkbcommon, in a fresh keyboard
// state with no modifier. The keymap is read again for every lookup, so a layout change is seen at once.
class X11KeymapCharacters : public KeyCharacters {
public:
    explicit X11KeymapCharacters(xcb_connection_t* connection);
    ~X11KeymapCharacters() override;
    X11KeymapCharacters(const X11KeymapCharacters&) = delete;
    X11KeymapCharacters& operator=(const X11KeymapCharacters&) = delete;

    std::optional<QString> unmodifiedCharacters(quint32 nativeScanCode) override;

private:
    xcb_connection_t* m_connection;
    xkb_context* m_context;
    bool m_extensionReady = false;
};
