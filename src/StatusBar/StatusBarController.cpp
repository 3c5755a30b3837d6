#include "StatusBar/StatusBarController.h"

#include "Services/Permissions/ScreenRecordingPermission.h"
#include "StatusBar/StatusItemIconProvider.h"
#include "Views/AboutWindow.h"
#include "Views/Panels/OrdinaryWindow.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QSystemTrayIcon>

const QString StatusBarController::permissionTitle = QStringLiteral("⚠️ Ekran Kaydı İzni Ver…");
const QString StatusBarController::shortcutPrefix = QStringLiteral("Aç/Kapat kısayolu: ");

namespace {
// How often, and how many times, the panel's colour is looked for around a newly docked icon.
constexpr int panelSamplingMs = 250;
constexpr int panelSamplingTries = 40;
// The side of an icon in an XEmbed tray, in the screen's pixels, before the tray sizes it.
constexpr qreal trayIconPixels = 22;
} // namespace

StatusBarController::StatusBarController(std::shared_ptr<ScreenRecordingPermission> permission,
                                         std::unique_ptr<TrayHostWatching> trays)
    : m_trays(std::move(trays))
    , m_permission(std::move(permission)) {
    buildMenu();
    refreshMenuState();
    refreshPermissionUI();
    refreshShortcutHint();
    m_panelSampling.setInterval(panelSamplingMs);
    connect(&m_panelSampling, &QTimer::timeout, this, &StatusBarController::samplePanel);
    qApp->installEventFilter(this);
    if (m_trays) {
        connect(m_trays.get(), &TrayHostWatching::traysChanged, this,
                &StatusBarController::handleTraysChanged);
        connect(m_trays.get(), &TrayHostWatching::iconColourChanged, this, &StatusBarController::refreshIcon);
    }
    if (hasTray())
        showInTray();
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
}

bool StatusBarController::hasTray() const {
    return !m_trays || m_trays->hasTray();
}

void StatusBarController::showInTray() {
    if (!m_protocolChosen) {
        m_protocolChosen = true;
        m_overStatusNotifier = QGuiApplication::platformName() != QLatin1String("xcb") ||
                               (m_trays && m_trays->hasStatusNotifierHost());
    }
    // The old icon leaves its tray before the new one arrives.
    m_statusItem.reset();
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setContextMenu(m_menu.get());
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, &StatusBarController::handleActivation);
    m_panelColour.reset();
    refreshIcon();
    m_statusItem->show();
    if (!m_overStatusNotifier) {
        m_panelSamples = 0;
        m_panelSampling.start();
    }
}

void StatusBarController::handleTraysChanged() {
    if (hasTray()) {
        showInTray();
    } else if (m_statusItem) {
        refreshIcon(); // a colour asked for by a tray that went away no longer holds
    }
    emit traysChanged();
}

// An XEmbed tray (trayer, Xfce's and LXQt's panels) passes a left click on the icon as a click; the menu then
// opens under the pointer, which is on the icon. A StatusNotifierItem host passes it as Activate: the host
// shows the same menu on a right click, and a menu of our own popped up there would be a stray window at a
// place the host does not know (under Wayland the pointer's place is not even known), so it does nothing.
void StatusBarController::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger && !m_overStatusNotifier)
        m_menu->popup(QCursor::pos());
}

// Until the tray has docked the icon its place is unknown; once it has, the panel shows through its edges.
void StatusBarController::samplePanel() {
    if (!m_statusItem || ++m_panelSamples > panelSamplingTries) {
        m_panelSampling.stop();
        return;
    }
    const QRect geometry = m_statusItem->geometry();
    if (geometry.isEmpty())
        return;
    m_panelSampling.stop();
    m_panelColour = StatusItemIconProvider::panelColourBehind(geometry);
    refreshIcon();
}

QColor StatusBarController::iconTint() const {
    if (const std::optional<QColor> asked = m_trays ? m_trays->iconColour() : std::nullopt)
        return *asked;
    if (m_panelColour)
        return StatusItemIconProvider::contrastingTint(*m_panelColour);
    return StatusItemIconProvider::panelTint(m_overStatusNotifier);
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
    if (!m_statusItem)
        return;
    m_statusItem->setIcon(StatusItemIconProvider::image(m_state, iconTint()));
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
    auto* widget = event->type() == QEvent::WinIdChange ? qobject_cast<QWidget*>(watched) : nullptr;
    if (widget && widget->objectName() == QLatin1String("QSystemTrayIconSys"))
        letTraySizeIcon(widget);
    return QObject::eventFilter(watched, event);
}

// Qt's window for an icon in an XEmbed tray asks to be at least 22 × 22 of its own pixels, which are 44 × 44
// of the screen's at a scale of 2 (QT_SCALE_FACTOR=2, Xft.dpi 192), and trayer takes the width it asks for
// with the height of its icons: a 44 × 22 slot. Asked for the 22 × 22 screen pixels that trays expect of an
// icon, it gets a square one. Set once its window exists, before the tray is asked to take it.
void StatusBarController::letTraySizeIcon(QWidget* iconWindow) {
    const int side = qRound(trayIconPixels / iconWindow->devicePixelRatioF());
    iconWindow->setMinimumSize(side, side);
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
    OrdinaryWindow::bringToFront(*m_aboutWindow);
}

void StatusBarController::quit() {
    QCoreApplication::quit();
}
