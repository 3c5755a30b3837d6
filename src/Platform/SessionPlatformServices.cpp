/*
 * Picks the session's back ends and fills a PlatformServices with them. A Wayland or an X11 branch
 * sets the display-stream factory, the permission and, where it can, the hot keys. The common tail
 * then makes sure a hot-key back end exists, adds tray hosts only under a QGuiApplication and
 * always sets the key characters. Whether a QGuiApplication exists is checked again at each step,
 * so a plain QCoreApplication gets the reduced set.
 */
#include "Platform/SessionPlatformServices.h"

#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/PortalHotKeyBackEnd.h"
#include "Platform/Portal/PortalScreenPermission.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11HotKeyGrabber.h"
#include "Platform/X11/X11KeymapCharacters.h"
#include "Platform/X11/X11ScreenRecordingPermission.h"
#include "StatusBar/TrayHosts/SessionTrayHosts.h"
#include "Utilities/Log.h"
#include "Utilities/SessionKind.h"

#include <QGuiApplication>

namespace {

// Without a connection to read key presses from, no combination can be registered.
class RefusingHotKeyBackEnd : public HotKeyBackEnd {
public:
    // Returns shortcutsUnavailable for every combination, and there is nothing to release.
    int registerHotKey(const KeyCombo&, HotKeyIdentity) override { return shortcutsUnavailable; }
    void unregisterHotKey() override {}
};

bool hasGuiApplication() {
    // False both when there is no application object and when it is a QCoreApplication that is not
    // a QGuiApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// SORVANE_PORTAL_TIMEOUT_MS shortens the wait for a portal that never answers (tests of that case).
int portalTimeoutMs() {
    bool valid = false;
    const int timeoutMs = qEnvironmentVariableIntValue("SORVANE_PORTAL_TIMEOUT_MS", &valid);
    // A missing, non-numeric, zero or negative value falls back to the portal's default.
    return valid && timeoutMs > 0 ? timeoutMs : PortalScreenCast::defaultTimeoutMs;
}

void addWaylandServices(PlatformServices& services) {
    const int timeoutMs = portalTimeoutMs();
    // The permission and every stream the factory makes share one token store and one
    // KeptScreenCast, so they all read and write the same restore token.
    auto tokens = std::make_shared<RestoreTokenStore>();
    auto kept = std::make_shared<KeptScreenCast>();
    // This is a factory, not a stream: each call builds a new stream that holds copies of the
    // shared pointers.
    services.displayStreams = [tokens, timeoutMs, kept] {
        return std::make_unique<PipeWireDisplayStream>(tokens, timeoutMs, kept);
    };
    services.permission = std::make_shared<PortalScreenPermission>(tokens, timeoutMs, kept);
    if (hasGuiApplication())
        services.hotKeys = std::make_unique<PortalHotKeyBackEnd>();
}

// Key grabs need the xcb connection that the application's event loop reads.
void addX11Services(PlatformServices& services) {
    services.displayStreams = [] {
        return std::make_unique<X11DisplayStream>();
    };
    services.permission = std::make_shared<X11ScreenRecordingPermission>();
    // Null without a GUI application or off the xcb platform; then no grabber is made, and the
    // refusing back end takes its place below.
    if (xcb_connection_t* connection = hasGuiApplication() ? QtXcbConnection::connection() : nullptr)
        services.hotKeys = std::make_unique<X11HotKeyGrabber>(connection, QtXcbConnection::rootWindow());
}

QString description(SessionKind kind) {
    QString text =
        kind == SessionKind::wayland
            ? QStringLiteral("Oturum Wayland: ekran ScreenCast portalı ve PipeWire ile, izin portal "
                             "onayıyla, kısayol GlobalShortcuts portalıyla")
            : QStringLiteral("Oturum X11: ekran xcb ile, izin X11, kısayol X11 tuş yakalamasıyla");
    if (hasGuiApplication())
        text += QStringLiteral("; pencereler %1").arg(QGuiApplication::platformName());
    return text;
}

} // namespace

PlatformServices makeSessionPlatformServices() {
    const SessionKind kind = Session::current();
    qCInfo(Log::app()).noquote() << description(kind);
    PlatformServices services;
    if (kind == SessionKind::wayland)
        addWaylandServices(services);
    else
        addX11Services(services);
    if (!services.hotKeys)
        services.hotKeys = std::make_unique<RefusingHotKeyBackEnd>();
    if (hasGuiApplication())
        services.trays = std::make_unique<SessionTrayHosts>();
    // Takes Qt's xcb connection as it is, which is null when there is none.
    services.keyCharacters = std::make_shared<X11KeymapCharacters>(QtXcbConnection::connection());
    return services;
}
