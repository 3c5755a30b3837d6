#pragma once

#include "Models/WatchState.h"
#include "StatusBar/TrayHosts/TrayHostWatching.h"
#include "StatusBar/TrayMenu.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AboutWindow;
class QAction;
class ScreenRecordingPermission;

// The application's tray icon and its menu. The icon shows the watching state; the menu starts, stops and
// pauses watching, offers the screen-recording permission while it is missing, shows the toggle shortcut,
// and opens the preferences and About windows. It takes no decision itself: its entries call the
// callbacks, and update() tells it each new state. Main thread only.
//
// Qt settles on one tray protocol for the whole process when the first icon is made: StatusNotifierItem
// when a host is on the session bus then, XEmbed otherwise. So the icon is made only once a tray is there,
// and made anew whenever a tray comes, restarts or is replaced, so that it reaches the tray that runs now.
class StatusBarController : public QObject {
    Q_OBJECT

public:
    static const QString permissionTitle;
    static const QString shortcutPrefix;

    // Without `trays` the icon is made at once and never again.
    explicit StatusBarController(std::shared_ptr<ScreenRecordingPermission> permission,
                                 std::unique_ptr<TrayHostWatching> trays = nullptr);
    ~StatusBarController() override;

    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<void()> onPause;
    std::function<void()> onOpenPreferences;
    std::function<std::optional<QString>()> shortcutHint;

    void update(WatchState state);
    // Fills the shortcut line from `shortcutHint` now, so that the menu is complete when a tray asks for it
    // before it opens; called whenever the hot key is registered or released. Opening the menu does it too.
    void refreshShortcutHint();

    // Whether a tray is there to show the icon (always, without a watcher of the trays).
    bool hasTray() const;
    // Whether the icon goes to a StatusNotifierItem host rather than an XEmbed tray.
    bool isStatusNotifierItem() const { return m_overStatusNotifier; }

    WatchState state() const { return m_state; }
    // Absent until a tray is there.
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    QMenu* menu() const { return m_menu.get(); }
    // Absent until "About Sorvane" is first chosen.
    AboutWindow* aboutWindow() const { return m_aboutWindow.get(); }

    // The first entry of `menu` whose action is `action` ("startWatching", ...), or null.
    static QAction* item(const QMenu* menu, const QString& action);

signals:
    // A tray came, went or was replaced; the icon has been made anew for it.
    void traysChanged();

protected:
    // Redraws the icon when the application's palette changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInTray();
    void handleTraysChanged();
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    void samplePanel();
    static void letTraySizeIcon(QWidget* iconWindow);
    QColor iconTint() const;
    void buildMenu();
    QAction* addEntry(const QString& title, const QString& action, void (StatusBarController::*handler)());
    void refreshIcon();
    void refreshMenuState();
    void refreshPermissionUI();
    void menuWillOpen();

    void handlePermissionAction();
    void startWatching();
    void stopWatching();
    void pauseWatching();
    void openPreferences();
    void openAbout();
    void quit();

    std::unique_ptr<TrayHostWatching> m_trays;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    bool m_protocolChosen = false;
    bool m_overStatusNotifier = false;
    std::optional<QColor> m_panelColour; // sampled around the icon in an XEmbed tray
    QTimer m_panelSampling;
    int m_panelSamples = 0;
    std::unique_ptr<TrayMenu> m_menu;
    std::shared_ptr<ScreenRecordingPermission> m_permission;
    QAction* m_permissionItem = nullptr;
    QAction* m_permissionSeparator = nullptr;
    QAction* m_shortcutItem = nullptr;
    WatchState m_state = WatchState::stopped;
    std::unique_ptr<AboutWindow> m_aboutWindow;
};
