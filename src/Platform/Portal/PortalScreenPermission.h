#pragma once

#include "Platform/Portal/KeptScreenCast.h"
#include "Platform/Portal/PortalScreenCast.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Services/Permissions/ScreenRecordingPermission.h"
#include "Utilities/SerialQueue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Screen-recording permission on a Wayland session. The desktop asks the user in the ScreenCast portal's
// dialog and keeps the answer behind a restore token, so the permission is granted while a token is stored,
// and for the rest of the run once the user granted it (portals that keep no grants give no token: their
// session is then kept open in `kept`, where the next capture resumes it). Used on the main thread; the
// dialog is waited for on a thread of its own.
class PortalScreenPermission : public ScreenRecordingPermission {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    explicit PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens,
                                    int portalTimeoutMs = PortalScreenCast::defaultTimeoutMs,
                                    std::shared_ptr<KeptScreenCast> kept = nullptr);

    // A restore token is stored, or the user granted it in this run. No dialog, no side effect.
    bool isGranted() const override;
    // Shows the portal's dialog unless the permission is granted, without waiting: `completion` runs on the
    // main thread with true when the user granted it, false when the user refused, the portal failed or did
    // not answer within the portal timeout. A request made while the dialog is open joins it.
    void request(std::function<void(bool granted)> completion) override;
    // Opens the desktop's privacy or screen-sharing settings where the desktop has such a page; otherwise,
    // and while the portal's dialog is open, does nothing.
    void openSystemSettings() override;

    // The settings page of a desktop named as in XDG_CURRENT_DESKTOP ("ubuntu:GNOME"), if it has one.
    static std::optional<Command> settingsCommand(const QString& currentDesktop, int plasmaVersion);

private:
    bool askOnce() const;
    void answerWaiting(bool granted);

    std::shared_ptr<RestoreTokenStore> m_tokens;
    const int m_portalTimeoutMs;
    const std::shared_ptr<KeptScreenCast> m_kept;
    bool m_grantedThisRun = false;
    std::vector<std::function<void(bool granted)>> m_waiting; // while the dialog is open
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<SerialQueue> m_dialogs; // last: its thread ends before the rest goes away
};
