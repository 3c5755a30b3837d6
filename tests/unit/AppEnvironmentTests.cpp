// The environment's decisions with fakes at the desktop boundary: the screen-recording permission, the
// display stream, the hot-key service and the key characters. The settings are the real file in a scratch
// folder.
#include "App/AppEnvironment.h"
#include "Services/Settings/AppSettings.h"
#include "StatusBar/StatusBarController.h"
#include "Views/HUD/HUDController.h"
#include "Views/Preferences/PreferencesWindowController.h"
#include "support/EventLoop.h"
#include "support/FakeDisplayStream.h"
#include "support/FakeHotKeyBackEnd.h"
#include "support/FakePermission.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"
#include "support/VisiblePanels.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

namespace {

// Answers no character for every key code, so the environment gets no characters from the keyboard
// layout in these tests.
struct NoKeyCharacters : KeyCharacters {
    std::optional<QString> unmodifiedCharacters(quint32) override { return std::nullopt; }
};

// Each test gets a fresh scratch folder and fresh fakes; the environment exists only after launch.
// Tests that relaunch in a loop replace the fakes first, because launch hands the current pointers
// to the new environment and old counts would carry over.
class AppEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Moves the settings' standard file into the scratch folder, so store, forget and stored
        // edit the very file the app reads, and a test never touches the user's own settings.
        qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
        store(QStringLiteral("firstStartDone"), true); // a user who has been shown how to start
    }

    void TearDown() override {
        // Destroying the environment first lets its panels close; waiting until none is visible
        // keeps one test's notice out of the next test's visiblePanelTitles.
        environment.reset();
        processEventsUntil([] { return visiblePanelTitles().isEmpty(); });
    }

    // Stored settings, as the user's file would hold them before launch.
    void store(const QString& key, const QVariant& value) {
        // Each helper uses a short-lived QSettings on the INI file; it writes its change out when
        // destroyed, so a value stored here is in the file before launch reads it.
        QSettings(AppSettings::standardFilePath(), QSettings::IniFormat).setValue(key, value);
    }
    void forget(const QString& key) {
        QSettings(AppSettings::standardFilePath(), QSettings::IniFormat).remove(key);
    }
    QVariant stored(const QString& key) {
        return QSettings(AppSettings::standardFilePath(), QSettings::IniFormat).value(key);
    }

    void launch() {
        PlatformServices services;
        // The display pointer is copied at launch, so every stream this environment asks for is a
        // new FakeDisplayStream over that one FakeDisplay, and starts and running add up there.
        services.displayStreams = [display = display] {
            return std::make_unique<FakeDisplayStream>(display);
        };
        services.permission = permission;
        // The fake back end works on the shared hotKeys state, which is how tests read the
        // registered combo and press the key.
        services.hotKeys = std::make_unique<FakeHotKeyBackEnd>(hotKeys);
        services.keyCharacters = std::make_shared<NoKeyCharacters>();
        // Reassigning replaces any earlier environment, which is destroyed then unless a copy of
        // its pointer is held elsewhere.
        environment = AppEnvironment::create(std::move(services));
        environment->start();
    }

    // The environment and its status bar each get ten seconds to reach the state; the bar's state
    // is checked after the environment's.
    bool reaches(WatchState state) {
        return processEventsUntil([&] { return environment->state() == state; }, 10000) &&
               processEventsUntil([&] { return environment->statusBar().state() == state; }, 10000);
    }

    // Brings watching to `state` through the menu's commands.
    void bringTo(WatchState state) {
        // Stopped needs no command; callers stop watching before they call this.
        if (state == WatchState::stopped)
            return;
        // Paused is reached by way of watching, as a user would do it: start, wait for watching,
        // then pause.
        environment->startWatching();
        ASSERT_TRUE(reaches(WatchState::watching));
        if (state == WatchState::paused) {
            environment->pauseWatching();
            ASSERT_TRUE(reaches(WatchState::paused));
        }
    }

    // Emitting aboutToShow reads the menu as a user opening it would see it; the first shortcut
    // entry's text is returned, or an empty string when that entry is hidden or missing.
    QString shortcutEntry() {
        QMenu* menu = environment->statusBar().menu();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(StatusBarController::shortcutPrefix))
                return action->isVisible() ? action->text() : QString();
        }
        return {};
    }

    QTemporaryDir scratch;
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>();
    std::shared_ptr<FakeHotKeyBackEnd::State> hotKeys = std::make_shared<FakeHotKeyBackEnd::State>();
    std::shared_ptr<AppEnvironment> environment;
};

