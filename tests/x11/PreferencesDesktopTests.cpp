/*
 * Drives the real preferences window on a headless X11 desktop with xdotool input and checks
 * shortcut recording and the launch-at-login toggle against the settings, the global hot key grab
 * and the files on disk. The fixture builds settings from the standard file, a hot key manager
 * over Qt's xcb connection and the window controller. It then subscribes to the hot key setting,
 * so the grab follows it. Each test first waits for the window to become active, because xdotool
 * key presses go to the focused window. Clicks are sent in screen coordinates.
 */
#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11HotKeyGrabber.h"
#include "Platform/X11/X11KeymapCharacters.h"
#include "Services/HotKey/GlobalHotKeyManager.h"
#include "Services/Settings/AppSettings.h"
#include "Services/Settings/XdgAutostartEntry.h"
#include "Views/Preferences/PreferencesWindowController.h"
#include "support/EventLoop.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/XdotoolInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The combination expected after recording Alt+K. It is compared with the live setting and with
// the one reloaded from disk.
const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};

void clickAt(QWidget* widget, QPoint point) {
    // xdotool moves the real pointer, so the widget-local point must first be mapped to screen
    // coordinates.
    const QPoint global = widget->mapToGlobal(point);
    xdotoolInput({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

void clickOn(QWidget* widget) {
    clickAt(widget, widget->rect().center());
}

// A check box reacts to clicks on its box and label, not on the empty rest of its row.
void clickOnBox(QCheckBox* box) {
    // For a box 20 pixels tall this clicks at (10, 10), inside the indicator at the left end of
    // the row.
    clickAt(box, QPoint(box->height() / 2, box->height() / 2));
}

// Each call reads the standard file anew, so the first test reopens it to check that the
// combination outlives the running instance.
std::unique_ptr<AppSettings> openStandardSettings() {
    return std::make_unique<AppSettings>(
        AppSettings::standardFilePath(),
        std::make_shared<XdgAutostartEntry>(XdgAutostartEntry::standardDirectory(),
                                            QCoreApplication::applicationFilePath()));
}

// The real window on the headless desktop, with the hot key wired as the application wires it: released
// while disabled or while recording, registered otherwise.
class PreferencesDesktopTest : public ::testing::Test {
protected:
    std::shared_ptr<AppSettings> settings = openStandardSettings();
    std::shared_ptr<GlobalHotKeyManager> hotKeys = GlobalHotKeyManager::create(
        std::make_unique<X11HotKeyGrabber>(QtXcbConnection::connection(), QtXcbConnection::rootWindow()));
    PreferencesWindowController controller{
        settings, std::make_shared<X11KeymapCharacters>(QtXcbConnection::connection())};
    // Kept as a member so the subscription lives as long as the fixture and the grab keeps
    // following the setting.
    std::vector<Subscription> hotKeySubscription;
    // Counts the presses the global grab delivers; the first test expects exactly one.
    int toggles = 0;
    LogCapture log;

    void SetUp() override {
        // Counting here lets a test tell a real toggle apart from a keystroke that the recorder
        // consumed.
        hotKeys->onPressed = [this] {
            ++toggles;
        };
        hotKeySubscription =
            settings->subscribeToHotKey([this](bool enabled, const KeyCombo& combo, bool recording) {
                // Releasing the grab while recording lets the combination being typed reach the
                // window's recorder instead of the global handler.
                if (!enabled || recording)
                    hotKeys->unregisterHotKey();
                else
                    hotKeys->registerHotKey(combo);
            });
        controller.show();
        // Waits up to 20 s for activation; without focus, the keys xdotool sends would not reach
        // the window.
        ASSERT_TRUE(
            processEventsUntil([&] { return QApplication::activeWindow() == controller.window(); }, 20000));
    }

    template <typename T> T* child(const char* name) {
        return controller.window()->findChild<T*>(QLatin1String(name));
    }

    void startRecording() {
        clickOn(child<QPushButton>("shortcutButton"));
        // The click starts recording through the event loop, so the flag is polled; by then the
        // subscription must have released the grab.
        ASSERT_TRUE(processEventsUntil([&] { return settings->isRecordingShortcut.get(); }, 20000));
        EXPECT_FALSE(hotKeys->isRegistered());
        // The button's caption changes while recording, which the test checks alongside the flag.
        EXPECT_EQ(child<QPushButton>("shortcutButton")->text(), "Tuşlara bas…");
    }

    bool waitUntilIdle() {
        // Recording ends either by accepting a combination or by being cancelled, so the flag
        // turning false is the common finish for both.
        return processEventsUntil([&] { return !settings->isRecordingShortcut.get(); }, 20000);
    }
};

TEST_F(PreferencesDesktopTest, RecordsANewComboWithRealKeysAndKeepsItAfterARestart) {
    startRecording();
    // Super+K alone does not end recording: the hint appears and the recorder keeps listening.
    xdotoolInput({"key", "super+k"});
    QLabel* hint = child<QLabel>("shortcutHint");
    ASSERT_TRUE(processEventsUntil([&] { return hint->isVisible(); }, 20000));
    EXPECT_EQ(hint->text(), "Örn. Shift+Super + tuş, Alt + tuş, Ctrl + tuş veya F1–F12");
    EXPECT_TRUE(settings->isRecordingShortcut.get());

    xdotoolInput({"key", "super+shift+k"});
    ASSERT_TRUE(waitUntilIdle());
    // Shift+Super+K is accepted; the stored combo keeps the same keycode and label and gains its
    // own modifier bits.
    EXPECT_EQ(settings->toggleHotKey.get(), (KeyCombo{40, 0x300, QStringLiteral("K")}));

    startRecording();
    xdotoolInput({"key", "alt+k"});
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(settings->toggleHotKey.get(), optionK);
    // An accepted combination hides the hint again, and the button shows the new label.
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(child<QPushButton>("shortcutButton")->text(), "Alt+K");
    EXPECT_TRUE(hotKeys->isRegistered());
    // The grab is registered again once recording ends, and the log names the active key.
    EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol aktif: Alt+K")));

    // While recording, the current hot key reaches the recorder instead of toggling.
    startRecording();
    // The grab was released when recording started, so this press reaches the recorder and stores
    // the same combination instead of toggling.
    xdotoolInput({"key", "alt+k"});
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(settings->toggleHotKey.get(), optionK);

    // Escape cancels; the combination stays.
    startRecording();
    // Escape ends recording without storing anything, and the subscription registers the previous
    // combination again.
    xdotoolInput({"key", "Escape"});
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(settings->toggleHotKey.get(), optionK);
    EXPECT_TRUE(hotKeys->isRegistered());

    // Not recording, the hot key toggles even while the preferences window has the focus.
    xdotoolInput({"key", "alt+k"});
    // One press must toggle exactly once; the extra 300 ms wait catches a second delivery of the
    // same press.
    EXPECT_TRUE(processEventsUntil([&] { return toggles == 1; }, 20000));
    processEventsFor(300);
    EXPECT_EQ(toggles, 1);

    // Looks in the saved file for the label key with backslash-escaped quotes; the next line
    // reopens the file to prove the combination round-trips.
    EXPECT_TRUE(readFile(AppSettings::standardFilePath()).contains(R"(\"keyLabel\":\"K\")"));
    EXPECT_EQ(openStandardSettings()->toggleHotKey.get(), optionK);
}

TEST_F(PreferencesDesktopTest, LaunchAtLoginToggleWritesAndRemovesTheAutostartEntry) {
    // The entry the toggle manages, in the standard XDG autostart directory.
    const QString entry =
        XdgAutostartEntry::standardDirectory() + QStringLiteral("/io.sorvane.Sorvane.desktop");
    auto* toggle = child<QCheckBox>("launchAtLoginToggle");
    // The test assumes launch at login starts off in its profile.
    ASSERT_FALSE(toggle->isChecked());
    clickOnBox(toggle);
    ASSERT_TRUE(processEventsUntil([&] { return settings->launchAtLogin.get(); }, 20000));
    EXPECT_TRUE(toggle->isChecked());
    // The Exec line must quote the path of the test binary, since the entry was built from
    // applicationFilePath().
    EXPECT_TRUE(
        readFile(entry).contains(("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n").toUtf8()));

    clickOnBox(toggle);
    ASSERT_TRUE(processEventsUntil([&] { return !settings->launchAtLogin.get(); }, 20000));
    // Turning the toggle off deletes the file, and no error message is shown.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(child<QLabel>("launchAtLoginMessage")->isVisible());
}

} // namespace
