// End to end on a headless Wayland desktop: with the KDE portal back end and kglobalaccel (GlobalShortcuts),
// and with the wlroots back end alone (no GlobalShortcuts).
#include "Platform/Portal/PortalGlobalShortcuts.h"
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
    // The component path is built from the last segment of the session handle: a handle "/x/y/abc"
    // gives "/component/abc".
    const QString component = QStringLiteral("/component/") + sessionHandle.section(QLatin1Char('/'), -1);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), component,
                                                       QStringLiteral("org.kde.kglobalaccel.Component"),
                                                       QStringLiteral("invokeShortcut"));
    call << PortalGlobalShortcuts::shortcutId;
    // True only when D-Bus returns a reply, not an error.
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

TEST(PortalGlobalShortcutsKde, BoundShortcutPressedCallsOnPressedOnTheMainThread) {
    LogCapture log;
    PortalGlobalShortcuts shortcuts;
    int pressed = 0;
    shortcuts.onPressed = [&] {
        // onPressed must run on the main thread even though the press arrives over D-Bus.
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        ++pressed;
    };
    ASSERT_TRUE(shortcuts.registerCombo(QStringLiteral("LOGO+SHIFT+2")));
    // Waits up to 60 s for the status to leave pending. The status must then be active; otherwise
    // errorText is printed with the failure.
    ASSERT_TRUE(processEventsUntil(
        [&] { return shortcuts.status() != PortalGlobalShortcuts::Status::pending; }, 60000));
    ASSERT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::active)
        << shortcuts.errorText().toStdString();
    EXPECT_FALSE(shortcuts.boundTrigger().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("App: Masaüstü kısayolu bağladı: toggle-watching = ")));

    ASSERT_TRUE(pressInKglobalaccel(shortcuts.sessionHandle()));
    // Allows up to 30 s for the press to travel through the event loop to onPressed.
    EXPECT_TRUE(processEventsUntil([&] { return pressed == 1; }, 30000));

    // Registering another combination replaces the session: the old one no longer reaches us.
    const QString oldSession = shortcuts.sessionHandle();
    ASSERT_TRUE(shortcuts.registerCombo(QStringLiteral("CTRL+ALT+Q")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return shortcuts.status() != PortalGlobalShortcuts::Status::pending; }, 60000));
    ASSERT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::active);
    EXPECT_NE(shortcuts.sessionHandle(), oldSession);
    ASSERT_TRUE(pressInKglobalaccel(shortcuts.sessionHandle()));
    EXPECT_TRUE(processEventsUntil([&] { return pressed == 2; }, 30000));

    shortcuts.unregister();
    // The status becomes unregistered at once, without processing any events.
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unregistered);
}

// With no GlobalShortcuts interface, registerCombo fails synchronously, the status is unavailable,
// and the error text names the missing interface.
TEST(PortalGlobalShortcutsWithoutInterface, RegistrationFailsAtOnceWithTheReason) {
    PortalGlobalShortcuts shortcuts;
    EXPECT_FALSE(shortcuts.registerCombo(QStringLiteral("LOGO+SHIFT+2")));
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unavailable);
    EXPECT_TRUE(shortcuts.errorText().contains(QStringLiteral("GlobalShortcuts")));
}

} // namespace
