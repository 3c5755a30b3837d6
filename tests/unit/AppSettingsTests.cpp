/*
 * Tests for AppSettings and XdgAutostartEntry. AppSettings keeps four properties in an INI file
 * through QSettings and two more only in memory. It also mirrors a LoginItemService for launch at
 * login and notifies subscribers. XdgAutostartEntry is that service on Linux and writes a .desktop
 * file into an autostart folder. Each test builds stores over a path in a fresh temporary folder,
 * where reopen() stands for the next launch, and then checks values, file bytes, log lines and
 * callback order.
 */
#include "Services/Settings/AppSettings.h"
#include "Services/Settings/XdgAutostartEntry.h"
#include "support/FakeLoginItems.h"
#include "support/Files.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a new temporary folder, so the nested Sorvane folder and its config file start
// out missing. A test can then use the file's absence to show that nothing was written.
class AppSettingsTest : public ::testing::Test {
protected:
    // The folder member must be declared before path, because members are initialized in
    // declaration order and path calls folder.filePath.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Sorvane/Sorvane.conf"));
    // For the status transitions plain autostart entries never produce (approval); the real XDG entry is
    // tested below and end to end.
    std::shared_ptr<FakeLoginItems> loginItems = std::make_shared<FakeLoginItems>();

    // Every store built here shares one fake login service, so any status set on loginItems before
    // open() is the one that construction reads.
    std::unique_ptr<AppSettings> open() { return std::make_unique<AppSettings>(path, loginItems); }
    // A fresh store over the same file: what the next launch reads.
    std::unique_ptr<AppSettings> reopen() { return open(); }
};

// A combination the recorder accepts that differs from defaultToggle, so equality checks can tell
// an assignment apart from a fallback.
const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};

TEST_F(AppSettingsTest, EmptyStoreGivesDefaultsAndWritesNothing) {
    const auto settings = open();
    EXPECT_TRUE(settings->hotKeyEnabled.get());
    EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
    EXPECT_FALSE(settings->autoStartWatching.get());
    EXPECT_FALSE(settings->firstStartDone.get());
    EXPECT_FALSE(settings->isRecordingShortcut.get());
    EXPECT_FALSE(settings->hotKeyError.get());
    EXPECT_FALSE(settings->launchAtLogin.get());
    EXPECT_FALSE(settings->launchAtLoginMessage.get());
    EXPECT_FALSE(QFile::exists(path));
}

