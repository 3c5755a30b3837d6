#pragma once

#include "Services/HotKey/KeyCombo.h"

#include <functional>

// Who a registered hot key belongs to: a four-character signature and an id.
struct HotKeyIdentity {
    quint32 signature = 0;
    quint32 id = 0;

    bool operator==(const HotKeyIdentity&) const = default;
};

// The desktop's system-wide hot-key service (X11 key grabs, the GlobalShortcuts portal): one combination
// registered at a time, presses reported with the identity it was registered under.
class HotKeyBackEnd {
public:
    // Why a service turned a combination down, as registerHotKey() and onRefused report it.
    enum Refusal : int {
        taken = 1,            // another program holds the combination (X11: its grab came first)
        shortcutsUnavailable, // this desktop offers the process no system-wide shortcut service
        keyWithoutKeycode,    // the key has no keycode on this keyboard
        declined,             // the desktop's shortcut service turned the combination down
    };

    virtual ~HotKeyBackEnd() = default;

    // 0 when the combination is now registered; otherwise a Refusal, and nothing of the attempt stays
    // registered.
    virtual int registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) = 0;
    // Withdraws the registration, if any.
    virtual void unregisterHotKey() = 0;

    // Set once by the manager. Called on the main thread, during event dispatch, for each press.
    std::function<void(HotKeyIdentity)> onHotKey;
    // Set once by the manager. Called on the main thread when a service that answers later (a desktop that
    // may ask the user first) turns down a registration that registerHotKey() accepted, with the Refusal;
    // nothing of it stays registered.
    std::function<void(int status)> onRefused;
};
