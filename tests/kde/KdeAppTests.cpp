// Sorvane on a headless KDE Plasma desktop (tools/headless-kde): its item in Plasma's system-tray applet,
// the menu that the applet reads and clicks over DBusMenu, watching with the screen cast the desktop granted
// before (no sharing dialog), and the toggle key bound through KDE's GlobalShortcuts portal.
// KWin's virtual output sends a screen cast no frames, so no code reaches a popup here.
#include "GlobalAccel.h"
#include "KdeDesktop.h"
#include "support/ChildProcess.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/StatusNotifierTray.h"

#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

using StatusNotifierTray::MenuEntry;

const QString startWatching = QStringLiteral("Start Watching");
const QString stopWatching = QStringLiteral("Stop Watching");
const QString quit = QStringLiteral("Quit");

// The patches of dark pixels in `area`, side by side (columns without a dark pixel part them).
std::vector<QRect> darkPatches(const QImage& shot, const QRect& area) {
    std::vector<QRect> patches;
    int lastDarkColumn = -100;
    const QRect inside = area & shot.rect();
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (qGray(shot.pixel(x, y)) >= 96)
                continue;
            if (x - lastDarkColumn > 4)
                patches.emplace_back();
            patches.back() |= QRect(x, y, 1, 1);
            lastDarkColumn = x;
        }
    }
    return patches;
}

// Whether the tray applet's window (below its title bar) shows an icon: a dark patch of an icon's size (the
// applet's own expander arrow is smaller).
bool appletShowsAnIcon(const QRect& applet, const QString& screenshotName) {
    const QRect content = applet.adjusted(0, 40, 0, 0);
    for (const QRect& patch : darkPatches(KdeDesktop::screenshot(screenshotName), content))
        if (patch.width() >= 14 && patch.height() >= 14 && patch.width() <= 64 && patch.height() <= 64)
            return true;
    return false;
}

QStringList labels(const std::vector<MenuEntry>& entries) {
    QStringList all;
    for (const MenuEntry& entry : entries)
        all << entry.label;
    return all;
}

bool isEnabled(const StatusNotifierTray::Item& item, const QString& label) {
    const std::optional<MenuEntry> entry = StatusNotifierTray::menuEntry(item, label);
    return entry && entry->enabled;
}

QStringList captions() {
    QStringList all;
    for (const KdeDesktop::Window& window : KdeDesktop::windows())
        all << window.className + QLatin1Char(' ') + window.caption;
    return all;
}

// The XWayland window with this exact title (Sorvane's windows go through XWayland), or 0.
quint64 x11WindowNamed(const QString& title) {
    const ProcessResult found =
        runProcess(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                               QLatin1Char('^') + QRegularExpression::escape(title) + u'$'});
    return QString::fromUtf8(found.standardOutput).section(QLatin1Char('\n'), 0, 0).toULongLong();
}

// The ICCCM state KWin gave the window: "Normal", "Iconic" (minimised) or "Withdrawn".
QString wmState(quint64 window) {
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    const ProcessResult shown =
        runProcess(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    return state.match(QString::fromUtf8(shown.standardOutput)).captured(1);
}

// Sorvane started as a user starts it, after the desktop's screen-cast grant was stored for it.
class SorvaneOnKde : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KdeDesktop::storeGrantedScreenCast()); }
    // Each test's Sorvane registers its shortcut afresh.
    void TearDown() override {
        app.reset();
        EXPECT_TRUE(GlobalAccel::forgetSorvane());
    }

    void launch() {
        app = std::make_unique<DesktopProcess>(QStringLiteral("sorvane"), QStringLiteral(SORVANE_EXECUTABLE),
                                               QStringList());
        ASSERT_TRUE(app->isRunning());
    }

    // The key the desktop bound for the toggle shortcut, as Sorvane logs it; empty when none within 30 s.
    QString waitForBoundKey() {
        static const QRegularExpression bound(
            QStringLiteral("Masaüstü kısayolu bağladı: toggle-watching = ([^\\n]*)"));
        QString key;
        processEventsUntil(
            [&] {
                key = bound.match(app->log()).captured(1);
                return !key.isEmpty();
            },
            30000);
        return key;
    }

    std::unique_ptr<DesktopProcess> app;
};

