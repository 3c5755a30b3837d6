// The tray menu and icon: entries, order, key equivalents, enabling per state, the hiding rules, the icon.
#include "StatusBar/StatusBarController.h"
#include "StatusBar/StatusItemIconProvider.h"
#include "Views/AboutWindow.h"
#include "Views/Panels/Symbols.h"
#include "support/EventLoop.h"
#include "support/FakePermission.h"
#include "support/QStringPrinting.h"

#include <QAction>
#include <QApplication>
#include <QFile>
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
        // The key equivalent is added in brackets only when one is set, as in "Quit [Ctrl+Q]".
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
        // Hidden actions are left out entirely. Separators are never marked "(off)", even when
        // disabled.
        if (!action->isVisible())
            continue;
        const QString title = action->isSeparator() ? QStringLiteral("---") : action->text();
        lines << (action->isEnabled() || action->isSeparator() ? title : title + QStringLiteral(" (off)"));
    }
    return lines;
}

QImage iconImage(const QIcon& icon) {
    // Rendering at 22 pixels and converting to ARGB32 lets two icons be compared pixel for pixel,
    // whatever their source format.
    return icon.pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
}

class StatusBarControllerTest : public ::testing::Test {
protected:
    // Shared with the controller, so a test can change granted or answer after construction and
    // the controller sees it.
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    std::unique_ptr<StatusBarController> controller;

    // Construction is deferred so that each test can set the permission state first.
    void build() { controller = std::make_unique<StatusBarController>(permission); }
    QMenu* menu() { return controller->menu(); }
    QAction* item(const char* action) { return StatusBarController::item(menu(), QLatin1String(action)); }
    // Emits the signal the menu sends before it is shown, without actually showing it.
    void open() { emit menu()->aboutToShow(); }
};

TEST_F(StatusBarControllerTest, HasTheElevenEntriesInOrder) {
    build();
    // The empty title after Pause is the shortcut hint line, which stays hidden until a hint fills
    // it in.
    EXPECT_EQ(entries(menu()),
              (QStringList{QStringLiteral("⚠️ Ekran Kaydı İzni Ver…"), "---", "Start Watching",
                           "Stop Watching", "Pause", "", "---", "Preferences… [Ctrl+,]", "About Sorvane",
                           "---", "Quit [Ctrl+Q]"}));
    // Pins the title constant to an exact UTF-8 byte sequence, so any change to the text or to the
    // source encoding fails here.
    EXPECT_EQ(StatusBarController::permissionTitle,
              QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F Ekran Kayd\xC4\xB1 \xC4\xB0zni Ver\xE2\x80\xA6"));
    EXPECT_EQ(controller->statusItem()->contextMenu(), menu());
}

TEST_F(StatusBarControllerTest, RightAfterConstructionWithPermission) {
    build();
    open();
    // With the fake's default permission, neither the permission entry nor its separator is shown,
    // and the empty hint line is hidden too.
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
    const QColor tint = StatusItemIconProvider::panelTint(controller->isStatusNotifierItem());
    // Watching enables stop and pause; paused enables start and stop; stopped enables only start.
    // Each state also has its own symbol and tooltip.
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
        // The tray icon must equal the state's symbol drawn in the panel tint.
        EXPECT_EQ(iconImage(controller->statusItem()->icon()), iconImage(Symbols::icon(c.symbol, tint)));
    }
    // The two symbols must differ, or the stopped and watching icon checks could pass on the same
    // picture.
    EXPECT_NE(iconImage(Symbols::icon("qrcode", tint)), iconImage(Symbols::icon("qrcode.viewfinder", tint)));
}

TEST_F(StatusBarControllerTest, TheSameStateAgainChangesNothing) {
    build();
    controller->update(WatchState::watching);
    item("startWatching")->setEnabled(true); // a stray change that only a real update would undo
    // The stray enable survives, so an update to an unchanged state returns without touching the
    // entries.
    controller->update(WatchState::watching);
    EXPECT_TRUE(item("startWatching")->isEnabled());
}

