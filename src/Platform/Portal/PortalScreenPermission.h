#pragma once

#include "Platform/Portal/PortalScreenCast.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Platform/SerialQueue.h"
#include "Services/Permissions/ScreenRecordingPermission.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Screen-recording permission on a Wayland session. The desktop asks the user in the ScreenCast portal's
// dialog and keeps the answer behind a restore token, so the permission is "granted" exactly while a token
// is stored. Used on the main thread.
class PortalScreenPermission : public ScreenRecordingPermission {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    explicit PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens,
                                    int portalTimeoutMs = PortalScreenCast::defaultTimeoutMs);

    // A restore token is stored. No dialog, no side effect.
    bool isGranted() const override;
    // Shows the portal's dialog once, unless a token is stored already, and waits for the answer while the
    // main event loop goes on (windows stay responsive). Returns true when the user granted it, false when
    // the user refused, the portal failed or did not answer within the portal timeout. Asked again while
    // a dialog is still open, it returns false at once and opens no second dialog.
    bool request() override;
    // The same without waiting: `completion` runs on the main thread with the answer.
    void requestInBackground(std::function<void(bool granted)> completion);
    // Opens the desktop's privacy or screen-sharing settings where the desktop has such a page; otherwise,
    // and while the portal's dialog is open, does nothing.
    void openSystemSettings() override;

    // The settings page of a desktop named as in XDG_CURRENT_DESKTOP ("ubuntu:GNOME"), if it has one.
    static std::optional<Command> settingsCommand(const QString& currentDesktop, int plasmaVersion);

private:
    std::shared_ptr<RestoreTokenStore> m_tokens;
    const int m_portalTimeoutMs;
    bool m_dialogOpen = false;
    std::unique_ptr<SerialQueue> m_dialogs;
};
