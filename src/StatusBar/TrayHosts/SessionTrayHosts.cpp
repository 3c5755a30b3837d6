/*
 * Combines a session-bus StatusNotifierItem host watcher with, on xcb only, an XEmbed tray watcher
 * into one TrayHostWatching. A change from either restarts one single-shot timer, so a burst of
 * changes becomes a single traysChanged settleMs after the last of them; colour changes pass
 * straight through unsettled.
 */
#include "StatusBar/TrayHosts/SessionTrayHosts.h"

#include "Platform/X11/X11SystemTrayWatcher.h"

#include <QGuiApplication>

SessionTrayHosts::SessionTrayHosts()
    : m_statusNotifierHost(QDBusConnection::sessionBus()) {
    // Qt shows tray icons over XEmbed only on its xcb platform.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_systemTray = X11SystemTrayWatcher::create();
    // Starting an active single-shot timer pushes it back: a host at 0 ms and a tray at 300 ms are
    // reported together at 700 ms.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &TrayHostWatching::traysChanged);
    const auto settle = [this] {
        m_settle.start();
    };
    connect(&m_statusNotifierHost, &StatusNotifierHostWatcher::hostChanged, this, settle);
    if (m_systemTray) {
        connect(m_systemTray.get(), &X11SystemTrayWatcher::trayChanged, this, settle);
        connect(m_systemTray.get(), &X11SystemTrayWatcher::iconColourChanged, this,
                &TrayHostWatching::iconColourChanged);
    }
}

SessionTrayHosts::~SessionTrayHosts() = default;

bool SessionTrayHosts::hasTray() const {
    // Off xcb there is no XEmbed watcher, so only a StatusNotifierItem host counts there.
    return hasStatusNotifierHost() || (m_systemTray && m_systemTray->hasTray());
}

bool SessionTrayHosts::hasStatusNotifierHost() const {
    return m_statusNotifierHost.hasHost();
}

std::optional<QColor> SessionTrayHosts::iconColour() const {
    // Only the XEmbed tray gives a colour; without it there is none.
    return m_systemTray ? m_systemTray->iconColour() : std::nullopt;
}
