// The tray menu and icon: entries, order, key equivalents, enabling per state, the hiding rules, the icon.
#include "Platform/Symbols.h"
#include "StatusBar/StatusBarController.h"
#include "StatusBar/StatusItemIconProvider.h"
#include "Views/About/AboutWindow.h"
#include "support/EventLoop.h"
#include "support/FakePermission.h"
#include "support/QStringPrinting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace {

// One line per entry: its title ("---" for a separator) and key equivalent.
QStringList entries(const QMenu* menu) {
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        QString line = action->isSeparator() ? QStringLiteral("---") : action->text();
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" [") + action->shortcut().toString() + QLatin1Char(']');
        lines << line;
    }
    return lines;
}

// The entries a user sees: visible ones, with "(off)" for disabled ones.
QStringList shown(const QMenu* menu) {
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        const QString title = action->isSeparator() ? QStringLiteral("---") : action->text();
        lines << (action->isEnabled() || action->isSeparator() ? title : title + QStringLiteral(" (off)"));
    }
    return lines;
}

QImage iconImage(const QIcon& icon) {
    return icon.pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
}

class StatusBarControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    std::unique_ptr<StatusBarController> controller;

    void build() { controller = std::make_unique<StatusBarController>(permission); }
    QMenu* menu() { return controller->menu(); }
    QAction* item(const char* action) { return StatusBarController::item(menu(), QLatin1String(action)); }
    void open() { emit menu()->aboutToShow(); }
};

