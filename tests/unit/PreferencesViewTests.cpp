/*
 * Checks the preferences window that PreferencesWindowController runs over a file-backed
 * AppSettings: the shortcut recorder, the hot-key and login toggles, the default button and the
 * error row. Each test gets a fresh settings file in a temporary folder, a fake login-item service
 * it can make fail or report a state, and a US layout that turns scan codes into characters. Key
 * presses carry a scan code but no text, so the recorder must take the character from the layout.
 * Views follow the settings both ways: clicks write settings, and values set directly update the
 * widgets.
 */
#include "Services/Settings/AppSettings.h"
#include "Views/Preferences/PreferencesView.h"
#include "Views/Preferences/PreferencesWindowController.h"
#include "Views/Preferences/ShortcutRecorder.h"
#include "support/FakeLoginItems.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// X11 keycodes (evdev + 8) of the keys used below.
constexpr quint32 keyK = 45, keyQ = 24, keyI = 39, key2 = 11, keyF5 = 71, keyEscape = 9, keySuperL = 133,
                  keyMute = 121;

// The keyboard layout at the OS boundary: a US layout's unmodified characters.
class UsLayout : public KeyCharacters {
public:
    // Only K, I, 2 and Escape have characters; every other code, such as Q, F5, Super or Mute,
    // gives nullopt, like a key that types nothing.
    std::optional<QString> unmodifiedCharacters(quint32 scanCode) override {
        static const std::map<quint32, QString> characters = {{keyK, QStringLiteral("k")},
                                                              {keyI, QStringLiteral("i")},
                                                              {key2, QStringLiteral("2")},
                                                              {keyEscape, QStringLiteral("\x1b")}};
        const auto found = characters.find(scanCode);
        return found == characters.end() ? std::nullopt : std::optional(found->second);
    }
};

class PreferencesViewTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<FakeLoginItems> loginItems = std::make_shared<FakeLoginItems>();
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(folder.filePath(QStringLiteral("Sorvane.conf")), loginItems);
    // The controller is built after settings, since members initialize in declaration order.
    PreferencesWindowController controller{settings, std::make_shared<UsLayout>()};

    // Every test starts with the window shown, so child() finds live widgets.
    void SetUp() override { controller.show(); }

    template <typename T> T* child(const char* name) {
        T* found = controller.window()->findChild<T*>(QLatin1String(name));
        // A missing widget is reported, yet null is still returned, so callers get no guarantee of
        // a widget.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* recorderButton() { return child<QPushButton>("shortcutButton"); }
    QLabel* hint() { return child<QLabel>("shortcutHint"); }

    // A key press as the platform delivers it: to the focused widget, with the X11 keycode as scan code.
    void press(quint32 scanCode, Qt::KeyboardModifiers modifiers, Qt::Key key = Qt::Key_unknown) {
        // With no focused widget, the press goes to the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : controller.window();
        // No text is attached, so anything relying on the event's text sees nothing.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(PreferencesViewTest, WindowIsFixedTitledAndReused) {
    QWidget* window = controller.window();
    EXPECT_EQ(window->windowTitle(), "Sorvane Ayarları");
    EXPECT_EQ(window->size(), QSize(500, 380));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    window->close();
    // Showing it again after closing must reuse the same window object.
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PreferencesViewTest, RecordingAcceptsOptionKAfterARefusedPressWritingTheComboFirst) {
    std::vector<QString> writes;
    const Subscription combo = settings->toggleHotKey.subscribe(
        [&](const KeyCombo& value) { writes.push_back(QStringLiteral("combo ") + value.displayString()); });
    const Subscription recording = settings->isRecordingShortcut.subscribe(
        [&](bool value) { writes.push_back(value ? QStringLiteral("recording") : QStringLiteral("idle")); });
    // Anything the subscriptions recorded on their own is dropped, so writes holds only what
    // recording causes.
    writes.clear();

    recorderButton()->click();
    EXPECT_TRUE(settings->isRecordingShortcut.get());
    EXPECT_EQ(recorderButton()->text(), "Tuşlara bas…");
    EXPECT_EQ(recorderButton()->toolTip(), "Değiştirmek için tıkla, yeni kısayola bas");

    // A modifier pressed alone neither ends recording nor shows the hint.
    press(keySuperL, Qt::MetaModifier, Qt::Key_Super_L); // a modifier alone is no answer yet
    EXPECT_TRUE(hint()->isHidden());
    // Super with K is refused: recording goes on and the hint lists the patterns that are
    // accepted.
    press(keyK, Qt::MetaModifier);
    EXPECT_TRUE(settings->isRecordingShortcut.get());
    EXPECT_FALSE(hint()->isHidden());
    EXPECT_EQ(hint()->text(), "Örn. Shift+Super + tuş, Alt + tuş, Ctrl + tuş veya F1–F12");

    press(keyK, Qt::AltModifier);
    // The label is the layout's "k" upper-cased, and the order of writes shows the combo is stored
    // before recording is switched off.
    EXPECT_EQ(settings->toggleHotKey.get(), (KeyCombo{40, 0x800, QStringLiteral("K")}));
    EXPECT_FALSE(settings->isRecordingShortcut.get());
    EXPECT_TRUE(hint()->isHidden());
    EXPECT_EQ(recorderButton()->text(), "Alt+K");
    EXPECT_EQ(writes, (std::vector<QString>{"recording", "combo Alt+K", "idle"}));
}

TEST_F(PreferencesViewTest, EscapeWithModifiersCancelsAndLeavesTheHintUntilTheNextStart) {
    recorderButton()->click();
    // Mute has no character in the layout.
    press(keyMute, Qt::ControlModifier); // types nothing: refused
    EXPECT_FALSE(hint()->isHidden());
    // Escape cancels even with a modifier held, and the stored combo stays the default.
    press(keyEscape, Qt::ControlModifier, Qt::Key_Escape);
    EXPECT_FALSE(settings->isRecordingShortcut.get());
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
    // The hint stays until the next recording starts and hides it.
    EXPECT_FALSE(hint()->isHidden());
    recorderButton()->click();
    EXPECT_TRUE(hint()->isHidden());
}

TEST_F(PreferencesViewTest, SecondClickCancelsAndFunctionKeyAloneIsStored) {
    recorderButton()->click();
    // A second click during recording cancels it, and the button shows the stored combo again.
    recorderButton()->click();
    EXPECT_FALSE(settings->isRecordingShortcut.get());
    EXPECT_EQ(recorderButton()->text(), "Shift+Super+2");

    recorderButton()->click();
    // A function key needs no modifier, and its label comes from the key although the layout has
    // no character for it.
    press(keyF5, Qt::NoModifier, Qt::Key_F5);
    EXPECT_EQ(settings->toggleHotKey.get(), (KeyCombo{96, 0, QStringLiteral("F5")}));
    EXPECT_EQ(recorderButton()->text(), "F5");
}

TEST_F(PreferencesViewTest, TurkishUpperCaseLabelAndCurrentComboIsStoredAgain) {
    recorderButton()->click();
    // Upper-casing follows Turkish rules, so i becomes İ, not I.
    press(keyI, Qt::AltModifier);
    EXPECT_EQ(settings->toggleHotKey.get().keyLabel, "İ");

    // Resetting first makes Super+Shift+2 the combo already stored when it is recorded.
    settings->toggleHotKey.set(KeyCombo::defaultToggle());
    int writes = 0;
    const Subscription combo = settings->toggleHotKey.subscribe([&](const KeyCombo&) { ++writes; });
    recorderButton()->click();
    press(key2, Qt::MetaModifier | Qt::ShiftModifier);
    // Two notifications although the combo ends unchanged: recording the stored combo writes it
    // again rather than skipping it.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
}

// The recorder takes every key press of its own window, and none of the application's other windows (the
// tray menu, open while recording).
TEST_F(PreferencesViewTest, WhileRecordingNoKeyPressReachesAnotherControlOfItsWindow) {
    // A line edit owned by the window stands in for another control that has the focus.
    auto* field = new QLineEdit(controller.window());
    field->show();
    field->setFocus();
    recorderButton()->click();
    // Focus returns to the field after the click, so the press is delivered to it and not to the
    // recorder's button.
    field->setFocus();
    press(keyK, Qt::NoModifier, Qt::Key_K);
    // The field gets no text, and plain K is refused, so recording goes on.
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(settings->isRecordingShortcut.get());

    // A separate top-level window, as the tray menu would be during recording.
    QLineEdit otherWindow;
    otherWindow.show();
    // Ctrl+Q arrives as a shortcut override and then as a press; neither may end recording or
    // change the combo.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent event(type, Qt::Key_Q, Qt::ControlModifier, keyQ, 0, 0, QStringLiteral("q"));
        QApplication::sendEvent(&otherWindow, &event);
    }
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, keyK, 0, 0, QStringLiteral("k"));
    QApplication::sendEvent(&otherWindow, &letter);
    // Typing still reaches the other window.
    EXPECT_EQ(otherWindow.text(), "k");
    EXPECT_TRUE(settings->isRecordingShortcut.get());
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
}

TEST_F(PreferencesViewTest, ClosingTheWindowWhileRecordingStopsRecording) {
    recorderButton()->click();
    // Closing ends recording, so the later Alt+K is not stored.
    controller.window()->close();
    EXPECT_FALSE(settings->isRecordingShortcut.get());
    press(keyK, Qt::AltModifier);
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
}

