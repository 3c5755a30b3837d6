#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The tray as a StatusNotifierHost sees it (a panel's tray applet, GNOME's AppIndicator extension): the items
// registered with org.kde.StatusNotifierWatcher and the menus they export over DBusMenu.
namespace StatusNotifierTray {

// An item as a host reaches it: its bus name and its menu's object path.
struct Item {
    QString service;
    QString menuPath;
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

} // namespace StatusNotifierTray
