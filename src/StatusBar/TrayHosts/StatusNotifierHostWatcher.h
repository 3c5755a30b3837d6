#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether a StatusNotifierItem tray runs on the session bus: org.kde.StatusNotifierWatcher is there and a
// host (the panel's tray) has registered with it. Reports every change, including a tray that restarts.
class StatusNotifierHostWatcher : public QObject {
    Q_OBJECT

public:
    static const QString watcherService;

    // Reads the tray's state once at once; later changes arrive as hostChanged().
    explicit StatusNotifierHostWatcher(QDBusConnection bus);

    bool hasHost() const { return m_hasHost; }

signals:
    // A tray came, went or was replaced by another.
    void hostChanged();

private slots:
    void hostRegistered();

private:
    void watcherReplaced();
    void readHost();
    void setHasHost(bool hasHost);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_hasHost = false;
};
