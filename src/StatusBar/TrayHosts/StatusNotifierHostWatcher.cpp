/*
 * Tracks whether a StatusNotifierItem host is registered with the watcher service on the given
 * bus. The constructor reads the property once, blocking; after that a registration signal sets it
 * true, and any change of the watcher service's owner clears it and reads it again without
 * blocking. setHasHost emits hostChanged only when the value really changes.
 */
#include "StatusBar/TrayHosts/StatusNotifierHostWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

const QString StatusNotifierHostWatcher::watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

namespace {

const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// A Properties.Get of IsStatusNotifierHostRegistered on the watcher's own interface.
QDBusMessage hostRegisteredQuery() {
    return QDBusMessage::createMethodCall(StatusNotifierHostWatcher::watcherService, watcherPath,
                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("Get"))
           << StatusNotifierHostWatcher::watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
}

bool hostRegisteredIn(const QDBusMessage& reply) {
    // An error reply, as when nobody owns the watcher's name, counts as no host; a good reply
    // holds the property wrapped in a variant.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace

StatusNotifierHostWatcher::StatusNotifierHostWatcher(QDBusConnection bus)
    : m_bus(std::move(bus))
    , m_watcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange) {
    // Owner changes include the watcher starting, exiting (empty new owner) and being replaced.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierHostWatcher::watcherReplaced);
    // A watcher that starts before its host says so when the host registers.
    m_bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"),
                  this, SLOT(hostRegistered()));
    // The registration signal is subscribed before this query, so a host that registers while it
    // runs is seen by one or the other.
    m_hasHost = hostRegisteredIn(m_bus.call(hostRegisteredQuery()));
}

void StatusNotifierHostWatcher::hostRegistered() {
    setHasHost(true);
}

void StatusNotifierHostWatcher::watcherReplaced() {
    // Items registered with the old watcher are gone with it: until the new one has a host, there is none.
    setHasHost(false);
    // A replaced watcher that already has a host emits hostChanged twice, false then true;
    // SessionTrayHosts settles them into one report.
    readHost();
}

void StatusNotifierHostWatcher::readHost() {
    // Parented to this object so it goes with it if no reply comes; deleteLater frees it once the
    // reply has been read.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(hostRegisteredQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Only ever sets true: watcherReplaced has already set false, and an error reply leaves it
        // there.
        if (hostRegisteredIn(call->reply()))
            setHasHost(true);
    });
}

void StatusNotifierHostWatcher::setHasHost(bool hasHost) {
    // Repeated registration signals and repeated reads cause no emission.
    if (hasHost == m_hasHost)
        return;
    m_hasHost = hasHost;
    emit hostChanged();
}