TEST_F(SorvaneOnKde, ItemShowsInPlasmasTrayAndItsMenuStartsWatchingWithoutADialog) {
    const std::optional<KdeDesktop::Window> applet =
        KdeDesktop::findWindow(QStringLiteral("org.kde.plasmawindowed"), true);
    ASSERT_TRUE(applet) << "Plasma's system-tray applet is not on screen";
    ASSERT_FALSE(appletShowsAnIcon(applet->geometry, QStringLiteral("applet-empty")));
    const QStringList windowsBefore = captions();

    launch();
    const std::optional<StatusNotifierTray::Item> item = StatusNotifierTray::itemOf(app->processId());
    ASSERT_TRUE(item) << "no StatusNotifierItem of Sorvane's process reached kded5's watcher";

    // The applet draws the icon.
    EXPECT_TRUE(processEventsUntil(
        [&] { return appletShowsAnIcon(applet->geometry, QStringLiteral("applet-with-icon")); }, 15000));

    // The menu as the applet reads it, with the entries' states.
    EXPECT_THAT(
        labels(StatusNotifierTray::menu(*item)),
        ::testing::IsSupersetOf({startWatching, stopWatching, QStringLiteral("Pause"),
                                 QStringLiteral("Preferences…"), QStringLiteral("About Sorvane"), quit}));
    EXPECT_TRUE(isEnabled(*item, startWatching));
    EXPECT_FALSE(isEnabled(*item, stopWatching));

    // "Start Watching" clicked in the applet: the stored grant starts the screen cast, no dialog opens.
    ASSERT_TRUE(StatusNotifierTray::click(*item, startWatching));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return app->log().contains(QStringLiteral("Ekran yakalama başladı (1920x1080, kare 1920x1080)"));
        },
        20000))
        << app->log().toStdString();
    EXPECT_EQ(captions(), windowsBefore) << "a window opened while watching started";
    EXPECT_TRUE(processEventsUntil([&] { return isEnabled(*item, stopWatching); }));
    EXPECT_FALSE(isEnabled(*item, startWatching));

    // "Quit" ends the application, and its icon leaves the applet.
    ASSERT_TRUE(StatusNotifierTray::click(*item, quit));
    EXPECT_EQ(app->waitForExit(15000), 0);
    EXPECT_TRUE(processEventsUntil(
        [&] { return !appletShowsAnIcon(applet->geometry, QStringLiteral("applet-after-quit")); }, 15000));
}

TEST_F(SorvaneOnKde, DesktopBindsTheToggleKeyAndItsShortcutStartsWatching) {
    launch();
    const QString key = waitForBoundKey();
    ASSERT_FALSE(key.isEmpty()) << app->log().toStdString();
    std::cout << "KDE bound the toggle key to " << key.toStdString() << "\n";
    RecordProperty("boundKey", key.toStdString());
    const std::optional<QString> component = GlobalAccel::liveSorvaneComponent();
    ASSERT_TRUE(component) << "no active kglobalaccel component of Sorvane's portal session";
    EXPECT_NE(GlobalAccel::toggleKeys(*component), QList<int>{0}) << "the session holds no key";
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));

    // The shortcut fires as when its key is typed: watching starts with the stored grant, no dialog.
    const QStringList windowsBefore = captions();
    ASSERT_TRUE(GlobalAccel::pressToggle(*component));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching"))) << app->log().toStdString();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return app->log().contains(QStringLiteral("Ekran yakalama başladı (1920x1080, kare 1920x1080)"));
        },
        20000));
    EXPECT_TRUE(processEventsUntil([&] { return captions() == windowsBefore; }, 10000))
        << "a window stayed open after watching started";
    ASSERT_TRUE(GlobalAccel::pressToggle(*component));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
}

