// End to end on a headless Wayland desktop: with the KDE portal back end and kglobalaccel (GlobalShortcuts),
// and with the wlroots back end alone (no GlobalShortcuts).
#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Platform/Portal/PortalHotKeyBackEnd.h"
#include "Services/HotKey/GlobalHotKeyManager.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Presses the shortcut the way kglobalaccel does when its key is typed.
bool pressInKglobalaccel(const QString& sessionHandle) {
    // The kglobalaccel component is named after the last segment of the session handle; a handle
    // ending in "/abc" gives "/component/abc".
    const QString component = QStringLiteral("/component/") + sessionHandle.section(QLatin1Char('/'), -1);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), component,
                                                       QStringLiteral("org.kde.kglobalaccel.Component"),
                                                       QStringLiteral("invokeShortcut"));
    call << PortalGlobalShortcuts::shortcutId;
    // True only for a normal method reply; an error reply, such as for an unknown component, gives
    // false.
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

TEST(PortalGlobalShortcutsKde, BoundShortcutPressedCallsOnPressedOnTheMainThread) {
    LogCapture log;
    PortalGlobalShortcuts shortcuts;
    int pressed = 0;
    shortcuts.onPressed = [&] {
        // The press callback must run on the application's main thread, whatever thread the bus
        // signal arrives on.
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        ++pressed;
    };
    ASSERT_TRUE(shortcuts.registerCombo(QStringLiteral("LOGO+SHIFT+2")));
    // Registration answers at once, but binding goes on asynchronously; the status stays pending
    // until the portal answers.
    ASSERT_TRUE(processEventsUntil(
        [&] { return shortcuts.status() != PortalGlobalShortcuts::Status::pending; }, 60000));
    ASSERT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::active)
        << shortcuts.errorText().toStdString();
    // boundTrigger holds what the desktop made of the requested combination.
    EXPECT_FALSE(shortcuts.boundTrigger().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("App: Masaüstü kısayolu bağladı: toggle-watching = ")));

    ASSERT_TRUE(pressInKglobalaccel(shortcuts.sessionHandle()));
    EXPECT_TRUE(processEventsUntil([&] { return pressed == 1; }, 30000));

    // Registering another combination replaces the session with one of another token: KDE names the
    // session's component after it, and a component keeps the key it was given.
    const QString oldSession = shortcuts.sessionHandle();
    ASSERT_TRUE(shortcuts.registerCombo(QStringLiteral("CTRL+ALT+Q")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return shortcuts.status() != PortalGlobalShortcuts::Status::pending; }, 60000));
    ASSERT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::active);
    // A new session handle means a new component, so the press below reaches the new binding.
    EXPECT_NE(shortcuts.sessionHandle(), oldSession);
    ASSERT_TRUE(pressInKglobalaccel(shortcuts.sessionHandle()));
    EXPECT_TRUE(processEventsUntil([&] { return pressed == 2; }, 30000));

    shortcuts.unregister();
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unregistered);
}

TEST(PortalGlobalShortcutsKde, HotKeyManagerOverThePortalCallsOnPressed) {
    LogCapture log;
    // The reference is taken before the back end moves into the manager. Moving the unique_ptr
    // leaves the object where it is, so the reference stays valid while the manager owns it.
    auto backEnd = std::make_unique<PortalHotKeyBackEnd>();
    const PortalGlobalShortcuts& shortcuts = backEnd->shortcuts();
    const auto manager = GlobalHotKeyManager::create(std::move(backEnd));
    int pressed = 0;
    manager->onPressed = [&] {
        ++pressed;
    };

    // The default toggle, LOGO+SHIFT+2 in portal terms, is logged as Shift+Super+2.
    ASSERT_TRUE(manager->registerHotKey(KeyCombo::defaultToggle()));
    EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol aktif: Shift+Super+2")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return shortcuts.status() != PortalGlobalShortcuts::Status::pending; }, 60000));
    ASSERT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::active)
        << shortcuts.errorText().toStdString();
    // What the desktop made of LOGO+SHIFT+2 is logged.
    EXPECT_TRUE(log.contains(QStringLiteral("App: Masaüstü kısayolu bağladı: toggle-watching = ")));

    ASSERT_TRUE(pressInKglobalaccel(shortcuts.sessionHandle()));
    EXPECT_TRUE(processEventsUntil([&] { return pressed == 1; }, 30000));

    manager->unregisterHotKey();
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unregistered);
}

TEST(PortalGlobalShortcutsWithoutInterface, HotKeyManagerReportsTheMissingPortal) {
    LogCapture log;
    auto backEnd = std::make_unique<PortalHotKeyBackEnd>();
    const PortalGlobalShortcuts& shortcuts = backEnd->shortcuts();
    const auto manager = GlobalHotKeyManager::create(std::move(backEnd));
    // Without a GlobalShortcuts interface, registration fails synchronously.
    EXPECT_FALSE(manager->registerHotKey(KeyCombo::defaultToggle()));
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_TRUE(log.contains(
        QStringLiteral("App: Kısayol kaydedilemedi: Shift+Super+2 (masaüstü genel kısayol sunmuyor)")));
    // Nothing of the attempt is left waiting for a portal.
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unregistered);
}

TEST(PortalGlobalShortcutsWithoutInterface, RegistrationFailsAtOnceWithTheReason) {
    PortalGlobalShortcuts shortcuts;
    EXPECT_FALSE(shortcuts.registerCombo(QStringLiteral("LOGO+SHIFT+2")));
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unavailable);
    // The error text names the missing GlobalShortcuts interface.
    EXPECT_TRUE(shortcuts.errorText().contains(QStringLiteral("GlobalShortcuts")));
}

} // namespace