// The file is read while the store is still alive, so no flush at destruction can explain its
// contents: each set must write through before it returns. toggleHotKey is stored as JSON bytes,
// which QSettings writes as a quoted @ByteArray(...) with its inner quotes escaped.
TEST_F(AppSettingsTest, AssignmentsReachTheFileBeforeReturningAndSurviveARestart) {
    {
        const auto settings = open();
        settings->hotKeyEnabled.set(false);
        settings->autoStartWatching.set(true);
        settings->toggleHotKey.set(optionK);
        settings->firstStartDone.set(true);
        const QByteArray onDisk = readFile(path); // before the store goes away
        EXPECT_TRUE(onDisk.contains("hotKeyEnabled=false")) << onDisk.constData();
        EXPECT_TRUE(onDisk.contains("autoStartWatching=true")) << onDisk.constData();
        EXPECT_TRUE(onDisk.contains(R"(toggleHotKey="@ByteArray({)")) << onDisk.constData();
        EXPECT_TRUE(onDisk.contains(R"(\"keyCode\":40,)")) << onDisk.constData();
        EXPECT_TRUE(onDisk.contains("firstStartDone=true")) << onDisk.constData();
    }
    // The inner scope has destroyed the first store, so these values can only come from the file.
    const auto restarted = reopen();
    EXPECT_TRUE(restarted->firstStartDone.get());
    EXPECT_FALSE(restarted->hotKeyEnabled.get());
    EXPECT_TRUE(restarted->autoStartWatching.get());
    EXPECT_EQ(restarted->toggleHotKey.get(), optionK);
}

// The INI text here is written by hand, so the read path is checked apart from any value the store
// wrote itself.
TEST_F(AppSettingsTest, StoredValuesAreRead) {
    ASSERT_TRUE(writeFile(path, R"ini([General]
hotKeyEnabled=false
autoStartWatching=true
firstStartDone=true
toggleHotKey="@ByteArray({\"keyCode\":96,\"carbonModifiers\":0,\"keyLabel\":\"F5\"})"
)ini"));
    const auto settings = open();
    EXPECT_TRUE(settings->firstStartDone.get());
    EXPECT_FALSE(settings->hotKeyEnabled.get());
    EXPECT_TRUE(settings->autoStartWatching.get());
    EXPECT_EQ(settings->toggleHotKey.get(), (KeyCombo{96, 0, QStringLiteral("F5")}));
}

// Each file holds values the store cannot use: non-boolean words, JSON with no keyLabel, text that
// is not JSON, a plain string, a list, a negative key code, or bytes with no usable section. Every
// property must come back as its default.
TEST_F(AppSettingsTest, UnreadableValuesFallBackAndTheFileIsLeftAsItWas) {
    const std::vector<QByteArray> files = {
        "[General]\ntoggleHotKey=@ByteArray({\"keyCode\":19,\"carbonModifiers\":768})\nhotKeyEnabled=maybe\n",
        "[General]\ntoggleHotKey=@ByteArray(not json at all)\nhotKeyEnabled=1\nautoStartWatching=yes\n",
        "[General]\ntoggleHotKey=\"a text value\"\nhotKeyEnabled=TRUE\n",
        "[General]\ntoggleHotKey=@ByteArray({\"keyCode\":-4,\"carbonModifiers\":768,\"keyLabel\":\"2\"})\n",
        "[General]\ntoggleHotKey=1, 2\nhotKeyEnabled=true, false\nfirstStartDone=yes\n",
        "\xff\xfe garbage without sections \x01\n=\n[",
    };
    for (const QByteArray& bytes : files) {
        ASSERT_TRUE(writeFile(path, bytes));
        const auto settings = open();
        EXPECT_TRUE(settings->hotKeyEnabled.get()) << bytes.constData();
        EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle()) << bytes.constData();
        EXPECT_FALSE(settings->autoStartWatching.get()) << bytes.constData();
        EXPECT_FALSE(settings->firstStartDone.get()) << bytes.constData();
        // The whole file is compared with the bytes written, so any rewrite or normalising while
        // loading would fail here.
        EXPECT_EQ(readFile(path), bytes);
    }
}

// Every value here is valid JSON, so these cases test the rules a combination must meet, not just
// the parsing.
TEST_F(AppSettingsTest, StoredCombinationsTheRecorderRefusesFallBackToTheDefaultUntilTheUserChoosesAKey) {
    // Return alone, Super alone with a letter, a reserved key, a modifier key, an unknown key, a foreign mask
    // bit, a blank label: each would take a key from every application or could never be recorded.
    const std::vector<QByteArray> refused = {
        R"({"keyCode":36,"carbonModifiers":0,"keyLabel":"↩"})",
        R"({"keyCode":40,"carbonModifiers":256,"keyLabel":"K"})",
        R"({"keyCode":21,"carbonModifiers":768,"keyLabel":"4"})",
        R"({"keyCode":56,"carbonModifiers":2048,"keyLabel":"⇧"})",
        R"({"keyCode":9999,"carbonModifiers":2048,"keyLabel":"X"})",
        R"({"keyCode":40,"carbonModifiers":67584,"keyLabel":"K"})",
        R"({"keyCode":40,"carbonModifiers":2048,"keyLabel":" "})",
        R"({"keyCode":53,"carbonModifiers":4096,"keyLabel":"⎋"})",
    };
    for (const QByteArray& json : refused) {
        SCOPED_TRACE(json.constData());
        // The temporary QSettings is destroyed at the end of the statement and syncs then, so the
        // value is on disk before onDisk captures it.
        QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("toggleHotKey"), json);
        const QByteArray onDisk = readFile(path);
        LogCapture log;
        const auto settings = open();
        EXPECT_EQ(settings->toggleHotKey.get(), KeyCombo::defaultToggle());
        // Exactly one matching line means the refusal is logged once per construction, not once
        // per get().
        const QStringList warnings = log.lines().filter(QStringLiteral("Kayıtlı kısayol kullanılamaz"));
        EXPECT_EQ(warnings.size(), 1) << qPrintable(log.lines().join(QLatin1Char('\n')));
        // The warning names the fallback it uses, and the default toggle is expected to show here
        // as Shift+Super+2.
        EXPECT_TRUE(warnings.value(0).endsWith(QStringLiteral(", yerine Shift+Super+2")));
        EXPECT_EQ(readFile(path), onDisk);
        // The store does not persist its fallback, so the refused JSON must still be the stored
        // value after an unrelated write.
        settings->hotKeyEnabled.set(false); // other writes keep the stored combination
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("toggleHotKey")).toByteArray(),
                  json);
        // Only assigning a combination replaces the refused one, and the next launch reads it back
        // without falling back.
        settings->toggleHotKey.set(optionK);
        EXPECT_EQ(reopen()->toggleHotKey.get(), optionK);
        // Removing the file lets each case start from just its own stored value.
        QFile::remove(path);
    }
    // Combinations the recorder makes are read as they are, without a warning.
    for (const KeyCombo& combo : {optionK, KeyCombo{96, 0, QStringLiteral("F5")},
                                  KeyCombo{36, KeyCombo::optionKey, QStringLiteral("↩")}}) {
        // These go through toJson, so the round trip must be exact. Key code 36, refused above
        // with no modifiers, is accepted here with optionKey. This shows the rules look at the
        // pair and not at the key code alone.
        QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("toggleHotKey"), combo.toJson());
        LogCapture log;
        EXPECT_EQ(open()->toggleHotKey.get(), combo);
        // The filter uses a shorter prefix than above, so any shortcut warning at all fails the
        // test.
        EXPECT_TRUE(log.lines().filter(QStringLiteral("Kayıtlı kısayol")).isEmpty());
    }
}