// The advice in hotKeyError when the default Shift+Super+2 is refused as taken; code 10, which the
// app does not know, gets the same words.
const QString takenDefault =
    QStringLiteral("Shift+Super+2 başka bir uygulama tarafından kullanılıyor. Farklı bir kısayol seç.");

// Without permission, launch asks once and never watches, even when the answer is yes; with
// permission, only autoStartWatching decides whether watching starts.
TEST_F(AppEnvironmentTest, LaunchStartsWatchingOnlyWithPermissionAndAutoStart) {
    struct Case {
        bool granted;
        bool autoStart;
        bool watches;
        int requests;
    };
    for (const Case& c : {Case{true, true, true, 0}, Case{true, false, false, 0}, Case{false, true, false, 1},
                          Case{false, false, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "granted " << c.granted << ", autoStartWatching " << c.autoStart);
        // New fakes for each case, because the environment from the previous case counted its
        // requests and starts on the old ones.
        permission = std::make_shared<FakePermission>();
        permission->granted = c.granted;
        permission->answer = true; // granted when asked: still no watching at this launch
        display = std::make_shared<FakeDisplay>();
        store(QStringLiteral("autoStartWatching"), c.autoStart);
        launch();
        EXPECT_EQ(permission->requests, c.requests);
        if (c.watches) {
            EXPECT_TRUE(reaches(WatchState::watching));
        } else {
            // Gives a start that would happen 300 ms to show itself before checking that none did.
            processEventsFor(300);
            EXPECT_EQ(environment->state(), WatchState::stopped);
            EXPECT_EQ(display->starts, 0);
        }
        environment.reset();
    }
}

// Each row starts from a known state: stop, then bring to `from` through the commands. The notice
// names the state the press asks for, so paused and stopped both announce "Tarama açık".
TEST_F(AppEnvironmentTest, HotKeyTogglesFromEachStateAndAnnouncesTheRequestedState) {
    struct Case {
        WatchState from;
        WatchState to;
        QString notice;
    };
    launch();
    // With no toggleHotKey stored, launch registers the default combo.
    ASSERT_EQ(hotKeys->registered, KeyCombo::defaultToggle());
    for (const Case& c :
         {Case{WatchState::stopped, WatchState::watching, QStringLiteral("Sorvane: Tarama açık")},
          Case{WatchState::watching, WatchState::stopped, QStringLiteral("Sorvane: Tarama kapalı")},
          Case{WatchState::paused, WatchState::watching, QStringLiteral("Sorvane: Tarama açık")}}) {
        SCOPED_TRACE(watchStateName(c.from).toStdString());
        environment->stopWatching();
        ASSERT_TRUE(reaches(WatchState::stopped));
        bringTo(c.from);
        hotKeys->press();
        EXPECT_TRUE(processEventsUntil([&] { return visiblePanelTitles().contains(c.notice); }));
        EXPECT_TRUE(reaches(c.to));
    }
}

// The gate holds the display's start, so both toggles run while the first start is still pending.
TEST_F(AppEnvironmentTest, TwoQuickTogglesEndWhereTheyBeganAndAnnounceEachStep) {
    std::promise<void> slowStart;
    display->startGate = slowStart.get_future().share();
    launch();
    environment->toggleWatching();
    // The toggle shows its notice at once, before any events are processed.
    EXPECT_EQ(visiblePanelTitles(), QStringList{QStringLiteral("Sorvane: Tarama açık")});
    environment->toggleWatching(); // before the first start has completed: stops what it asked for
    // The second notice replaces the first: exactly one panel is visible, and it announces the
    // stop.
    EXPECT_EQ(visiblePanelTitles(), QStringList{QStringLiteral("Sorvane: Tarama kapalı")});
    // Opening the gate lets the pending start finish; it must then be stopped again, so nothing is
    // left running.
    slowStart.set_value();
    processEventsFor(500);
    EXPECT_TRUE(processEventsUntil([&] { return display->running == 0; }));
    EXPECT_EQ(environment->state(), WatchState::stopped);
    // The second toggle may overtake the start before the capture task has taken it up: then nothing starts.
    EXPECT_LE(display->starts, 1);
    // At no moment did two streams run together.
    EXPECT_LE(display->maxRunning, 1);
}

// display->end plays a capture that ends without a command: the environment goes to stopped,
// announces it like a hot-key stop, and the next press starts a second stream.
TEST_F(AppEnvironmentTest, ACaptureThatEndsByItselfShowsStoppedAndSaysSo) {
    launch();
    bringTo(WatchState::watching);
    // Waits until no panel is shown, so the later check finds the stopped notice rather than an
    // older panel.
    processEventsUntil([] { return visiblePanelTitles().isEmpty(); });
    display->end(QStringLiteral("ekran çıkarıldı"));
    EXPECT_TRUE(reaches(WatchState::stopped));
    EXPECT_TRUE(processEventsUntil(
        [] { return visiblePanelTitles().contains(QStringLiteral("Sorvane: Tarama kapalı")); }));
    hotKeys->press(); // the next press starts again
    EXPECT_TRUE(reaches(WatchState::watching));
    // Two starts: the first from bringTo, the second from the press.
    EXPECT_EQ(display->starts, 2);
}

// The permission question is still open after launch; the commands wait rather than start,
// preferences stay closed, and after the answer they are carried out in order or dropped.
TEST_F(AppEnvironmentTest, CommandsGivenWhileThePermissionIsAskedForWaitForTheAnswer) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "granted" : "refused");
        permission = std::make_shared<FakePermission>();
        permission->granted = false;
        permission->answer = answer;
        display = std::make_shared<FakeDisplay>();
        launch(); // asks, without waiting for the answer
        environment->toggleWatching();
        environment->toggleWatching();
        environment->startWatching();
        environment->openPreferences(); // would take the focus from the dialog
        EXPECT_EQ(display->starts, 0);
        EXPECT_EQ(permission->requests, 1) << "one question at a time";
        EXPECT_FALSE(environment->preferences().window() && environment->preferences().window()->isVisible());
        // 300 ms lets the fake answer the question and the waiting commands run.
        processEventsFor(300);
        ASSERT_TRUE(environment->preferences().window());
        EXPECT_TRUE(environment->preferences().window()->isVisible()) << "opens once answered, either way";
        environment->preferences().window()->hide();
        EXPECT_EQ(environment->state(), answer ? WatchState::watching : WatchState::stopped);
        // Carried out in order once granted (on, off, on: watching), dropped if not.
        EXPECT_EQ(display->running, answer ? 1 : 0);
        EXPECT_EQ(display->starts > 0, answer);
        EXPECT_EQ(display->maxRunning, answer ? 1 : 0);
        EXPECT_EQ(permission->requests, 1);
        environment.reset();
    }
}