TEST_F(StatusBarControllerTest, HasTheElevenEntriesInOrder) {
    build();
    EXPECT_EQ(entries(menu()),
              (QStringList{QStringLiteral("⚠️ Ekran Kaydı İzni Ver…"), "---", "Start Watching",
                           "Stop Watching", "Pause", "", "---", "Preferences… [Ctrl+,]", "About Sorvane",
                           "---", "Quit [Ctrl+Q]"}));
    EXPECT_EQ(StatusBarController::permissionTitle,
              QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F Ekran Kayd\xC4\xB1 \xC4\xB0zni Ver\xE2\x80\xA6"));
    EXPECT_EQ(controller->statusItem()->contextMenu(), menu());
}

TEST_F(StatusBarControllerTest, RightAfterConstructionWithPermission) {
    build();
    open();
    EXPECT_EQ(shown(menu()), (QStringList{"Start Watching", "Stop Watching (off)", "Pause (off)", "---",
                                          "Preferences…", "About Sorvane", "---", "Quit"}));
    EXPECT_EQ(controller->statusItem()->toolTip(), QStringLiteral("Sorvane – stopped"));
}

TEST_F(StatusBarControllerTest, EnablingAndIconFollowTheState) {
    struct Case {
        WatchState state;
        bool start, stop, pause;
        QString symbol;
        QString description;
    };
    build();
    const QColor tint = StatusItemIconProvider::panelTint();
    for (const Case& c :
         {Case{WatchState::watching, false, true, true, "qrcode", "Sorvane – watching"},
          Case{WatchState::paused, true, true, false, "pause.circle", "Sorvane – paused"},
          Case{WatchState::stopped, true, false, false, "qrcode.viewfinder", "Sorvane – stopped"}}) {
        SCOPED_TRACE(c.description.toStdString());
        controller->update(c.state);
        EXPECT_EQ(item("startWatching")->isEnabled(), c.start);
        EXPECT_EQ(item("stopWatching")->isEnabled(), c.stop);
        EXPECT_EQ(item("pauseWatching")->isEnabled(), c.pause);
        EXPECT_EQ(StatusItemIconProvider::symbolName(c.state), c.symbol);
        EXPECT_EQ(controller->statusItem()->toolTip(), c.description);
        EXPECT_EQ(iconImage(controller->statusItem()->icon()), iconImage(Symbols::icon(c.symbol, tint)));
    }
    EXPECT_NE(iconImage(Symbols::icon("qrcode", tint)), iconImage(Symbols::icon("qrcode.viewfinder", tint)));
}

TEST_F(StatusBarControllerTest, TheSameStateAgainChangesNothing) {
    build();
    controller->update(WatchState::watching);
    item("startWatching")->setEnabled(true); // a stray change that only a real update would undo
    controller->update(WatchState::watching);
    EXPECT_TRUE(item("startWatching")->isEnabled());
}

TEST_F(StatusBarControllerTest, PermissionEntryShowsWhileMissingAndHidesWhenTheMenuOpensAfterGranting) {
    permission->granted = false;
    build();
    open();
    EXPECT_EQ(shown(menu()).mid(0, 3),
              (QStringList{StatusBarController::permissionTitle, "---", "Start Watching"}));

    item("handlePermissionAction")->trigger(); // refused: the settings open, the entry stays
    EXPECT_TRUE(processEventsUntil([&] { return permission->settingsOpened == 1; }));
    EXPECT_TRUE(item("handlePermissionAction")->isVisible());

    permission->granted = true; // granted in the settings
    EXPECT_TRUE(item("handlePermissionAction")->isVisible());
    open();
    EXPECT_EQ(shown(menu()).first(), QStringLiteral("Start Watching"));
}

TEST_F(StatusBarControllerTest, PermissionGrantedWhenAskedHidesTheEntryAtOnce) {
    permission->granted = false;
    permission->answer = true;
    build();
    item("handlePermissionAction")->trigger();
    EXPECT_TRUE(processEventsUntil([&] { return shown(menu()).first() == QStringLiteral("Start Watching"); }))
        << "hidden as soon as the answer is in";
    EXPECT_EQ(permission->settingsOpened, 0);
}

TEST_F(StatusBarControllerTest, ShortcutLineShowsTheHintEachTimeTheMenuOpens) {
    build();
    std::optional<QString> hint = QStringLiteral("⇧⌘2");
    controller->shortcutHint = [&] {
        return hint;
    };
    EXPECT_EQ(shown(menu()).size(), 8); // filled in when the menu first opens
    open();
    EXPECT_EQ(shown(menu()).mid(3, 1), QStringList{QStringLiteral("Aç/Kapat kısayolu: ⇧⌘2 (off)")});
    hint.reset();
    open();
    EXPECT_EQ(shown(menu()).size(), 8);
}

TEST_F(StatusBarControllerTest, EntriesCallTheirCallbacksAndLeaveTheFlagsToTheState) {
    build();
    QStringList calls;
    controller->onStart = [&] {
        calls << "start";
    };
    controller->onStop = [&] {
        calls << "stop";
    };
    controller->onPause = [&] {
        calls << "pause";
    };
    controller->onOpenPreferences = [&] {
        calls << "preferences";
    };
    for (const char* action : {"startWatching", "stopWatching", "pauseWatching", "openPreferences"}) {
        item(action)->setEnabled(true);
        item(action)->trigger();
    }
    EXPECT_EQ(calls, (QStringList{"start", "stop", "pause", "preferences"}));
    EXPECT_TRUE(item("startWatching")->isEnabled());

    StatusBarController bare(permission); // no callbacks: the entries do nothing
    StatusBarController::item(bare.menu(), QStringLiteral("startWatching"))->trigger();
}

TEST_F(StatusBarControllerTest, KeyEquivalentWorksWhileTheMenuIsOpen) {
    build();
    int preferences = 0;
    controller->onOpenPreferences = [&] {
        ++preferences;
    };
    menu()->popup(QPoint(100, 100));
    ASSERT_TRUE(processEventsUntil([&] { return menu()->isVisible(); }));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, QStringLiteral(","));
    QCoreApplication::sendEvent(menu(), &press);
    EXPECT_EQ(preferences, 1);
    EXPECT_FALSE(menu()->isVisible());
}

TEST_F(StatusBarControllerTest, AboutShowsNameVersionAndPurposeWithoutBlocking) {
    build();
    item("openAbout")->trigger();
    AboutWindow* about = controller->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Sorvane"));
    QStringList texts;
    for (const QLabel* label : about->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Sorvane")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sürüm ") + QStringLiteral(SORVANE_VERSION)));
    EXPECT_TRUE(texts.contains(AboutWindow::summary));
    item("openAbout")->trigger();
    EXPECT_EQ(controller->aboutWindow(), about);
}

} // namespace
