/*
 * Works out the session kind from XDG_SESSION_TYPE and WAYLAND_DISPLAY and, on Wayland, rewrites
 * QT_QPA_PLATFORM before the application object exists. chooseWindowPlatform hands back the user's
 * prior setting so that restoreUserPlatform can put it back afterwards.
 */
#include "Utilities/SessionKind.h"

#include <QtGlobal>

namespace Session {

SessionKind kindFrom(const QString& sessionType, const QString& waylandDisplay) {
    // Either signal is enough: XDG_SESSION_TYPE "x11" together with WAYLAND_DISPLAY "wayland-0"
    // still gives wayland. The type is compared case-insensitively.
    if (sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 || !waylandDisplay.isEmpty())
        return SessionKind::wayland;
    return SessionKind::x11;
}

SessionKind current() {
    return kindFrom(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString name(SessionKind kind) {
    return kind == SessionKind::wayland ? QStringLiteral("Wayland") : QStringLiteral("X11");
}

std::optional<QByteArray> windowPlatformFor(SessionKind kind, bool x11DisplayAvailable,
                                            const QByteArray& userPlatform) {
    if (kind == SessionKind::x11)
        return std::nullopt;
    // Qt tries the plugins in order: the second is the fallback when the first cannot start.
    const bool userChoseWayland = userPlatform.trimmed().startsWith("wayland");
    // Example: on a Wayland session with DISPLAY set and the user's value " wayland-egl", the
    // trimmed value starts with wayland, so the result is "xcb;wayland". A user value of
    // "offscreen" falls through to nothing, keeping the user's choice.
    if (x11DisplayAvailable && (userPlatform.isEmpty() || userChoseWayland))
        return QByteArrayLiteral("xcb;wayland");
    // With no X display and no user choice, native Wayland comes first and xcb is only the
    // fallback.
    if (userPlatform.isEmpty())
        return QByteArrayLiteral("wayland;xcb");
    return std::nullopt;
}

UserPlatform chooseWindowPlatform() {
    // wasSet is kept apart from value, so a variable that was set to empty is restored as
    // set-but-empty rather than unset, though windowPlatformFor treats it like unset.
    UserPlatform user{qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), qgetenv("QT_QPA_PLATFORM")};
    const std::optional<QByteArray> platform =
        windowPlatformFor(current(), !qEnvironmentVariableIsEmpty("DISPLAY"), user.value);
    if (platform)
        qputenv("QT_QPA_PLATFORM", *platform);
    return user;
}

void restoreUserPlatform(const UserPlatform& platform) {
    if (platform.wasSet)
        qputenv("QT_QPA_PLATFORM", platform.value);
    else
        qunsetenv("QT_QPA_PLATFORM");
}

} // namespace Session
