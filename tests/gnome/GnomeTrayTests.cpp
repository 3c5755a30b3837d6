// The application's tray item on GNOME Shell, where the AppIndicator extension is the tray: the item is
// registered with the extension's watcher, its menu works through DBusMenu, its icon stands out on the top
// bar; and `sorvane toggle` as a custom keyboard shortcut runs it. The screen cast is granted ahead of time.
// Set SORVANE_SCREENSHOTS to a folder to keep the screenshots.
#include "GnomeDesktop.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "ScreenImages.h"
#include "XWindowTitles.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/QStringPrinting.h"
#include "support/SorvaneProcess.h"
#include "support/StatusNotifierTray.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString watching = QStringLiteral("watching");
const QString stopped = QStringLiteral("stopped");

class GnomeTray : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(RestoreTokenStore::defaultFilePath());
        ASSERT_TRUE(GnomeDesktop::grantScreenCast(RestoreTokenStore::defaultFilePath()));
    }
};

struct EntryState {
    const char* label;
    bool enabled;
};

void expectEntries(const StatusNotifierTray::Item& item, std::initializer_list<EntryState> entries) {
    for (const EntryState& expected : entries) {
        const std::optional<StatusNotifierTray::MenuEntry> entry =
            StatusNotifierTray::menuEntry(item, QString::fromUtf8(expected.label));
        ASSERT_TRUE(entry) << expected.label;
        EXPECT_TRUE(entry->visible) << expected.label;
        EXPECT_EQ(entry->enabled, expected.enabled) << expected.label;
    }
}

