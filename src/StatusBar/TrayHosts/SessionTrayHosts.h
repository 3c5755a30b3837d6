#pragma once

#include "StatusBar/TrayHosts/StatusNotifierHostWatcher.h"
#include "StatusBar/TrayHosts/TrayHostWatching.h"

#include <QTimer>
#include <memory>

class X11SystemTrayWatcher;

// The session's trays: a StatusNotifierItem host on the session bus, and on X11 the XEmbed system tray too.
// A panel that brings both kinds starts them one after the other, so changes are reported once they have
// settled for a moment.
class SessionTrayHosts : public TrayHostWatching {
    Q_OBJECT

public:
    static constexpr int settleMs = 400;

    SessionTrayHosts();
    ~SessionTrayHosts() override;

    bool hasTray() const override;
    bool hasStatusNotifierHost() const override;
    std::optional<QColor> iconColour() const override;

private:
    StatusNotifierHostWatcher m_statusNotifierHost;
    std::unique_ptr<X11SystemTrayWatcher> m_systemTray;
    QTimer m_settle;
};