// Waits for typed Shift+Super+2 to reach the shortcut: KWin 5.27 sees Meta+@, the portal bound Meta+Shift+2.
TEST_F(SorvaneOnKde, DISABLED_TypedToggleKeyStartsWatching) {
    launch();
    ASSERT_FALSE(waitForBoundKey().isEmpty()) << app->log().toStdString();
    ASSERT_TRUE(KdeDesktop::fakeInput(
        {QStringLiteral("chord"), QStringLiteral("42"), QStringLiteral("125"), QStringLiteral("3")}));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching"))) << app->log().toStdString();
}

// Each start with the same key opens a session of the same token, so KDE's portal reuses the component that
// holds the key.
TEST_F(SorvaneOnKde, ToggleKeyStaysBoundAcrossRestarts) {
    for (int run = 1; run <= 2; ++run) {
        launch();
        ASSERT_FALSE(waitForBoundKey().isEmpty()) << "run " << run << ": " << app->log().toStdString();
        std::optional<QString> component;
        ASSERT_TRUE(processEventsUntil(
            [&] { return (component = GlobalAccel::liveSorvaneComponent()).has_value(); }));
        EXPECT_NE(GlobalAccel::toggleKeys(*component), QList<int>{0}) << "run " << run << " holds no key";
        EXPECT_EQ(GlobalAccel::sorvaneComponents(), QStringList{*component}) << "run " << run;
        app.reset();
    }
}

// A component that an earlier Sorvane (of a random token) left holds the key: KDE gives Sorvane's shortcut
// none although its portal reports the key asked for, and Sorvane says so instead of claiming the key.
TEST_F(SorvaneOnKde, KeyHeldByALeftoverComponentIsNotClaimed) {
    ASSERT_TRUE(GlobalAccel::holdToggleKey(QStringLiteral("sorvane4242"),
                                           (Qt::META | Qt::SHIFT | Qt::Key_2).toCombined()));
    launch();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return app->log().contains(
                QStringLiteral("Masaüstü kısayolu kaydetti ama tuş vermedi: toggle-watching"));
        },
        30000))
        << app->log().toStdString();
    EXPECT_FALSE(app->log().contains(QStringLiteral("Masaüstü kısayolu bağladı")))
        << app->log().toStdString();
}

// KWin restores the minimised preferences window when Sorvane asks for it again, and makes it the active one.
TEST_F(SorvaneOnKde, AMinimisedPreferencesWindowComesBackOnRequest) {
    const QString title = QStringLiteral("Sorvane Ayarları");
    launch();
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
    ASSERT_TRUE(ControlObject::call(QStringLiteral("OpenPreferences")));
    quint64 window = 0;
    ASSERT_TRUE(processEventsUntil([&] { return (window = x11WindowNamed(title)) != 0; }, 20000));
    const auto inFront = [&] {
        const std::optional<KdeDesktop::Window> shown = KdeDesktop::findWindow(title);
        return wmState(window) == QLatin1String("Normal") && shown && shown->active;
    };
    ASSERT_TRUE(processEventsUntil(inFront, 20000)) << captions().join(u'\n').toStdString();

    for (const bool secondStart : {false, true}) {
        SCOPED_TRACE(secondStart ? "a second sorvane" : "sorvane preferences");
        runProcess(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
        ASSERT_TRUE(processEventsUntil([&] { return wmState(window) == QLatin1String("Iconic"); }, 20000));
        const ProcessResult request =
            runProcess(QStringLiteral(SORVANE_EXECUTABLE),
                       secondStart ? QStringList() : QStringList{QStringLiteral("preferences")});
        EXPECT_EQ(request.exitCode, 0) << request.standardError.toStdString();
        EXPECT_TRUE(processEventsUntil(inFront, 20000)) << wmState(window).toStdString() << "\n"
                                                        << captions().join(u'\n').toStdString();
        KdeDesktop::screenshot(secondStart ? QStringLiteral("preferences-restored-second-start")
                                           : QStringLiteral("preferences-restored"));
    }
}

} // namespace