TEST_F(StatusBarControllerTest, PermissionEntryShowsWhileMissingAndHidesWhenTheMenuOpensAfterGranting) {
    permission->granted = false;
    build();
    open();
    EXPECT_EQ(shown(menu()).mid(0, 3),
              (QStringList{StatusBarController::permissionTitle, "---", "Start Watching"}));

    // With the fake's default answer the request is refused, so the system settings are opened
    // once and the entry stays.
    item("handlePermissionAction")->trigger(); // refused: the settings open, the entry stays
    EXPECT_TRUE(processEventsUntil([&] { return permission->settingsOpened == 1; }));
    EXPECT_TRUE(item("handlePermissionAction")->isVisible());

    permission->granted = true; // granted in the settings
    // Granting alone does not hide the entry; the permission is checked again only when the menu
    // opens.
    EXPECT_TRUE(item("handlePermissionAction")->isVisible());
    open();
    EXPECT_EQ(shown(menu()).first(), QStringLiteral("Start Watching"));
}

TEST_F(StatusBarControllerTest, PermissionGrantedWhenAskedHidesTheEntryAtOnce) {
    permission->granted = false;
    permission->answer = true;
    build();
    item("handlePermissionAction")->trigger();
    // An answer of yes hides the entry once the asynchronous answer arrives, without waiting for
    // the menu to open.
    EXPECT_TRUE(processEventsUntil([&] { return shown(menu()).first() == QStringLiteral("Start Watching"); }))
        << "hidden as soon as the answer is in";
    EXPECT_EQ(permission->settingsOpened, 0);
}

TEST_F(StatusBarControllerTest, ShortcutLineShowsTheHintEachTimeTheMenuOpens) {
    build();
    std::optional<QString> hint = QStringLiteral("Shift+Super+2");
    controller->shortcutHint = [&] {
        return hint;
    };
    // Before the first open the hint line stays hidden, so eight entries show, as right after
    // construction.
    EXPECT_EQ(shown(menu()).size(), 8); // filled in when the menu first opens
    open();
    // The hint line appears after Pause as a disabled entry that only displays the key.
    EXPECT_EQ(shown(menu()).mid(3, 1), QStringList{QStringLiteral("Aç/Kapat kısayolu: Shift+Super+2 (off)")});
    hint.reset();
    open();
    // When the hint turns into nullopt, the next open hides the line again.
    EXPECT_EQ(shown(menu()).size(), 8);
}

TEST_F(StatusBarControllerTest, ShortcutLineFilledAheadForATrayThatReadsTheMenuBeforeItOpens) {
    build();
    controller->shortcutHint = [] {
        return std::optional<QString>(QStringLiteral("Shift+Super+2"));
    };
    // Fills the hint line without aboutToShow, for a tray that reads the menu before any open
    // signal.
    controller->refreshShortcutHint();
    EXPECT_EQ(shown(menu()).mid(3, 1), QStringList{QStringLiteral("Aç/Kapat kısayolu: Shift+Super+2 (off)")});
}

// The session's trays, as the test sets them.
class FakeTrays : public TrayHostWatching {
public:
    // Each field is returned as is by the matching override, so a test sets a field and then emits
    // traysChanged.
    bool tray = false;
    bool statusNotifier = false;
    std::optional<QColor> colour;

    bool hasTray() const override { return tray; }
    bool hasStatusNotifierHost() const override { return statusNotifier; }
    std::optional<QColor> iconColour() const override { return colour; }
};

