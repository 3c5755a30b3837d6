/*
 * Finds a process's tray item through the StatusNotifierWatcher on the session bus and drives its
 * DBusMenu as a tray host would. registeredBy polls the watcher's list, splits each entry into a
 * bus name and an object path, matches the name's owning process id, and reads the item's Menu
 * property to learn where its menu lives. menu reads GetLayout one level deep and turns each
 * top-level child into a MenuEntry; entry searches those by label, and click sends the DBusMenu
 * clicked event. Each call is a fresh blocking session-bus call, so each result reflects the item
 * at that moment.
 */
#include "StatusNotifierItem.h"

#include "support/EventLoop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Reads one property through org.freedesktop.DBus.Properties.Get and unwraps the QDBusVariant in
// the reply's first argument; a failed call has no arguments, so the result is then an invalid
// QVariant.
QVariant property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"))
        << interface << name);
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// How watchers list an item: "service/path", "service@/path" (GNOME's AppIndicator extension) or "service"
// alone (then at the usual path).
std::pair<QString, QString> splitItem(const QString& item) {
    // For "a.b@/org/x" the slash is at index 4, the service "a.b@" loses its '@' to become "a.b",
    // and the path "/org/x" keeps its leading slash.
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {item, QStringLiteral("/StatusNotifierItem")};
    QString service = item.left(slash);
    if (service.endsWith(QLatin1Char('@')))
        service.chop(1);
    return {service, item.mid(slash)};
}

// A layout node is a structure of id, property map and array of child variants; the children are
// read through only so that endArray and endStructure find the stream in the right place.
StatusNotifierItem::MenuEntry readEntry(const QDBusArgument& argument) {
    StatusNotifierItem::MenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child; // the entries of submenus are not needed
    }
    argument.endArray();
    argument.endStructure();
    // Underscores are mnemonic marks and every one is dropped, so "_Quit" becomes "Quit".
    entry.label = properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'));
    // An absent key counts as true.
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    return entry;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QString service, QString menuPath)
    : m_service(std::move(service))
    , m_menuPath(std::move(menuPath)) {}

QStringList StatusNotifierItem::registered() {
    return qdbus_cast<QStringList>(property(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                            watcherService, QStringLiteral("RegisteredStatusNotifierItems")));
}

// Polls through processEventsUntil until an item whose bus name is owned by processId shows up or
// timeoutMs runs out; an empty optional means no match in time.
std::optional<StatusNotifierItem> StatusNotifierItem::registeredBy(qint64 processId, int timeoutMs) {
    std::optional<StatusNotifierItem> found;
    processEventsUntil(
        [&] {
            for (const QString& item : registered()) {
                const auto [service, path] = splitItem(item);
                // A failed pid lookup gives 0, so that item is skipped.
                if (QDBusConnection::sessionBus().interface()->servicePid(service).value() != processId)
                    continue;
                const auto menu = property(service, path, QStringLiteral("org.kde.StatusNotifierItem"),
                                           QStringLiteral("Menu"))
                                      .value<QDBusObjectPath>();
                // The first match wins; the item's own path serves only to read Menu, and only the
                // menu path is kept.
                found = StatusNotifierItem(service, menu.path());
                return true;
            }
            return false;
        },
        timeoutMs);
    return found;
}

QList<StatusNotifierItem::MenuEntry> StatusNotifierItem::menu() const {
    // Parent id 0 is the root and recursion depth 1 returns it with its direct children; the empty
    // list asks for all properties.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(m_service, m_menuPath, menuInterface, QStringLiteral("GetLayout"))
        << 0 << 1 << QStringList());
    QList<MenuEntry> entries;
    // An error reply, or one without the layout, gives an empty list, the same as a menu with no
    // entries.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return entries;
    // Argument 0 is the layout revision; argument 1 is the root node, whose own id and properties
    // are read only to reach its children.
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    QVariantMap properties;
    int id = 0;
    root.beginStructure();
    root >> id >> properties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        entries << readEntry(child.variant().value<QDBusArgument>());
    }
    root.endArray();
    root.endStructure();
    return entries;
}

// Fetches the whole menu again on each call and returns the first entry whose cleaned label equals
// `label` exactly.
std::optional<StatusNotifierItem::MenuEntry> StatusNotifierItem::entry(const QString& label) const {
    for (const MenuEntry& entry : menu())
        if (entry.label == label)
            return entry;
    return std::nullopt;
}

bool StatusNotifierItem::click(int id) const {
    // The event carries the entry id, the event name, an empty data variant and a timestamp in
    // seconds; true means only that the menu's owner replied, not that the click had an effect.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(m_service, m_menuPath, menuInterface, QStringLiteral("Event"))
        << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
        << uint(QDateTime::currentSecsSinceEpoch()));
    return reply.type() == QDBusMessage::ReplyMessage;
}
