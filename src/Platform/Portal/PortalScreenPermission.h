#pragma once

#include "Platform/Portal/RestoreTokenStore.h"
#include "Platform/SerialQueue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Screen-recording permission on a Wayland session. The desktop asks the user in the ScreenCast portal's
// dialog and keeps the answer behind a restore token, so the permission is "granted" exactly while a token
// is stored. Used on the main thread.
class PortalScreenPermission {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    explicit PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens);

    // A restore token is stored. No dialog, no side effect.
    bool isGranted() const;
    // Shows the portal's dialog once, unless a token is stored already, and stores the token it gives.
    // `completion` runs on the main thread with true when the user granted it. The dialog runs on a thread
    // of its own, so the windows stay responsive meanwhile.
    void request(std::function<void(bool granted)> completion);
    // Opens the desktop's privacy or screen-sharing settings where the desktop has such a page; otherwise
    // does nothing.
    void openSystemSettings() const;

    // The window the dialog belongs to ("x11:1e00007"); GNOME shows a dialog only for a focused window.
    void setParentWindow(const QString& identifier);

    // The settings page of a desktop named as in XDG_CURRENT_DESKTOP ("ubuntu:GNOME"), if it has one.
    static std::optional<Command> settingsCommand(const QString& currentDesktop, int plasmaVersion);

private:
    std::shared_ptr<RestoreTokenStore> m_tokens;
    QString m_parentWindow;
    std::unique_ptr<SerialQueue> m_dialogs;
};