// A missing key reads as the default, so deleting a stored false brings true back and no other
// memory of the old value remains.
TEST_F(AppSettingsTest, RemovedHotKeyEnabledCountsAsTrueAgain) {
    ASSERT_TRUE(writeFile(path, "[General]\nhotKeyEnabled=false\n"));
    EXPECT_FALSE(open()->hotKeyEnabled.get());
    ASSERT_TRUE(writeFile(path, "[General]\n"));
    EXPECT_TRUE(open()->hotKeyEnabled.get());
}

// An unreadable combination stays through writes to other keys and is replaced only when
// toggleHotKey itself is set.
TEST_F(AppSettingsTest, UnreadableComboIsReplacedOnlyWhenAComboIsAssigned) {
    ASSERT_TRUE(writeFile(path, "[General]\ntoggleHotKey=@ByteArray(not json)\n"));
    const auto settings = open();
    settings->hotKeyEnabled.set(false);
    EXPECT_TRUE(readFile(path).contains("not json"));
    settings->toggleHotKey.set(optionK);
    EXPECT_FALSE(readFile(path).contains("not json"));
    EXPECT_EQ(reopen()->toggleHotKey.get(), optionK);
}

// subscribe calls back at once with the current value and then on every set, including an equal
// one, which gives three calls. readBack shows that get() inside the callback still returns the
// earlier value: default, default, then optionK.
TEST_F(AppSettingsTest, SubscribersGetTheCurrentValueThenEveryAssignmentBeforeItIsStored) {
    const auto settings = open();
    std::vector<KeyCombo> seen;
    std::vector<KeyCombo> readBack;
    const Subscription subscription = settings->toggleHotKey.subscribe([&](const KeyCombo& combo) {
        seen.push_back(combo);
        readBack.push_back(settings->toggleHotKey.get());
    });
    settings->toggleHotKey.set(optionK);
    settings->toggleHotKey.set(optionK);
    EXPECT_EQ(seen, (std::vector<KeyCombo>{KeyCombo::defaultToggle(), optionK, optionK}));
    EXPECT_EQ(readBack,
              (std::vector<KeyCombo>{KeyCombo::defaultToggle(), KeyCombo::defaultToggle(), optionK}));
}

// No equality check skips the write: setting the same value again recreates the deleted file.
TEST_F(AppSettingsTest, EqualAssignmentIsWrittenAgain) {
    const auto settings = open();
    settings->toggleHotKey.set(optionK);
    QFile::remove(path);
    settings->toggleHotKey.set(optionK);
    EXPECT_EQ(reopen()->toggleHotKey.get(), optionK);
}

// The count is 4: one immediate call from each subscribe and one from each set. The file still
// never appears.
TEST_F(AppSettingsTest, MemoryOnlyPropertiesPublishButWriteNothing) {
    const auto settings = open();
    int published = 0;
    const Subscription recording = settings->isRecordingShortcut.subscribe([&](bool) { ++published; });
    const Subscription error =
        settings->hotKeyError.subscribe([&](const std::optional<QString>&) { ++published; });
    settings->isRecordingShortcut.set(true);
    settings->hotKeyError.set(QStringLiteral("Shift+Super+2 başka bir uygulama tarafından kullanılıyor."));
    EXPECT_EQ(published, 4);
    EXPECT_FALSE(QFile::exists(path));
}