// Without permission a press asks a second time; a refusal opens the system settings and a grant
// does not. In both cases no notice shows and watching stays stopped.
TEST_F(AppEnvironmentTest, HotKeyWithoutPermissionAsksAgainAndOpensTheSettingsWhenRefused) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "granted when asked" : "refused");
        permission = std::make_shared<FakePermission>();
        permission->granted = false;
        launch();
        processEventsFor(50); // the launch's question is answered: refused
        // Set after launch, so only the press's question gets this answer.
        permission->answer = answer;
        hotKeys->press();
        EXPECT_TRUE(processEventsUntil([&] { return permission->requests == 2; }));
        EXPECT_EQ(permission->settingsOpened, answer ? 0 : 1);
        processEventsFor(300);
        EXPECT_TRUE(visiblePanelTitles().isEmpty());
        EXPECT_EQ(environment->state(), WatchState::stopped); // the next press toggles
        environment.reset();
    }
}

// Turning the setting on while the app runs registers the key at once, without a relaunch, and the
// menu entry follows.
TEST_F(AppEnvironmentTest, DisabledHotKeyIsNotRegisteredAndTheMenuSaysThereIsNone) {
    store(QStringLiteral("hotKeyEnabled"), false);
    launch();
    EXPECT_EQ(hotKeys->registered, std::nullopt);
    EXPECT_EQ(environment->settings().hotKeyError.get(), std::nullopt);
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("kısayol yok"));

    environment->settings().hotKeyEnabled.set(true);
    EXPECT_EQ(hotKeys->registered, KeyCombo::defaultToggle());
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("Shift+Super+2"));
}

