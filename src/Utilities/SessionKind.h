#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The kind of desktop session the application runs in, which decides its back ends: X11 (xcb capture, key
// grabs) or Wayland (the ScreenCast portal with PipeWire, the GlobalShortcuts portal).
enum class SessionKind { x11, wayland };

namespace Session {

// Wayland when the session says so (XDG_SESSION_TYPE "wayland") or a Wayland display is named; else X11.
SessionKind kindFrom(const QString& sessionType, const QString& waylandDisplay);
// The kind of the session this process runs in, from its environment.
SessionKind current();
QString name(SessionKind kind);

// The Qt platform plugins for the application's windows (a QT_QPA_PLATFORM value), or nothing to leave the
// choice as it is. The popup and the notice must sit at exact screen positions, above every window and
// without the keyboard, which a Wayland client cannot ask for: on a Wayland session with XWayland the
// windows go through xcb, also when the user's environment names Qt's Wayland platform for all programs
// (`userPlatform`, empty when unset); any other platform the user chose is kept. Without XWayland they are
// native Wayland windows placed by the compositor.
std::optional<QByteArray> windowPlatformFor(SessionKind kind, bool x11DisplayAvailable,
                                            const QByteArray& userPlatform);
// The user's own QT_QPA_PLATFORM, as it was before chooseWindowPlatform() changed it.
struct UserPlatform {
    bool wasSet = false;
    QByteArray value;
};

// Sets QT_QPA_PLATFORM from windowPlatformFor() and the environment. Call before the application object is
// created; once it exists, hand the user's choice back with restoreUserPlatform(), so that the programs the
// application starts (a browser opening an address) run on the platform the user chose for them.
UserPlatform chooseWindowPlatform();
void restoreUserPlatform(const UserPlatform& platform);

} // namespace Session
