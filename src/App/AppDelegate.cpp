/*
 * On launch, publishes the remote commands, then builds and starts the environment, and makes sure
 * the user can reach it. While no tray is present, a 250 ms timer counts up to trayWaitMs. If it
 * gives up, it sets noTrayNotice and opens the preferences. A tray that appears at any later time
 * clears the notice.
 */
#include "App/AppDelegate.h"

#include "App/AppEnvironment.h"
#include "App/RemoteControlService.h"
#include "StatusBar/StatusBarController.h"
#include "Utilities/Log.h"
#include "Views/Preferences/PreferencesWindowController.h"

#include <QDBusConnection>

const QString AppDelegate::noTrayNotice = QStringLiteral(
    "Sistem tepsisi bulunamadığı için Sorvane bu pencereyle açıldı. Tepsi menüsü olmadan taramayı aç/kapat "
    "kısayoluyla ya da terminalde \"sorvane start\" komutuyla başlatabilirsin (\"sorvane stop\" durdurur). "
    "Tepsi için: GNOME'da gnome-shell-extension-appindicator paketini kurup AppIndicator uzantısını aç; KDE "
    "Plasma, Xfce, Cinnamon, MATE ve LXQt panellerinin tepsisi vardır, i3 ve sway'de bir tepsi (i3bar, "
    "waybar'ın tray modülü, trayer) çalıştır.");

namespace {
constexpr int trayPollMs = 250;
}

AppDelegate::AppDelegate(ServicesFactory makeServices)
    : m_makeServices(std::move(makeServices)) {
    m_trayPoll.setInterval(trayPollMs);
    connect(&m_trayPoll, &QTimer::timeout, this, &AppDelegate::checkSystemTray);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // A second call returns here, so the bus object and the environment are built only once.
    if (m_environment)
        return;
    // Published first: calls that arrive while the environment is being built wait on the bus for it.
    m_remoteControl = std::make_unique<RemoteControlService>();
    if (!m_remoteControl->publish(QDBusConnection::sessionBus()))
        qCCritical(Log::app()).noquote() << QStringLiteral("D-Bus komutları yayımlanamadı");
    std::shared_ptr<AppEnvironment> environment = AppEnvironment::create(m_makeServices());
    m_remoteControl->setEnvironment(environment);
    environment->start();
    // Stored only after start() returns, so environment() is still null while start runs.
    m_environment = std::move(environment);
    qCInfo(Log::app()).noquote() << QStringLiteral("Uygulama başlatıldı");
    waitForSystemTray();
}

// The tray may come up a little after the application at login; the icon goes to it whenever it comes.
void AppDelegate::waitForSystemTray() {
    StatusBarController& statusBar = m_environment->statusBar();
    // This stays connected after polling stops, so a tray that appears after the window was opened
    // still clears its notice.
    connect(&statusBar, &StatusBarController::traysChanged, this, [this] {
        if (m_environment->statusBar().hasTray())
            m_environment->preferences().setNotice(QString());
    });
    if (statusBar.hasTray())
        return;
    m_trayWaitedMs = 0;
    m_trayPoll.start();
}

void AppDelegate::checkSystemTray() {
    // Counts ticks, not real time. With 250 ms ticks the 20th tick reaches 5000, fails the
    // less-than test against trayWaitMs and gives up.
    m_trayWaitedMs += trayPollMs;
    if (m_environment->statusBar().hasTray()) {
        m_trayPoll.stop();
        return;
    }
    if (m_trayWaitedMs < trayWaitMs)
        return;
    m_trayPoll.stop();
    qCInfo(Log::app()).noquote() << QStringLiteral("Sistem tepsisi bulunamadı; ayarlar penceresi açılıyor");
    m_environment->preferences().setNotice(noTrayNotice);
    m_environment->openPreferences();
}
