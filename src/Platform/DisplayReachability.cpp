/*
 * Probes, before Qt starts, whether any display server it will need answers, so a missing one is
 * reported as a short message. It reads QT_QPA_PLATFORM to learn which platforms Qt will try. It
 * opens an X connection for xcb and connects to the Unix socket for Wayland, and counts every
 * other platform as reachable.
 */
#include "Platform/DisplayReachability.h"

#include "Platform/X11/X11Connection.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace DisplayReachability {
namespace {

// The platform plugins Qt tries, in order, without their options ("xcb:display=…" is "xcb").
QStringList platformsTried() {
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList platforms;
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        platforms << entry.section(QLatin1Char(':'), 0, 0).trimmed();
    // An unset or empty variable leaves xcb, the only platform assumed then.
    return platforms.isEmpty() ? QStringList{QStringLiteral("xcb")} : platforms;
}

bool isWayland(const QString& platform) {
    // Matches by prefix, so wayland-egl and similar variants count as Wayland too.
    return platform.startsWith(QLatin1String("wayland"));
}

// The compositor's socket as Wayland clients find it: WAYLAND_DISPLAY ("wayland-0" when unset), relative to
// XDG_RUNTIME_DIR unless it is a path of its own.
QString waylandSocketPath() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (QDir::isAbsolutePath(display))
        return display;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + display;
}

bool waylandCompositorAnswers() {
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true; // a connection handed over by whoever started us
    const QByteArray path = QFile::encodeName(waylandSocketPath());
    sockaddr_un address{};
    // An empty path (no XDG_RUNTIME_DIR for a relative display) fails here. The path must be
    // strictly shorter than sun_path so the zeroed address keeps a terminating NUL.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    // A successful connect proves a listener is there. The descriptor is closed at once and
    // nothing is sent.
    const bool connected =
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return connected;
}

bool x11ServerAnswers() {
    // A non-null result from opening the display named by DISPLAY counts as the server answering.
    return X11Connection::open(QString(), nullptr) != nullptr;
}

bool reachable(const QString& platform) {
    if (platform == QLatin1String("xcb"))
        return x11ServerAnswers();
    if (isWayland(platform))
        return waylandCompositorAnswers();
    return true; // offscreen, vnc and the like need no display server
}

QString notOpened(const QString& displays) {
    return QStringLiteral("ekran açılamadı (%1)").arg(displays);
}

QString x11Display() {
    return QStringLiteral("DISPLAY=%1").arg(qEnvironmentVariable("DISPLAY"));
}

} // namespace

std::optional<QString> windowsProblem() {
    const QStringList platforms = platformsTried();
    // One reachable platform is enough, because Qt can fall back to it.
    if (std::any_of(platforms.begin(), platforms.end(), reachable))
        return std::nullopt;
    // The message names WAYLAND_DISPLAY only when a Wayland platform was among those tried.
    if (std::any_of(platforms.begin(), platforms.end(), isWayland))
        return notOpened(QStringLiteral("WAYLAND_DISPLAY=%1, ").arg(qEnvironmentVariable("WAYLAND_DISPLAY")) +
                         x11Display());
    return notOpened(x11Display());
}

std::optional<QString> x11Problem() {
    if (x11ServerAnswers())
        return std::nullopt;
    return notOpened(x11Display());
}

} // namespace DisplayReachability
