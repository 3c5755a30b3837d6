#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

// The tray as a StatusNotifierHost sees it (a panel's tray applet, GNOME's AppIndicator extension): the items
// registered with org.kde.StatusNotifierWatcher and the menus they export over DBusMenu.
namespace StatusNotifierTray {

// An item as a host reaches it: its bus name, its object path and its menu's object path.
struct Item {
    QString service;
    QString menuPath;
    QString path = QStringLiteral("/StatusNotifierItem");
};

struct MenuEntry {
    int id = 0;
    QString label; // without the mnemonic marks
    bool enabled = true;
    bool visible = true;
};

// Whether a StatusNotifierWatcher answers (it runs and has finished starting).
bool watcherAnswers();
// The watcher's entries, as it lists them.
QStringList registeredItems();
// The item that the process registered with the watcher, once it is there (within `timeoutMs`).
std::optional<Item> itemOf(qint64 processId, int timeoutMs = 20000);

// The item's menu as a host reads it (GetLayout): the entries of every level in order, without separators.
std::vector<MenuEntry> menu(const Item& item);
// The menu entry with this label, if the item's menu has one.
std::optional<MenuEntry> menuEntry(const Item& item, const QString& label);
// Clicks the menu entry with this label as a host does (Event "clicked"); false when that failed.
bool click(const Item& item, const QString& label);

// One of the item's org.kde.StatusNotifierItem properties (IconName, IconPixmap, ...); invalid when it could
// not be read.
QVariant itemProperty(const Item& item, const QString& name);
// The sizes of the item's IconPixmap images.
QList<QSize> iconPixmapSizes(const Item& item);
// A left click on the item as a host passes it on (Activate at a place on the screen); false when the
// call failed.
bool activate(const Item& item, int x, int y);

} // namespace StatusNotifierTray