// The single call is the immediate one from subscribe. After cancel, the set reaches no one.
TEST_F(AppSettingsTest, CancelledSubscriptionHearsNothingMore) {
    const auto settings = open();
    int published = 0;
    Subscription subscription = settings->autoStartWatching.subscribe([&](bool) { ++published; });
    subscription.cancel();
    settings->autoStartWatching.set(true);
    EXPECT_EQ(published, 1);
}

// subscribeToHotKey joins three properties and fires once at once, then on every set of any of
// them. That includes hotKeyEnabled.set(true), which leaves the value as it was, so the last two
// tuples are equal.
TEST_F(AppSettingsTest, HotKeySubscriptionFiresOnceAtOnceThenOnEveryChange) {
    const auto settings = open();
    std::vector<std::tuple<bool, KeyCombo, bool>> seen;
    const auto subscription =
        settings->subscribeToHotKey([&](bool enabled, const KeyCombo& combo, bool recording) {
            seen.emplace_back(enabled, combo, recording);
        });
    settings->isRecordingShortcut.set(true);
    settings->toggleHotKey.set(optionK);
    settings->isRecordingShortcut.set(false);
    settings->hotKeyEnabled.set(true);
    const std::vector<std::tuple<bool, KeyCombo, bool>> expected = {
        {true, KeyCombo::defaultToggle(), false},
        {true, KeyCombo::defaultToggle(), true},
        {true, optionK, true},
        {true, optionK, false},
        {true, optionK, false},
    };
    EXPECT_EQ(seen, expected);
}

// A regular file sits where the config folder would be created, so the write cannot succeed.
TEST_F(AppSettingsTest, FailedWriteIsReportedAndLogged) {
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("blocked")), "a file where the folder should be"));
    LogCapture log;
    AppSettings settings(folder.filePath(QStringLiteral("blocked/Sorvane.conf")), loginItems);
    settings.autoStartWatching.set(true);
    // The failure shows in lastWriteError and in the log, yet the in-memory value still takes the
    // assignment.
    ASSERT_TRUE(settings.lastWriteError());
    EXPECT_TRUE(settings.autoStartWatching.get());
    EXPECT_TRUE(log.contains(QStringLiteral("App: Ayar kaydedilemedi:")));
}

// QSettings remembers the first error it met; a write must be judged on its own outcome, not on an
// unreadable line read at launch or on a write that failed earlier.
TEST_F(AppSettingsTest, EveryWriteIsJudgedOnItsOwnOutcome) {
    // The line without an equals sign is a problem QSettings meets while reading at launch. The
    // later successful write must not be reported as failed because of it.
    ASSERT_TRUE(writeFile(path, "[General]\nhotKeyEnabled=false\na line without an equals sign\n"));
    {
        const auto settings = open();
        EXPECT_FALSE(settings->hotKeyEnabled.get());
        settings->autoStartWatching.set(true);
        EXPECT_FALSE(settings->lastWriteError());
    }
    // A new store confirms that the write under the unreadable line really reached the file.
    EXPECT_TRUE(reopen()->autoStartWatching.get());

    const QString blocker = folder.filePath(QStringLiteral("later"));
    ASSERT_TRUE(writeFile(blocker, "a file where the folder should be"));
    // The first write fails against the blocking file. After the file is removed, the same store's
    // next write must report no error instead of the earlier one.
    AppSettings settings(blocker + QStringLiteral("/Sorvane.conf"), loginItems);
    settings.hotKeyEnabled.set(false);
    ASSERT_TRUE(settings.lastWriteError());
    ASSERT_TRUE(QFile::remove(blocker));
    settings.hotKeyEnabled.set(false);
    EXPECT_FALSE(settings.lastWriteError());
    // A fresh store reading false shows that the retried write created both the folder and the
    // file.
    EXPECT_FALSE(AppSettings(blocker + QStringLiteral("/Sorvane.conf"), loginItems).hotKeyEnabled.get());
}

