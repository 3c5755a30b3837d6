#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A StatusNotifierItem as the desktop's tray host sees it: registered with org.kde.StatusNotifierWatcher,
// its menu exported through DBusMenu (com.canonical.dbusmenu).
class StatusNotifierItem {
public:
    struct MenuEntry {
        int id = 0;
        QString label; // without the mnemonic marks
        bool visible = true;
        bool enabled = true;
    };

    // The items registered with the watcher, as it lists them.
    static QStringList registered();
    // The item that the process `processId` registered with the watcher, once it is there.
    static std::optional<StatusNotifierItem> registeredBy(qint64 processId, int timeoutMs = 20000);

    // The menu's top-level entries as the tray reads them (GetLayout).
    QList<MenuEntry> menu() const;
    std::optional<MenuEntry> entry(const QString& label) const;
    // Clicks an entry as the tray does: the DBusMenu "clicked" event.
    bool click(int id) const;

private:
    StatusNotifierItem(QString service, QString menuPath);

    QString m_service;
    QString m_menuPath;
};
