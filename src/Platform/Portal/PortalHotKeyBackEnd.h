#pragma once

#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Services/HotKey/HotKeyBackEnd.h"

#include <QDBusConnection>

// The hot-key service of a Wayland session: the combination becomes the preferred trigger of the one
// GlobalShortcuts portal shortcut, and its activations are reported as presses of the registered identity.
// The desktop answers a registration later and may let the user confirm or change the key; what it reports
// is logged. Lives on the main thread.
class PortalHotKeyBackEnd : public HotKeyBackEnd {
public:
    explicit PortalHotKeyBackEnd(QDBusConnection bus = QDBusConnection::sessionBus());

    // 0 when the desktop has been asked to bind the shortcut (it answers later; a refusal then is reported
    // through onRefused), shortcutsUnavailable when there is no portal or it lacks GlobalShortcuts, declined
    // when the desktop turned it down at once: nothing stays registered then.
    int registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) override;
    void unregisterHotKey() override;

    // The portal's notation of a combination's key: modifiers joined by '+' (LOGO for Super, CTRL, ALT,
    // SHIFT), the key last by its keysym name ("LOGO+SHIFT+2", "CTRL+ALT+F5", "ALT+Return").
    static QString preferredTrigger(const KeyCombo& combo);

    const PortalGlobalShortcuts& shortcuts() const { return m_shortcuts; }

private:
    void handleStatusChanged();

    PortalGlobalShortcuts m_shortcuts;
    HotKeyIdentity m_identity;
    bool m_accepted = false; // registerHotKey() reported success and nothing withdrew it since
};
