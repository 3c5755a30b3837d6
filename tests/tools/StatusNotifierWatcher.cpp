// A StatusNotifierWatcher with its own host, as a panel's tray brings them up: it owns
// org.kde.StatusNotifierWatcher, registers itself as the host, lists the items that register and drops those
// whose bus name goes away. Tests read the items through it (tests/support/StatusNotifierTray), start it
// before or after the application and stop it to restart the tray. Runs until it is killed; the bus frees its
// names.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <cstdio>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    StatusNotifierWatcher() {
        m_owners.setConnection(QDBusConnection::sessionBus());
        m_owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&m_owners, &QDBusServiceWatcher::serviceUnregistered, this,
                &StatusNotifierWatcher::dropItemsOf);
    }

    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // `serviceOrPath` is a bus name (the item at /StatusNotifierItem) or an object path of the caller.
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        const QString service = isPath ? message().service() : serviceOrPath;
        const QString entry = service + (isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem"));
        if (m_items.contains(entry))
            return;
        m_items << entry;
        m_owners.addWatchedService(service);
        emit StatusNotifierItemRegistered(entry);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& entry);
    void StatusNotifierItemUnregistered(const QString& entry);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void dropItemsOf(const QString& service) {
        m_owners.removeWatchedService(service);
        for (const QString& entry : QStringList(m_items)) {
            if (!entry.startsWith(service + QLatin1Char('/')))
                continue;
            m_items.removeAll(entry);
            emit StatusNotifierItemUnregistered(entry);
        }
    }

    QStringList m_items;
    QDBusServiceWatcher m_owners;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    StatusNotifierWatcher watcher;
    bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                           QDBusConnection::ExportAllProperties);
    const QString host =
        QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(host) || !bus.registerService(watcherService)) {
        std::fprintf(stderr, "status-notifier-watcher: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    emit watcher.StatusNotifierHostRegistered();
    return app.exec();
}

#include "StatusNotifierWatcher.moc"