// setLaunchAtLogin goes through the service. On failure the property does not take the requested
// value, and the message is a fixed prefix followed by the service's error description.
TEST_F(AppSettingsTest, LaunchAtLoginFollowsTheServiceAndReportsFailures) {
    const auto settings = open();
    settings->setLaunchAtLogin(true);
    EXPECT_TRUE(settings->launchAtLogin.get());
    EXPECT_FALSE(settings->launchAtLoginMessage.get());

    loginItems->failure = Error{1, QStringLiteral("klasör yazılamadı")};
    settings->setLaunchAtLogin(false);
    // The requested false did not take effect: the property still reads true after the failed
    // change.
    EXPECT_TRUE(settings->launchAtLogin.get());
    EXPECT_EQ(settings->launchAtLoginMessage.get(), QStringLiteral("Değiştirilemedi: klasör yazılamadı"));

    settings->refreshLaunchAtLogin(); // a refresh alone keeps the earlier error
    EXPECT_EQ(settings->launchAtLoginMessage.get(), QStringLiteral("Değiştirilemedi: klasör yazılamadı"));

    // A requiresApproval status counts as off and replaces the kept error with guidance text.
    loginItems->current = LoginItemService::Status::requiresApproval;
    settings->refreshLaunchAtLogin();
    EXPECT_FALSE(settings->launchAtLogin.get());
    EXPECT_EQ(settings->launchAtLoginMessage.get(),
              QStringLiteral("Sistem Ayarları › Genel › Giriş Öğeleri'nden Sorvane'a izin ver."));

    loginItems->failure.reset();
    loginItems->current = LoginItemService::Status::enabled;
    settings->setLaunchAtLogin(true);
    // A change that succeeds clears any message.
    EXPECT_FALSE(settings->launchAtLoginMessage.get());
}

// No call to refresh is made, so the enabled status must be read in the constructor.
TEST_F(AppSettingsTest, LaunchAtLoginIsReadAtConstruction) {
    loginItems->current = LoginItemService::Status::enabled;
    EXPECT_TRUE(open()->launchAtLogin.get());
}

// The autostart folder sits two levels below a fresh temporary folder and does not exist yet. The
// executable path contains a space to exercise quoting.
class XdgAutostartEntryTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString autostart = folder.filePath(QStringLiteral("config/autostart"));
    // entry must be declared after autostart because it is initialized from it.
    XdgAutostartEntry entry{autostart, QStringLiteral("/opt/My Apps/sorvane")};
};

// registerItem succeeds although the folder starts missing, so it creates the folders. Status
// follows the file on disk, and unregistering an entry that is already gone still returns no
// error.
TEST_F(XdgAutostartEntryTest, RegisterWritesTheEntryAndUnregisterRemovesIt) {
    EXPECT_EQ(entry.status(), LoginItemService::Status::notRegistered);
    EXPECT_EQ(entry.registerItem(), std::nullopt);
    EXPECT_EQ(entry.entryPath(), autostart + QStringLiteral("/io.sorvane.Sorvane.desktop"));
    const QByteArray text = readFile(entry.entryPath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/My Apps/sorvane\"\n"));
    EXPECT_TRUE(text.contains("\nX-GNOME-Autostart-enabled=true\n"));
    EXPECT_EQ(entry.status(), LoginItemService::Status::enabled);

    EXPECT_EQ(entry.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry.entryPath()));
    EXPECT_EQ(entry.status(), LoginItemService::Status::notRegistered);
    EXPECT_EQ(entry.unregisterItem(), std::nullopt);
}

// Hidden with spaces around the equals sign still counts. Only the Desktop Entry group is checked,
// so Hidden=true under an action group leaves the entry enabled.
TEST_F(XdgAutostartEntryTest, HiddenEntryIsNotEnabled) {
    ASSERT_TRUE(
        writeFile(entry.entryPath(), "[Desktop Entry]\nType=Application\nExec=sorvane\nHidden = true\n"));
    EXPECT_EQ(entry.status(), LoginItemService::Status::notRegistered);
    ASSERT_TRUE(
        writeFile(entry.entryPath(), "[Desktop Entry]\nHidden=false\n[Desktop Action x]\nHidden=true\n"));
    EXPECT_EQ(entry.status(), LoginItemService::Status::enabled);
}