// A stored combo of Return alone is not used: only the default is registered, with no attempt at
// Return, and the file keeps the stored value unchanged.
TEST_F(AppEnvironmentTest, StoredReturnAloneRegistersTheDefaultAndStaysInTheFile) {
    // The JSON form a combo takes in the settings file, here without modifiers.
    const QByteArray returnAlone = R"({"keyCode":36,"carbonModifiers":0,"keyLabel":"↩"})";
    store(QStringLiteral("toggleHotKey"), returnAlone);
    launch();
    EXPECT_EQ(hotKeys->registered, KeyCombo::defaultToggle());
    EXPECT_EQ(hotKeys->calls, (std::vector<QString>{QStringLiteral("register Shift+Super+2")}));
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("Shift+Super+2"));
    EXPECT_EQ(QSettings(AppSettings::standardFilePath(), QSettings::IniFormat)
                  .value(QStringLiteral("toggleHotKey"))
                  .toByteArray(),
              returnAlone);
}

// refuseWith makes the fake back end refuse each registration with that code; 10 is explained like
// a taken key.
TEST_F(AppEnvironmentTest, RefusedRegistrationIsExplainedUntilRecordingOrALaterSuccessClearsIt) {
    hotKeys->refuseWith = 10;
    launch();
    AppSettings& settings = environment->settings();
    EXPECT_EQ(hotKeys->registered, std::nullopt);
    EXPECT_EQ(settings.hotKeyError.get(), takenDefault);
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("kısayol yok"))
        << "the menu shows no key that does nothing";

    // Recording hides the error; ending it shows the error again, because the stored combo is
    // still refused.
    settings.isRecordingShortcut.set(true);
    EXPECT_EQ(settings.hotKeyError.get(), std::nullopt);
    settings.isRecordingShortcut.set(false);
    EXPECT_EQ(settings.hotKeyError.get(), takenDefault);

    // With refusals off, a new combo registers and clears the error.
    hotKeys->refuseWith = 0;
    const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};
    settings.toggleHotKey.set(optionK);
    EXPECT_EQ(hotKeys->registered, optionK);
    EXPECT_EQ(settings.hotKeyError.get(), std::nullopt);
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("Alt+K"));

    // Turning the key off clears the error even though the default combo would be refused.
    hotKeys->refuseWith = 10;
    settings.toggleHotKey.set(KeyCombo::defaultToggle());
    settings.hotKeyEnabled.set(false);
    EXPECT_EQ(settings.hotKeyError.get(), std::nullopt);
}

// Each reason the desktop gives has its own advice, at once and when the desktop answers later.
TEST_F(AppEnvironmentTest, EachRefusalIsExplainedInItsOwnWords) {
    const QString noService =
        QStringLiteral("Bu masaüstü genel kısayolları desteklemiyor. Masaüstünün klavye ayarlarından "
                       "“sorvane toggle” komutuna bir kısayol ata.");
    const QString noKey =
        QStringLiteral("Shift+Super+2 kısayolunun tuşu bu klavyede yok. Farklı bir kısayol seç.");
    const QString declined =
        QStringLiteral("Shift+Super+2 kısayolunu masaüstü reddetti. Farklı bir kısayol seç.");
    const std::vector<std::pair<int, QString>> cases = {
        {HotKeyBackEnd::taken, takenDefault},
        {HotKeyBackEnd::shortcutsUnavailable, noService},
        {HotKeyBackEnd::keyWithoutKeycode, noKey},
        {HotKeyBackEnd::declined, declined},
        {10, takenDefault}, // a service's own code
    };
    // Each case checks the advice twice: once for a refusal during launch, and once for onRefused
    // arriving after the error was cleared.
    for (const auto& [refusal, message] : cases) {
        hotKeys->refuseWith = refusal;
        launch();
        EXPECT_EQ(environment->settings().hotKeyError.get(), message) << refusal;

        // Recording on and off registers again with refusals off, which clears the error before
        // the late refusal.
        hotKeys->refuseWith = 0;
        environment->settings().isRecordingShortcut.set(true);
        environment->settings().isRecordingShortcut.set(false);
        ASSERT_EQ(environment->settings().hotKeyError.get(), std::nullopt);
        // onRefused plays the desktop turning the key down after the registration call had already
        // returned.
        hotKeys->backEnd->onRefused(refusal);
        EXPECT_EQ(environment->settings().hotKeyError.get(), message) << refusal << " later";
        environment.reset();
    }
}

