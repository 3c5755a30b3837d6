#pragma once

#include <QString>
#include <optional>
#include <vector>

// The tray as a StatusNotifierHost sees it: the watcher's items and the menus they export over DBusMenu.
namespace StatusNotifierTray {

// Whether kded5's StatusNotifierWatcher answers (it runs and has finished starting).
bool watcherAnswers();
// The watcher's entry ("SERVICE/PATH") for the item that the process registered, if any.
std::optional<QString> itemOf(qint64 processId);

struct MenuEntry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool visible = true;
};

// The item's menu as a host reads it (GetLayout), the entries of every level in order.
std::vector<MenuEntry> menu(const QString& item);
// The menu entry with this label, if the item's menu has one.
std::optional<MenuEntry> menuEntry(const QString& item, const QString& label);
// Clicks the menu entry with this label as a host does (Event "clicked"); false when that failed.
bool click(const QString& item, const QString& label);

} // namespace StatusNotifierTray
