/*
 * Reads the tray over the session bus as a StatusNotifierHost does: the watcher's properties list
 * the items, each item's Menu property names its DBusMenu object, and GetLayout and Event read and
 * click its entries. Each call builds its own QDBusInterface, so nothing is kept between calls.
 */
#include "StatusNotifierTray.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>

namespace StatusNotifierTray {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Returns an invalid QVariant when the property cannot be read, which watcherAnswers relies on
// while the watcher is absent or still starting.
QVariant watcherProperty(const char* name) {
    QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService);
    return watcher.property(name);
}

// The service and object path of the item's menu.
std::pair<QString, QString> menuOf(const QString& item) {
    // The entry splits at its first slash: ":1.42/org/ayatana/NotificationItem/app" gives the
    // service ":1.42" and, with the slash put back, the path "/org/ayatana/NotificationItem/app".
    const QString service = item.section(QLatin1Char('/'), 0, 0);
    const QString itemPath = QLatin1Char('/') + item.section(QLatin1Char('/'), 1);
    QDBusInterface statusItem(service, itemPath, QStringLiteral("org.kde.StatusNotifierItem"));
    return {service, statusItem.property("Menu").value<QDBusObjectPath>().path()};
}

// A layout node (ia{sv}av): its entry, then its children's.
void collect(const QDBusArgument& node, std::vector<MenuEntry>& entries) {
    // Depth-first, so each entry comes before its children. Id 0 is the menu's root, not an entry;
    // separators are dropped, and enabled and visible default to true when absent.
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (id != 0 && properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
        entries.push_back({id, properties.value(QStringLiteral("label")).toString(),
                           properties.value(QStringLiteral("enabled"), true).toBool(),
                           properties.value(QStringLiteral("visible"), true).toBool()});
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        collect(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

} // namespace

bool watcherAnswers() {
    return watcherProperty("ProtocolVersion").isValid();
}

std::optional<QString> itemOf(qint64 processId) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (const QString& item : watcherProperty("RegisteredStatusNotifierItems").toStringList()) {
        // Matched through the process that owns the item's bus name; entries whose owner the bus
        // cannot report are skipped.
        const QDBusReply<uint> owner = bus->servicePid(item.section(QLatin1Char('/'), 0, 0));
        if (owner.isValid() && owner.value() == processId)
            return item;
    }
    return std::nullopt;
}

std::vector<MenuEntry> menu(const QString& item) {
    const auto [service, path] = menuOf(item);
    QDBusInterface dbusMenu(service, path, menuInterface);
    // From the root (0), all levels (-1), asking only for labels; the reply is the layout's
    // revision and then the layout, so any other shape yields no entries.
    const QDBusMessage reply =
        dbusMenu.call(QStringLiteral("GetLayout"), 0, -1, QStringList{QStringLiteral("label")});
    std::vector<MenuEntry> entries;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        collect(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

std::optional<MenuEntry> menuEntry(const QString& item, const QString& label) {
    for (const MenuEntry& entry : menu(item))
        if (entry.label == label)
            return entry;
    return std::nullopt;
}

bool click(const QString& item, const QString& label) {
    const std::optional<MenuEntry> entry = menuEntry(item, label);
    if (!entry)
        return false;
    const auto [service, path] = menuOf(item);
    QDBusInterface dbusMenu(service, path, menuInterface);
    // The id comes from a fresh GetLayout, and the event carries an empty variant and the current
    // time in seconds.
    const QDBusMessage reply =
        dbusMenu.call(QStringLiteral("Event"), entry->id, QStringLiteral("clicked"),
                      QVariant::fromValue(QDBusVariant(QString())), uint(QDateTime::currentSecsSinceEpoch()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace StatusNotifierTray
