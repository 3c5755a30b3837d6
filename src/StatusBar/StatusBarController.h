#pragma once

#include "Models/WatchState.h"
#include "StatusBar/TrayMenu.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AboutWindow;
class QAction;
class QSystemTrayIcon;
class ScreenRecordingPermission;

// The application's tray icon and its menu. The icon shows the watching state; the menu starts, stops and
// pauses watching, offers the screen-recording permission while it is missing, shows the toggle shortcut,
// and opens the preferences and About windows. It takes no decision itself: its entries call the
// callbacks, and update() tells it each new state. Main thread only.
class StatusBarController : public QObject {
    Q_OBJECT

public:
    static const QString permissionTitle;
    static const QString shortcutPrefix;

    explicit StatusBarController(std::shared_ptr<ScreenRecordingPermission> permission);
    ~StatusBarController() override;

    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<void()> onPause;
    std::function<void()> onOpenPreferences;
    std::function<std::optional<QString>()> shortcutHint;

    void update(WatchState state);

    WatchState state() const { return m_state; }
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    QMenu* menu() const { return m_menu.get(); }
    // Absent until "About Sorvane" is first chosen.
    AboutWindow* aboutWindow() const { return m_aboutWindow.get(); }

    // The first entry of `menu` whose action is `action` ("startWatching", ...), or null.
    static QAction* item(const QMenu* menu, const QString& action);

protected:
    // Redraws the icon when the application's palette changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    QAction* addEntry(const QString& title, const QString& action, void (StatusBarController::*handler)());
    void refreshIcon();
    void refreshMenuState();
    void refreshPermissionUI();
    void refreshShortcutHint();
    void menuWillOpen();

    void handlePermissionAction();
    void startWatching();
    void stopWatching();
    void pauseWatching();
    void openPreferences();
    void openAbout();
    void quit();

    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<TrayMenu> m_menu;
    std::shared_ptr<ScreenRecordingPermission> m_permission;
    QAction* m_permissionItem = nullptr;
    QAction* m_permissionSeparator = nullptr;
    QAction* m_shortcutItem = nullptr;
    WatchState m_state = WatchState::stopped;
    std::unique_ptr<AboutWindow> m_aboutWindow;
};