// The notice at launch: how to start watching for a user who has never watched, why the key does not work
// when the desktop turned it down, both in one notice (the guide first), or nothing.
TEST_F(AppEnvironmentTest, LaunchNoticeGuidesAFirstStartAndTellsATakenKey) {
    const QString guideWithKey = QStringLiteral(
        "Sorvane tepside: izlemeyi başlatmak için Shift+Super+2 ya da tepsi menüsündeki Start Watching.");
    const QString guide =
        QStringLiteral("Sorvane tepside: izlemeyi başlatmak için tepsi menüsündeki Start Watching.");
    const QString taken =
        QStringLiteral("Shift+Super+2 kısayolu başka bir uygulamada; Tercihler'den başka bir kısayol seç.");
    const QString noService =
        QStringLiteral("Bu masaüstü genel kısayolları desteklemiyor; masaüstünün klavye ayarlarından "
                       "“sorvane toggle” komutuna bir kısayol ata.");
    const QString noKey = QStringLiteral(
        "Shift+Super+2 kısayolunun tuşu bu klavyede yok; Tercihler'den başka bir kısayol seç.");
    const QString declined =
        QStringLiteral("Shift+Super+2 kısayolunu masaüstü reddetti; Tercihler'den başka bir kısayol seç.");
    struct Case {
        const char* name;
        bool firstStart;
        bool autoStart;
        bool hotKeyEnabled;
        int refusal;
        QString notice; // empty: none
    };
    // From these rows: the guide shows only on a first start without autoStart and names the key
    // only when it is on and registered; key advice shows only while the key is on.
    const std::vector<Case> cases = {
        {"first start", true, false, true, 0, guideWithKey},
        {"first start, key taken", true, false, true, HotKeyBackEnd::taken, guide + u' ' + taken},
        {"first start, key off", true, false, false, 0, guide},
        {"first start, watching at launch", true, true, true, 0, {}},
        {"later start", false, false, true, 0, {}},
        {"later start, key taken", false, false, true, HotKeyBackEnd::taken, taken},
        {"later start, a service's own code", false, false, true, 10, taken},
        {"later start, no shortcut service", false, false, true, HotKeyBackEnd::shortcutsUnavailable,
         noService},
        {"later start, no such key", false, false, true, HotKeyBackEnd::keyWithoutKeycode, noKey},
        {"later start, declined", false, false, true, HotKeyBackEnd::declined, declined},
        {"later start, key taken but off", false, false, false, HotKeyBackEnd::taken, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing firstStartDone counts as a first start.
        if (c.firstStart)
            forget(QStringLiteral("firstStartDone"));
        else
            store(QStringLiteral("firstStartDone"), true);
        store(QStringLiteral("autoStartWatching"), c.autoStart);
        store(QStringLiteral("hotKeyEnabled"), c.hotKeyEnabled);
        hotKeys->refuseWith = c.refusal;
        launch();
        // Checked straight after launch, so the notice must already be shown while launch runs.
        EXPECT_EQ(visiblePanelTitles(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        if (c.autoStart) {
            EXPECT_TRUE(reaches(WatchState::watching));
        }
        EXPECT_EQ(stored(QStringLiteral("firstStartDone")), QVariant(true)) << "a user who has watched knows";
        environment.reset();
        // Waits for the notice to go, so the next row sees only its own.
        processEventsUntil([] { return visiblePanelTitles().isEmpty(); });
    }
}

// The guide outlasts the usual notice time, then goes within ten seconds; after a relaunch, with
// firstStartDone now stored, nothing is shown.
TEST_F(AppEnvironmentTest, FirstStartGuideIsShownOnceAcrossRestarts) {
    forget(QStringLiteral("firstStartDone"));
    launch();
    EXPECT_EQ(visiblePanelTitles().size(), 1);
    // visibleFor is taken as seconds: with 2.5 the wait is 2500 + 300 = 2800 ms.
    processEventsFor(int(HUDController::visibleFor * 1000) + 300);
    EXPECT_EQ(visiblePanelTitles().size(), 1) << "advice stays long enough to be read";
    EXPECT_TRUE(processEventsUntil([] { return visiblePanelTitles().isEmpty(); }, 10000));
    environment.reset();

    launch();
    processEventsFor(300);
    EXPECT_TRUE(visiblePanelTitles().isEmpty());
}

// While recording, no combo is registered, even one set during recording; ending the recording
// registers the combo stored at that moment.
TEST_F(AppEnvironmentTest, RecordingReleasesTheHotKeyAndRegistersTheCurrentComboAfterwards) {
    launch();
    AppSettings& settings = environment->settings();
    settings.isRecordingShortcut.set(true);
    EXPECT_EQ(hotKeys->registered, std::nullopt);
    const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};
    settings.toggleHotKey.set(optionK); // recorded while recording: still released
    EXPECT_EQ(hotKeys->registered, std::nullopt);
    settings.isRecordingShortcut.set(false);
    // Registers the combo stored now, not the one that was released.
    EXPECT_EQ(hotKeys->registered, optionK);
    EXPECT_EQ(shortcutEntry(), StatusBarController::shortcutPrefix + QStringLiteral("Alt+K"));
}

// Each menu entry, found by its name, drives the matching command; the tray icon's tooltip tracks
// the state.
TEST_F(AppEnvironmentTest, MenuEntriesDriveWatchingAndTheIconFollowsTheState) {
    launch();
    QMenu* menu = environment->statusBar().menu();
    QSystemTrayIcon* icon = environment->statusBar().statusItem();
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Sorvane – stopped"));

    // item finds the entry by name, so the test does not depend on the entry's text.
    StatusBarController::item(menu, QStringLiteral("startWatching"))->trigger();
    ASSERT_TRUE(reaches(WatchState::watching));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Sorvane – watching"));
    EXPECT_TRUE(visiblePanelTitles().isEmpty()); // only the hot key shows the notice

    StatusBarController::item(menu, QStringLiteral("pauseWatching"))->trigger();
    ASSERT_TRUE(reaches(WatchState::paused));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Sorvane – paused"));

    StatusBarController::item(menu, QStringLiteral("stopWatching"))->trigger();
    ASSERT_TRUE(reaches(WatchState::stopped));

    StatusBarController::item(menu, QStringLiteral("openPreferences"))->trigger();
    ASSERT_NE(environment->preferences().window(), nullptr);
    EXPECT_TRUE(environment->preferences().window()->isVisible());
}

// A 1280x720 frame with a QR code of an address placed at {600, 300} brings up the popup, titled
// "QR Bulundu".
TEST_F(AppEnvironmentTest, ACodeOnScreenIsPresentedInThePopup) {
    launch();
    environment->startWatching();
    ASSERT_TRUE(reaches(WatchState::watching));
    display->show(
        composeFrame({1280, 720}, {{makeQrImage(QStringLiteral("https://example.com/a")), {600, 300}}}));
    EXPECT_TRUE(processEventsUntil(
        [] { return visiblePanelTitles() == QStringList{QStringLiteral("QR Bulundu")}; }, 10000));
}

// Copies of the status bar's callbacks made before the environment goes away must do nothing
// afterwards: start starts no stream and the hint is empty.
TEST_F(AppEnvironmentTest, CallbacksDoNothingOnceTheEnvironmentIsGone) {
    launch();
    StatusBarController& statusBar = environment->statusBar();
    const std::function<void()> start = statusBar.onStart;
    const std::function<std::optional<QString>()> hint = statusBar.shortcutHint;
    // The weak pointer shows that neither copied callback keeps the environment alive.
    const std::weak_ptr<AppEnvironment> weak = environment;
    environment.reset(); // the copied callbacks outlive it

    EXPECT_TRUE(weak.expired());
    start();
    EXPECT_EQ(hint(), std::nullopt);
    EXPECT_EQ(display->starts, 0);
}

} // namespace
