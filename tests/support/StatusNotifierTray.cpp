/*
 * Talks to the tray over the session bus as a panel would. It reads the StatusNotifierWatcher's
 * list, finds the item whose bus name belongs to a given process, and uses that item's DBusMenu
 * object to read the flattened menu and send clicks. Every call is a synchronous D-Bus call, and
 * properties come through org.freedesktop.DBus.Properties.Get, so an unreachable watcher or item
 * shows as an invalid value, an empty list or false. itemOf is the only call that waits: it runs
 * the event loop until the process's item is listed with a menu. The Item it returns carries the
 * service, menu path and item path that the other calls need.
 */
#include "support/StatusNotifierTray.h"

#include "support/EventLoop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>

namespace StatusNotifierTray {

namespace {

// The watcher's bus name is also the name of the interface that holds its properties.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A D-Bus property's value; invalid when it could not be read.
QVariant property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
    // Properties.Get(interface, name) answers with one variant.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"))
        << interface << name);
    // An error reply has no variant argument, so the result is an invalid QVariant.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// How watchers list an item: "service/path" (kded5), "service@/path" (GNOME's AppIndicator extension) or
// "service" alone (then at the usual path).
std::pair<QString, QString> splitItem(const QString& item) {
    // Example: ":1.5@/Item" splits at the slash into ":1.5@" and "/Item", and then the "@" is
    // chopped.
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {item, QStringLiteral("/StatusNotifierItem")};
    QString service = item.left(slash);
    if (service.endsWith(QLatin1Char('@')))
        service.chop(1);
    return {service, item.mid(slash)};
}

bool ownedBy(const QString& service, qint64 processId) {
    // The bus daemon names the process that owns the service; a failed query counts as not owned.
    const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(service);
    return owner.isValid() && owner.value() == processId;
}

// The item that the process registered, if the watcher lists it already.
std::optional<Item> registeredBy(qint64 processId) {
    for (const QString& entry : registeredItems()) {
        const auto [service, path] = splitItem(entry);
        // Items of other processes, such as other tray applications, are skipped.
        if (!ownedBy(service, processId))
            continue;
        const QString menuPath =
            property(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"))
                .value<QDBusObjectPath>()
                .path();
        // An item whose Menu property cannot be read yet is passed over, so itemOf tries it again
        // on a later poll.
        if (!menuPath.isEmpty())
            return Item{service, menuPath, path};
    }
    return std::nullopt;
}

// DBusMenu marks the mnemonic with "_" and writes a "_" of the label as "__".
QString withoutMnemonic(const QString& label) {
    QString plain;
    for (qsizetype at = 0; at < label.size(); ++at) {
        // An underscore takes the next character literally: "_Open" gives "Open", "a__b" gives
        // "a_b", and a trailing "_" is dropped.
        if (label[at] == QLatin1Char('_') && ++at == label.size())
            break;
        plain += label[at];
    }
    return plain;
}

// A layout node (ia{sv}av): its entry, then its children's.
void collect(const QDBusArgument& node, std::vector<MenuEntry>& entries) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    // Id 0 is the layout's root, not an entry, and separators are left out; enabled and visible
    // default to true when the item leaves them out.
    if (id != 0 && properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
        entries.push_back({id, withoutMnemonic(properties.value(QStringLiteral("label")).toString()),
                           properties.value(QStringLiteral("enabled"), true).toBool(),
                           properties.value(QStringLiteral("visible"), true).toBool()});
    node.beginArray();
    // Each child comes wrapped in a variant; recursing here lists the entries depth first, each
    // parent before its children.
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        collect(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

QDBusMessage callMenu(const Item& item, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface, method);
    call.setArguments(arguments);
    // Blocks until the menu replies or the call fails.
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

bool watcherAnswers() {
    // Any readable ProtocolVersion means a watcher is on the bus.
    return property(watcherService, watcherPath, watcherService, QStringLiteral("ProtocolVersion")).isValid();
}

QStringList registeredItems() {
    // Empty when no watcher answers.
    return qdbus_cast<QStringList>(property(watcherService, watcherPath, watcherService,
                                            QStringLiteral("RegisteredStatusNotifierItems")));
}

std::optional<Item> itemOf(qint64 processId, int timeoutMs) {
    std::optional<Item> found;
    // The last attempt's result is kept, so a timeout gives nullopt.
    processEventsUntil([&] { return (found = registeredBy(processId)).has_value(); }, timeoutMs);
    return found;
}

std::vector<MenuEntry> menu(const Item& item) {
    // Every level, every property.
    const QDBusMessage reply = callMenu(item, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    std::vector<MenuEntry> entries;
    // Any other reply, an error included, gives an empty menu.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        collect(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

std::optional<MenuEntry> menuEntry(const Item& item, const QString& label) {
    // Labels are compared after the mnemonic is removed; among duplicate labels, the first in menu
    // order wins.
    for (const MenuEntry& entry : menu(item))
        if (entry.label == label)
            return entry;
    return std::nullopt;
}

bool click(const Item& item, const QString& label) {
    const std::optional<MenuEntry> entry = menuEntry(item, label);
    if (!entry)
        return false;
    // The event's data as libdbusmenu's hosts send it with a click: the number 0.
    const QDBusMessage reply =
        callMenu(item, QStringLiteral("Event"),
                 {entry->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                  uint(QDateTime::currentSecsSinceEpoch())});
    // False when the label is not in the menu or the call fails.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariant itemProperty(const Item& item, const QString& name) {
    return property(item.service, item.path, itemInterface, name);
}

QList<QSize> iconPixmapSizes(const Item& item) {
    // a(iiay): width, height and the ARGB32 bytes of each image.
    const QDBusArgument images = itemProperty(item, QStringLiteral("IconPixmap")).value<QDBusArgument>();
    QList<QSize> sizes;
    images.beginArray();
    while (!images.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        images.beginStructure();
        images >> width >> height >> bytes;
        images.endStructure();
        // An image whose byte count does not match is skipped: 22×22 needs 22 × 22 × 4 = 1936
        // bytes.
        if (bytes.size() == qsizetype(width) * height * 4)
            sizes << QSize(width, height);
    }
    images.endArray();
    return sizes;
}

bool activate(const Item& item, int x, int y) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(item.service, item.path, itemInterface, QStringLiteral("Activate"));
    // The position is passed on as given; only a normal reply counts as success.
    call << x << y;
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

} // namespace StatusNotifierTray
