#pragma once

#include "Services/HotKey/HotKeyBackEnd.h"

#include <QAbstractNativeEventFilter>
#include <vector>
#include <xcb/xcb.h>

// The system-wide hot key on X11: a passive key grab on the root window of the application's own xcb
// connection, for the combination with and without Caps Lock and Num Lock. Presses are picked out of the
// application's native event stream. Super is Mod4, Alt is Mod1.
class X11HotKeyGrabber final : public HotKeyBackEnd, private QAbstractNativeEventFilter {
public:
    // `connection` must be the one the application's event loop reads (Qt's xcb connection).
    X11HotKeyGrabber(xcb_connection_t* connection, xcb_window_t root);
    ~X11HotKeyGrabber() override;

    // Refusals: keyWithoutKeycode when the server's keyboard has no keycode for the key, taken when the
    // server turns a grab down (another client holds the combination).
    int registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) override;
    void unregisterHotKey() override;

    // The X11 modifier mask of a combination's four modifier bits.
    static uint16_t x11Modifiers(quint32 carbonModifiers);

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    uint16_t numLockMask() const;
    void ungrab(const std::vector<Grab>& grabs);

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    std::vector<Grab> m_grabs;
    xcb_keycode_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    bool m_keyDown = false;
    xcb_timestamp_t m_releasedAt = 0;
    uint16_t m_ignoredModifiers = XCB_MOD_MASK_LOCK;
    HotKeyIdentity m_identity;
};
