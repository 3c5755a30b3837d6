#pragma once

#include "Platform/SessionKind.h"
#include "Services/HotKey/HotKeyBackEnd.h"
#include "Services/Permissions/ScreenRecordingPermission.h"
#include "Services/ScreenCapture/ScreenCaptureManager.h"

#include <QString>
#include <memory>
#include <mutex>

// The platform back ends of the session the application runs in, chosen once at start: on X11 the xcb
// screen stream, the X11 permission and key grabs; on Wayland the ScreenCast portal with PipeWire, the
// permission by the portal's consent (one restore token shared with the stream) and the GlobalShortcuts
// portal.
class PlatformBackEnds {
public:
    // For the session of this process's environment.
    static PlatformBackEnds forCurrentSession();
    // `portalTimeoutMs`: how long a portal request may go unanswered (a person may be answering a dialog).
    static PlatformBackEnds forSession(SessionKind kind, int portalTimeoutMs);

    SessionKind session() const { return m_session; }
    // Builds a fresh display stream for each start of the capture manager.
    const ScreenCaptureManager::StreamFactory& displayStreamFactory() const { return m_makeStream; }
    // The one permission object of the run.
    const std::shared_ptr<ScreenRecordingPermission>& permission() const { return m_permission; }
    // The hot-key service. On X11 it needs the running application's xcb connection; without one, every
    // registration is refused.
    std::unique_ptr<HotKeyBackEnd> makeHotKeyBackEnd() const;

    // The window that the desktop's screen-sharing dialog belongs to, in the portal's notation
    // ("x11:1e00007"; empty for none). GNOME shows the dialog only for a focused window of the application:
    // set it while one of ours has the focus. Nothing on X11.
    void setDialogParentWindow(const QString& identifier);

    // One line on the App channel naming the chosen back ends (and the windows' platform once there is one).
    void logChoice() const;
    QString description() const;

private:
    PlatformBackEnds() = default;

    struct DialogParent {
        std::mutex lock;
        QString identifier;
    };

    SessionKind m_session = SessionKind::x11;
    ScreenCaptureManager::StreamFactory m_makeStream;
    std::shared_ptr<ScreenRecordingPermission> m_permission;
    std::shared_ptr<DialogParent> m_dialogParent = std::make_shared<DialogParent>(); // read by capture starts
};