// The path is wrapped in double quotes. Each of ", ` and $ gets two backslashes before it, a
// backslash becomes four, % is doubled, and a real newline becomes the two characters backslash
// and n.
TEST_F(XdgAutostartEntryTest, ExecArgumentIsQuotedAndEscaped) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/usr/bin/sorvane", R"("/usr/bin/sorvane")"},
        {"/opt/a b/sorvane", R"("/opt/a b/sorvane")"},
        {R"(/opt/"q"/so`r$v\ane)", R"("/opt/\\"q\\"/so\\`r\\$v\\\\ane")"},
        {"/opt/100%/sorvane", R"("/opt/100%%/sorvane")"},
        {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
    };
    for (const auto& [executable, expected] : cases)
        EXPECT_EQ(XdgAutostartEntry::execArgument(executable), expected) << executable.toStdString();
}

// The error description contains the folder path. AppSettings shows it after its prefix and keeps
// launchAtLogin false.
TEST_F(XdgAutostartEntryTest, UnwritableFolderGivesAClearErrorAndTheSettingsMessage) {
    ASSERT_TRUE(
        writeFile(folder.filePath(QStringLiteral("config/autostart")), "a file where the folder should be"));
    const auto service = std::make_shared<XdgAutostartEntry>(autostart, QStringLiteral("/usr/bin/sorvane"));
    const std::optional<Error> error = service->registerItem();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->localizedDescription.contains(autostart)) << error->localizedDescription.toStdString();

    AppSettings settings(folder.filePath(QStringLiteral("Sorvane.conf")), service);
    settings.setLaunchAtLogin(true);
    EXPECT_FALSE(settings.launchAtLogin.get());
    EXPECT_EQ(settings.launchAtLoginMessage.get(),
              QStringLiteral("Değiştirilemedi: ") + error->localizedDescription);
}

// Registering rewrites the whole file, so an old Exec line and Hidden=true both disappear.
TEST_F(XdgAutostartEntryTest, RegisterReplacesAnEarlierEntryWhole) {
    ASSERT_TRUE(writeFile(entry.entryPath(), "[Desktop Entry]\nHidden=true\nExec=/old/path\n"));
    EXPECT_EQ(entry.registerItem(), std::nullopt);
    EXPECT_FALSE(readFile(entry.entryPath()).contains("/old/path"));
    EXPECT_EQ(entry.status(), LoginItemService::Status::enabled);
}

} // namespace

// An entry from another build of Sorvane is pointed at this one at start; one that is already right, turned
// off or missing is left exactly as it is.
TEST_F(XdgAutostartEntryTest, StartCorrectsOnlyEnabledEntriesThatStartAnotherProgram) {
    // The text holds the Exec line this entry would write, plus an extra key, and it must stay
    // byte for byte.
    const QByteArray current = "[Desktop Entry]\nExec=\"/opt/My Apps/sorvane\"\nX-Kept=1\n";
    // The cases cover enabled entries whose Exec is foreign, bare or missing, and one where only
    // an action group has the right Exec. All of these are corrected, while the current or hidden
    // entries are left alone.
    const std::vector<std::pair<QByteArray, bool>> cases = {
        {"[Desktop Entry]\nType=Application\nExec=\"/home/me/sorvane/build/src/sorvane\"\n", true},
        {"[Desktop Entry]\nExec=sorvane\n", true},
        {"[Desktop Entry]\nName=Sorvane\n", true},
        {"[Desktop Action x]\nExec=\"/opt/My Apps/sorvane\"\n[Desktop Entry]\nExec=/old/sorvane\n", true},
        {current, false},
        {"[Desktop Entry]\nExec=/old/sorvane\nHidden=true\n", false},
    };
    for (const auto& [before, corrected] : cases) {
        ASSERT_TRUE(writeFile(entry.entryPath(), before));
        // No error is returned whether the entry was rewritten or left as it was.
        EXPECT_EQ(entry.correctStaleEntry(), std::nullopt);
        const QByteArray after = readFile(entry.entryPath());
        if (corrected) {
            EXPECT_TRUE(after.contains("\nExec=\"/opt/My Apps/sorvane\"\n")) << before.toStdString();
            EXPECT_FALSE(after.contains("/old/")) << before.toStdString();
            EXPECT_EQ(entry.status(), LoginItemService::Status::enabled);
        } else {
            EXPECT_EQ(after, before);
        }
    }

    // With no entry on disk, correcting it creates nothing.
    ASSERT_TRUE(QFile::remove(entry.entryPath()));
    EXPECT_EQ(entry.correctStaleEntry(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry.entryPath()));
}