TEST_F(StatusBarControllerTest, IconIsMadeOnceATrayComesAnewWhenItRestartsAndInTheColourItAsksFor) {
    auto owned = std::make_unique<FakeTrays>();
    FakeTrays& trays = *owned;
    controller = std::make_unique<StatusBarController>(permission, std::move(owned));
    EXPECT_FALSE(controller->hasTray());
    EXPECT_EQ(controller->statusItem(), nullptr) << "an icon made before any tray stays with the wrong kind";

    trays.tray = trays.statusNotifier = true;
    // The first report of a tray creates the icon, visible and carrying the menu.
    emit trays.traysChanged();
    ASSERT_NE(controller->statusItem(), nullptr);
    EXPECT_TRUE(controller->statusItem()->isVisible());
    EXPECT_EQ(controller->statusItem()->contextMenu(), menu());
    const QSystemTrayIcon* first = controller->statusItem();

    trays.colour = QColor(Qt::red);
    // Another report while a tray exists replaces the icon object, keeps the same menu on it and
    // draws in the colour the tray now asks for.
    emit trays.traysChanged(); // the tray restarted, asking for red
    EXPECT_NE(controller->statusItem(), first);
    EXPECT_EQ(controller->statusItem()->contextMenu(), menu());
    EXPECT_EQ(iconImage(controller->statusItem()->icon()),
              iconImage(Symbols::icon("qrcode.viewfinder", Qt::red)));
}

TEST(StatusItemIconProviderTest, IconsCarryTheirThemeNames) {
    // Each state's icon carries a theme name that differs per state.
    EXPECT_EQ(StatusItemIconProvider::image(WatchState::stopped, Qt::black).name(),
              QStringLiteral("io.sorvane.Sorvane-symbolic"));
    EXPECT_EQ(StatusItemIconProvider::image(WatchState::watching, Qt::black).name(),
              QStringLiteral("io.sorvane.Sorvane-watching-symbolic"));
    EXPECT_EQ(StatusItemIconProvider::image(WatchState::paused, Qt::black).name(),
              QStringLiteral("io.sorvane.Sorvane-paused-symbolic"));
    // Installed under these names beside the application's own symbolic icon.
    for (const WatchState state : {WatchState::stopped, WatchState::watching, WatchState::paused})
        EXPECT_TRUE(QFile::exists(QStringLiteral(SORVANE_SOURCE_DIR "/data/icons/") +
                                  StatusItemIconProvider::iconName(state) + QStringLiteral(".svg")))
            << StatusItemIconProvider::iconName(state).toStdString();
}

TEST(StatusItemIconProviderTest, TheTintStandsOutOnAnyGreyPanel) {
    // Starts at 21, the largest contrast ratio the formula can give, which the last check confirms
    // for black and white.
    double worst = 21;
    // Each of the 256 grey levels gets its chosen tint, and even the worst of them must reach a
    // ratio of at least 3.
    for (int level = 0; level <= 255; ++level) {
        const QColor panel(level, level, level);
        worst = std::min(worst, StatusItemIconProvider::contrastRatio(
                                    panel, StatusItemIconProvider::contrastingTint(panel)));
    }
    EXPECT_GE(worst, 3.0);
    EXPECT_NEAR(StatusItemIconProvider::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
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
    // Each entry is enabled first, because a disabled action ignores trigger.
    for (const char* action : {"startWatching", "stopWatching", "pauseWatching", "openPreferences"}) {
        item(action)->setEnabled(true);
        item(action)->trigger();
    }
    EXPECT_EQ(calls, (QStringList{"start", "stop", "pause", "preferences"}));
    // Triggering only calls the callbacks; start stays enabled because only a state update changes
    // the flags.
    EXPECT_TRUE(item("startWatching")->isEnabled());

    StatusBarController bare(permission); // no callbacks: the entries do nothing
    // With no callbacks set, triggering an entry must simply return.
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
    // Ctrl+Comma sent to the open menu calls the preferences callback once and closes the menu.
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
    // The version label is a fixed prefix followed by the version macro's value.
    EXPECT_TRUE(texts.contains(QStringLiteral("Sürüm ") + QStringLiteral(SORVANE_VERSION)));
    EXPECT_TRUE(texts.contains(AboutWindow::summary));
    item("openAbout")->trigger();
    // A second trigger reuses the same window rather than creating another.
    EXPECT_EQ(controller->aboutWindow(), about);
}

} // namespace