TEST_F(GnomeTray, TheItemIsRegisteredAndItsMenuStartsAndStopsWatching) {
    SorvaneProcess app;
    const std::optional<StatusNotifierTray::Item> item = StatusNotifierTray::itemOf(app.processId());
    ASSERT_TRUE(item) << "no StatusNotifierItem of sorvane's with the extension's watcher\n"
                      << qPrintable(app.log());
    ASSERT_TRUE(ControlObject::waitForState(stopped)) << qPrintable(ControlObject::state());

    // The menu as the extension reads it: granted, so no permission entry.
    expectEntries(*item, {{"Start Watching", true},
                          {"Stop Watching", false},
                          {"Pause", false},
                          {"Preferences…", true},
                          {"About Sorvane", true},
                          {"Quit", true}});
    const std::optional<StatusNotifierTray::MenuEntry> permission =
        StatusNotifierTray::menuEntry(*item, QStringLiteral("⚠️ Ekran Kaydı İzni Ver…"));
    ASSERT_TRUE(permission);
    EXPECT_FALSE(permission->visible);

    ASSERT_TRUE(StatusNotifierTray::click(*item, QStringLiteral("Start Watching")));
    EXPECT_TRUE(ControlObject::waitForState(watching)) << qPrintable(ControlObject::state());
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama başladı ("))) << qPrintable(app.log());
    EXPECT_TRUE(processEventsUntil(
        [&] { return !StatusNotifierTray::menuEntry(*item, QStringLiteral("Start Watching"))->enabled; }));
    expectEntries(*item, {{"Start Watching", false}, {"Stop Watching", true}, {"Pause", true}});

    ASSERT_TRUE(StatusNotifierTray::click(*item, QStringLiteral("Stop Watching")));
    EXPECT_TRUE(ControlObject::waitForState(stopped)) << qPrintable(ControlObject::state());
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama durdu"))) << qPrintable(app.log());
}

// The icon is found as what changed on the top bar when the application started; its contrast is that of
// its most distinct pixel against the bar's own colour there.
TEST_F(GnomeTray, TheIconStandsOutOnTheDarkTopBar) {
    const QRect bar(0, 0, GnomeDesktop::screenSize().width(), GnomeDesktop::workArea().top());
    ASSERT_GT(bar.height(), 0);
    // The right third: the clock in the middle changes by itself.
    const QRect tray(bar.width() * 2 / 3, 0, bar.width() / 3, bar.height());
    ASSERT_TRUE(processEventsUntil([] { return StatusNotifierTray::registeredItems().isEmpty(); }, 10000));
    processEventsFor(500); // the extension takes a gone item's icon off the bar
    const QImage before = GnomeDesktop::screenshot();
    ASSERT_FALSE(before.isNull());

    SorvaneProcess app;
    ASSERT_TRUE(StatusNotifierTray::itemOf(app.processId()));
    ScreenChange icon;
    QImage after;
    processEventsUntil(
        [&] {
            after = GnomeDesktop::screenshot();
            icon = changeBetween(before, after, tray);
            return icon.pixels > 0;
        },
        10000);
    GnomeDesktop::keep(after.copy(tray), QStringLiteral("gnome-top-bar"));
    ASSERT_GT(icon.pixels, 0) << "nothing new on the top bar";
    EXPECT_LE(icon.bounds.height(), bar.height());
    EXPECT_GE(icon.bounds.height(), 8);
    EXPECT_LE(icon.bounds.width(), 3 * bar.height()) << "more than one icon's width changed";

    const QColor panel = before.pixelColor(icon.bounds.center());
    double best = 1;
    for (int y = icon.bounds.top(); y <= icon.bounds.bottom(); ++y)
        for (int x = icon.bounds.left(); x <= icon.bounds.right(); ++x)
            best = std::max(best, contrastRatio(after.pixelColor(x, y), panel));
    RecordProperty("iconContrast", QString::number(best, 'f', 1).toStdString());
    std::cout << "tray icon " << icon.bounds.width() << "x" << icon.bounds.height() << " at "
              << icon.bounds.x() << "," << icon.bounds.y() << ", bar " << qPrintable(panel.name())
              << ", contrast " << best << ":1\n";
    EXPECT_GE(best, 4.5);
}

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");

QString gsettingsGet(const QString& schema, const QString& key) {
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    gsettings.waitForFinished();
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

// GNOME 43 has no GlobalShortcuts portal: the README binds `sorvane toggle` as a custom shortcut through
// gsettings. The desktop has no settings daemon to catch the key, so this runs the README's lines and then
// the command they bound, as the daemon would.
TEST(GnomeShortcut, TheReadmeBindingRunsSorvaneToggle) {
    QFile readme(QStringLiteral(SORVANE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QStringLiteral("gsettings set ") + mediaKeys))
            lines << line.trimmed();
    ASSERT_GE(lines.size(), 4) << "the README binds no custom shortcut";
    for (const QString& line : lines)
        ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), line}), 0)
            << qPrintable(line);

    const QStringList paths = gsettingsGet(mediaKeys, QStringLiteral("custom-keybindings"))
                                  .remove(QRegularExpression(QStringLiteral("[\\[\\]' ]")))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_EQ(paths.size(), 1);
    const QString binding = mediaKeys + QStringLiteral(".custom-keybinding:") + paths[0];
    EXPECT_EQ(gsettingsGet(binding, QStringLiteral("binding")), QStringLiteral("'<Shift><Super>2'"));
    QString command = gsettingsGet(binding, QStringLiteral("command"));
    ASSERT_EQ(command, QStringLiteral("'sorvane toggle'"));
    command = command.mid(1, command.size() - 2);

    QTemporaryDir bin;
    ASSERT_TRUE(QFile::link(QStringLiteral(SORVANE_EXECUTABLE), bin.filePath(QStringLiteral("sorvane"))));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + environment.value("PATH"));
    auto runBinding = [&] {
        QProcess shortcut;
        shortcut.setProcessEnvironment(environment);
        shortcut.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        return shortcut.waitForFinished() && shortcut.exitStatus() == QProcess::NormalExit
                   ? shortcut.exitCode()
                   : -1;
    };

    QFile::remove(RestoreTokenStore::defaultFilePath());
    ASSERT_TRUE(GnomeDesktop::grantScreenCast(RestoreTokenStore::defaultFilePath()));
    SorvaneProcess app;
    ASSERT_TRUE(ControlObject::waitForState(stopped)) << qPrintable(ControlObject::state());
    for (const auto& [state, notice] : {std::pair{watching, QStringLiteral("Sorvane: Tarama açık")},
                                        std::pair{stopped, QStringLiteral("Sorvane: Tarama kapalı")}}) {
        EXPECT_EQ(runBinding(), 0);
        // The notice is up for a moment only: looked for first.
        EXPECT_TRUE(processEventsUntil([&] { return shownXWindowTitles().contains(notice); }, 10000))
            << qPrintable(notice);
        EXPECT_TRUE(ControlObject::waitForState(state)) << qPrintable(ControlObject::state());
    }
}

} // namespace