TEST_F(PreferencesViewTest, DisabledHotKeyDisablesOnlyTheShortcutRow) {
    auto* toggle = child<QCheckBox>("hotKeyEnabledToggle");
    EXPECT_TRUE(toggle->isChecked());
    // A click on the toggle writes hotKeyEnabled.
    toggle->click();
    EXPECT_FALSE(settings->hotKeyEnabled.get());
    // The row with the recorder is disabled, but not the toggle, which can still turn the hot key
    // back on.
    EXPECT_FALSE(child<QWidget>("shortcutRow")->isEnabled());
    EXPECT_TRUE(toggle->isEnabled());
    // A combo away from the default enables the default button even while the hot key is off.
    settings->toggleHotKey.set(KeyCombo{40, 0x800, QStringLiteral("K")});
    EXPECT_TRUE(child<QPushButton>("defaultShortcutButton")->isEnabled());
    // Setting the value directly re-enables the row and checks the box.
    settings->hotKeyEnabled.set(true);
    EXPECT_TRUE(child<QWidget>("shortcutRow")->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
}

// Disabled, the recorder's button and its orange hint take the style's dimmed colours like the row's label.
TEST_F(PreferencesViewTest, DisabledShortcutRowLooksDimmed) {
    recorderButton()->click();
    // The refused press shows the hint, and Escape then ends recording but leaves the hint
    // visible.
    press(keyK, Qt::MetaModifier); // refused: the orange hint shows
    press(keyEscape, Qt::NoModifier, Qt::Key_Escape);
    ASSERT_FALSE(hint()->isHidden());
    settings->hotKeyEnabled.set(false);
    ASSERT_FALSE(recorderButton()->isEnabled());
    const QPalette button = recorderButton()->palette();
    EXPECT_NE(button.color(QPalette::Disabled, QPalette::ButtonText),
              button.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_NE(hint()->palette().color(QPalette::Disabled, QPalette::WindowText),
              hint()->palette().color(QPalette::Active, QPalette::WindowText));
    // Active, the hint is orange; disabled, it takes the application palette's dimmed text colour.
    EXPECT_EQ(hint()->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 149, 0));
    EXPECT_EQ(hint()->palette().color(QPalette::Disabled, QPalette::WindowText),
              QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(PreferencesViewTest, DefaultButtonIsEnabledOnlyAwayFromTheDefaultAndRestoresIt) {
    auto* button = child<QPushButton>("defaultShortcutButton");
    // The button's title names the default combo.
    EXPECT_EQ(button->text(), "Varsayılan (Shift+Super+2)");
    EXPECT_FALSE(button->isEnabled());
    // With the hot key off first, the click can show that the button restores only the combo.
    settings->hotKeyEnabled.set(false);
    settings->toggleHotKey.set(KeyCombo{19, 0x300, QStringLiteral("@")}); // differs by its label only
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
    // Restoring the default combo leaves the hot key off.
    EXPECT_FALSE(settings->hotKeyEnabled.get());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(PreferencesViewTest, ErrorRowShowsTheErrorVerbatimOnlyWhilePresent) {
    EXPECT_TRUE(child<QWidget>("hotKeyErrorRow")->isHidden());
    // The markup in the message must appear as literal characters.
    const QString error = QStringLiteral("<b>Shift+Super+2</b> başka bir uygulama tarafından kullanılıyor.");
    settings->hotKeyError.set(error);
    EXPECT_FALSE(child<QWidget>("hotKeyErrorRow")->isHidden());
    EXPECT_EQ(child<QLabel>("hotKeyErrorText")->text(), error);
    // Plain-text format shows the tags instead of rendering them.
    EXPECT_EQ(child<QLabel>("hotKeyErrorText")->textFormat(), Qt::PlainText);
    settings->hotKeyError.set(std::nullopt);
    EXPECT_TRUE(child<QWidget>("hotKeyErrorRow")->isHidden());
}

TEST_F(PreferencesViewTest, RefusedLaunchAtLoginReturnsTheToggleAndShowsTheMessage) {
    // The fake login service is made to fail with this message.
    loginItems->failure = Error{1, QStringLiteral("yazılamadı")};
    auto* toggle = child<QCheckBox>("launchAtLoginToggle");
    EXPECT_EQ(toggle->text(), "Oturum açılınca Sorvane'ı başlat");
    toggle->click();
    // After the failure the toggle goes back to unchecked, matching the unchanged state.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(child<QLabel>("launchAtLoginMessage")->isHidden());
    // The message puts a fixed prefix before the error's own text.
    EXPECT_EQ(child<QLabel>("launchAtLoginMessage")->text(), "Değiştirilemedi: yazılamadı");

    auto* autoStart = child<QCheckBox>("autoStartWatchingToggle");
    // The failure touches only its own toggle: auto-start still writes its setting.
    autoStart->click();
    EXPECT_TRUE(settings->autoStartWatching.get());
}

TEST_F(PreferencesViewTest, EveryShowReadsTheLaunchAtLoginStatusAgain) {
    // The fake now reports launch at login as enabled, a state the window has not read yet.
    loginItems->current = LoginItemService::Status::enabled;
    controller.window()->close();
    controller.show();
    // Showing the window again reads the status and checks the toggle.
    EXPECT_TRUE(child<QCheckBox>("launchAtLoginToggle")->isChecked());
}

} // namespace
