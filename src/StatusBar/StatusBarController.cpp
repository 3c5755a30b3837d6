#include "StatusBar/StatusBarController.h"

#include "Services/Permissions/ScreenRecordingPermission.h"
#include "StatusBar/StatusItemIconProvider.h"
#include "Views/About/AboutWindow.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QSystemTrayIcon>

const QString StatusBarController::permissionTitle = QStringLiteral("⚠️ Ekran Kaydı İzni Ver…");
const QString StatusBarController::shortcutPrefix = QStringLiteral("Aç/Kapat kısayolu: ");

StatusBarController::StatusBarController(std::shared_ptr<ScreenRecordingPermission> permission)
    : m_statusItem(std::make_unique<QSystemTrayIcon>())
    , m_permission(std::move(permission)) {
    buildMenu();
    refreshIcon();
    refreshMenuState();
    refreshPermissionUI();
    // Trays open the menu on a right click; a left click opens it too, as a menu-bar item would.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    m_menu->popup(QCursor::pos());
            });
    qApp->installEventFilter(this);
    m_statusItem->show();
}

StatusBarController::~StatusBarController() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void StatusBarController::buildMenu() {
    m_menu = std::make_unique<TrayMenu>();
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusBarController::menuWillOpen);

    m_permissionItem = addEntry(permissionTitle, QStringLiteral("handlePermissionAction"),
                                &StatusBarController::handlePermissionAction);
    m_permissionSeparator = m_menu->addSeparator();
    addEntry(QStringLiteral("Start Watching"), QStringLiteral("startWatching"),
             &StatusBarController::startWatching);
    addEntry(QStringLiteral("Stop Watching"), QStringLiteral("stopWatching"),
             &StatusBarController::stopWatching);
    addEntry(QStringLiteral("Pause"), QStringLiteral("pauseWatching"), &StatusBarController::pauseWatching);
    m_shortcutItem = m_menu->addAction(QString());
    m_shortcutItem->setEnabled(false);
    m_shortcutItem->setVisible(false);
    m_menu->addSeparator();
    QAction* preferences = addEntry(QStringLiteral("Preferences…"), QStringLiteral("openPreferences"),
                                    &StatusBarController::openPreferences);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addEntry(QStringLiteral("About Sorvane"), QStringLiteral("openAbout"), &StatusBarController::openAbout);
    m_menu->addSeparator();
    QAction* quitItem = addEntry(QStringLiteral("Quit"), QStringLiteral("quit"), &StatusBarController::quit);
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* action : {preferences, quitItem})
        action->setShortcutVisibleInContextMenu(true);
    m_statusItem->setContextMenu(m_menu.get());
}

QAction* StatusBarController::addEntry(const QString& title, const QString& action,
                                       void (StatusBarController::*handler)()) {
    QAction* entry = m_menu->addAction(title);
    entry->setObjectName(action);
    connect(entry, &QAction::triggered, this, handler);
    return entry;
}

QAction* StatusBarController::item(const QMenu* menu, const QString& action) {
    for (QAction* entry : menu->actions()) {
        if (!entry->objectName().isEmpty() && entry->objectName() == action)
            return entry;
    }
    return nullptr;
}

void StatusBarController::update(WatchState state) {
    if (state == m_state)
        return;
    m_state = state;
    refreshIcon();
    refreshMenuState();
}

void StatusBarController::refreshIcon() {
    m_statusItem->setIcon(StatusItemIconProvider::image(m_state, StatusItemIconProvider::panelTint()));
    m_statusItem->setToolTip(StatusItemIconProvider::accessibilityDescription(m_state));
}

void StatusBarController::refreshMenuState() {
    if (!m_menu)
        return;
    if (QAction* start = item(m_menu.get(), QStringLiteral("startWatching")))
        start->setEnabled(m_state != WatchState::watching);
    if (QAction* stop = item(m_menu.get(), QStringLiteral("stopWatching")))
        stop->setEnabled(m_state != WatchState::stopped);
    if (QAction* pause = item(m_menu.get(), QStringLiteral("pauseWatching")))
        pause->setEnabled(m_state == WatchState::watching);
}

void StatusBarController::refreshPermissionUI() {
    const bool granted = m_permission->isGranted();
    m_permissionItem->setVisible(!granted);
    m_permissionSeparator->setVisible(!granted);
}

void StatusBarController::refreshShortcutHint() {
    const std::optional<QString> hint = shortcutHint ? shortcutHint() : std::nullopt;
    if (!hint) {
        m_shortcutItem->setVisible(false);
        return;
    }
    m_shortcutItem->setText(shortcutPrefix + *hint);
    m_shortcutItem->setVisible(true);
}

void StatusBarController::menuWillOpen() {
    refreshPermissionUI();
    refreshShortcutHint();
}

bool StatusBarController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        refreshIcon();
    return QObject::eventFilter(watched, event);
}

void StatusBarController::handlePermissionAction() {
    m_permission->request([self = QPointer(this)](bool granted) {
        if (!self)
            return;
        if (granted)
            self->refreshPermissionUI();
        else
            self->m_permission->openSystemSettings();
    });
}

void StatusBarController::startWatching() {
    if (onStart)
        onStart();
}

void StatusBarController::stopWatching() {
    if (onStop)
        onStop();
}

void StatusBarController::pauseWatching() {
    if (onPause)
        onPause();
}

void StatusBarController::openPreferences() {
    if (onOpenPreferences)
        onOpenPreferences();
}

void StatusBarController::openAbout() {
    if (!m_aboutWindow)
        m_aboutWindow = std::make_unique<AboutWindow>();
    m_aboutWindow->show();
    m_aboutWindow->raise();
    m_aboutWindow->activateWindow();
}

void StatusBarController::quit() {
    QCoreApplication::quit();
}
