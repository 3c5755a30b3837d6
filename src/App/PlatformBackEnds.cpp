/*
 * Picks the back ends for one session kind: forSession fills a stream factory and a permission
 * object, makeHotKeyBackEnd builds the hot-key service on request, and setDialogParentWindow
 * records the dialog's parent window. On Wayland the factory and the permission share one restore
 * token store. The factory and every copy of this object share one DialogParent, so a parent set
 * later reaches each stream built afterwards.
 */
#include "App/PlatformBackEnds.h"

#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/PortalHotKeyBackEnd.h"
#include "Platform/Portal/PortalScreenPermission.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11HotKeyGrabber.h"
#include "Platform/X11/X11ScreenRecordingPermission.h"
#include "Utilities/Log.h"

#include <QGuiApplication>

namespace {

// Where the application does not run on Qt's xcb platform, X11 key grabs cannot be read.
class RefusingHotKeyBackEnd : public HotKeyBackEnd {
public:
    int registerHotKey(const KeyCombo&, HotKeyIdentity) override { return shortcutsUnavailable; }
    void unregisterHotKey() override {}
};

// SORVANE_PORTAL_TIMEOUT_MS shortens the wait for a portal that never answers (tests of that case).
int portalTimeoutFromEnvironment() {
    bool valid = false;
    const int timeoutMs = qEnvironmentVariableIntValue("SORVANE_PORTAL_TIMEOUT_MS", &valid);
    // Only a positive integer is taken: "250" gives 250 ms, while an unset variable, "0", "-5" or
    // text falls back to the portal's default.
    return valid && timeoutMs > 0 ? timeoutMs : PortalScreenCast::defaultTimeoutMs;
}

} // namespace

PlatformBackEnds PlatformBackEnds::forCurrentSession() {
    return forSession(Session::current(), portalTimeoutFromEnvironment());
}

PlatformBackEnds PlatformBackEnds::forSession(SessionKind kind, int portalTimeoutMs) {
    PlatformBackEnds backEnds;
    backEnds.m_session = kind;
    if (kind == SessionKind::wayland) {
        auto tokens = std::make_shared<RestoreTokenStore>();
        // The lambda holds its own shared pointers to the token store and the dialog parent, so it
        // keeps working after this PlatformBackEnds is gone. It reads the parent under its lock at
        // each call, since setDialogParentWindow may change it meanwhile.
        backEnds.m_makeStream = [tokens, portalTimeoutMs, parent = backEnds.m_dialogParent] {
            auto stream = std::make_unique<PipeWireDisplayStream>(tokens, portalTimeoutMs);
            const std::lock_guard lock(parent->lock);
            stream->setParentWindow(parent->identifier);
            return stream;
        };
        backEnds.m_permission = std::make_shared<PortalScreenPermission>(tokens, portalTimeoutMs);
    } else {
        backEnds.m_makeStream = [] {
            return std::make_unique<X11DisplayStream>();
        };
        backEnds.m_permission = std::make_shared<X11ScreenRecordingPermission>();
    }
    return backEnds;
}

std::unique_ptr<HotKeyBackEnd> PlatformBackEnds::makeHotKeyBackEnd() const {
    if (m_session == SessionKind::wayland)
        return std::make_unique<PortalHotKeyBackEnd>();
    // The xcb connection is asked for only when the application object is a QGuiApplication; under
    // a plain QCoreApplication, or without a connection, every registration is refused.
    xcb_connection_t* connection = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                       ? QtXcbConnection::connection()
                                       : nullptr;
    if (connection)
        return std::make_unique<X11HotKeyGrabber>(connection, QtXcbConnection::rootWindow());
    return std::make_unique<RefusingHotKeyBackEnd>();
}

void PlatformBackEnds::setDialogParentWindow(const QString& identifier) {
    {
        const std::lock_guard lock(m_dialogParent->lock);
        m_dialogParent->identifier = identifier;
    }
    // The permission takes the parent directly; on X11 the cast yields null and only the shared
    // identifier changes.
    if (auto* portal = dynamic_cast<PortalScreenPermission*>(m_permission.get()))
        portal->setParentWindow(identifier);
}

QString PlatformBackEnds::description() const {
    QString text =
        m_session == SessionKind::wayland
            ? QStringLiteral("Oturum Wayland: ekran ScreenCast portalı ve PipeWire ile, izin portal "
                             "onayıyla, kısayol GlobalShortcuts portalıyla")
            : QStringLiteral("Oturum X11: ekran xcb ile, izin X11, kısayol X11 tuş yakalamasıyla");
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        text += QStringLiteral("; pencereler %1").arg(QGuiApplication::platformName());
    return text;
}

void PlatformBackEnds::logChoice() const {
    qCInfo(Log::app()).noquote() << description();
}
