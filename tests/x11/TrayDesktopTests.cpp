// The tray icon on trays that come and go, on a headless X11 desktop without a tray of its own
// (desktop_tray): a StatusNotifierItem tray (tests/tools/StatusNotifierWatcher.cpp, read as a panel's tray
// reads it) and an XEmbed one (trayer), each started before the application, after it, or anew. Set
// SORVANE_SCREENSHOTS to a folder to keep the screenshots of the icon on the panels.
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "Platform/SessionPlatformServices.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11SystemTrayWatcher.h"
#include "Services/Settings/AppSettings.h"
#include "StatusBar/StatusBarController.h"
#include "Views/Preferences/PreferencesWindowController.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/PanelContrast.h"
#include "support/QStringPrinting.h"
#include "support/SorvaneProcess.h"
#include "support/StatusNotifierTray.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <xcb/xcb.h>

namespace {

// The two tray protocols: a StatusNotifierItem watcher, or an XEmbed system tray run by trayer.
enum class TrayKind { statusNotifier, xembed };

// Background colours for trayer's GTK theme. The dark one is the default, and both are used by the
// contrast test.
const QString panelDark = QStringLiteral("#303030");
const QString panelLight = QStringLiteral("#f0f0f0");

// Runs a tool, waiting up to 20 s, and returns only what it wrote to standard output.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A tray of either kind in a process of its own, ready once start() returns true; gone with the object.
// trayer's panel, and the place behind each icon, take the colour of its GTK theme.
class Tray {
public:
    // Writes a GTK2 rc file that paints every widget in the panel colour. GTK2_RC_FILES points
    // only the tray's process at it, leaving the test's own environment unchanged.
    explicit Tray(TrayKind kind, const QString& panel = panelDark)
        : m_kind(kind) {
        // The temporary directory lives as long as the Tray, so the rc file stays in place while
        // the tray process runs.
        QFile theme(m_theme.filePath(QStringLiteral("gtkrc")));
        theme.open(QIODevice::WriteOnly);
        theme.write(QStringLiteral("style \"panel\" { bg[NORMAL] = \"%1\" }\nwidget \"*\" style \"panel\"\n")
                        .arg(panel)
                        .toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GTK2_RC_FILES"), theme.fileName());
        m_process.setProcessEnvironment(environment);
    }
    ~Tray() { stop(); }

    // Returns true only once the tray is serving: the watcher answers, or X11SystemTrayWatcher
    // reports a tray. It returns false after 20 s.
    bool start() {
        if (m_kind == TrayKind::statusNotifier) {
            // The watcher's program path comes from a build-time macro.
            m_process.start(QStringLiteral(STATUS_NOTIFIER_WATCHER), {});
            return processEventsUntil([] { return StatusNotifierTray::watcherAnswers(); }, 20000);
        }
        // Docked at the top right with a fixed 24-pixel height and no transparency, so the colour
        // behind the icon is the theme's.
        m_process.start(QStringLiteral("trayer"),
                        {"--SetDockType", "true", "--SetPartialStrut", "true", "--edge", "top", "--align",
                         "right", "--widthtype", "request", "--height", "24", "--transparent", "false"});
        // If no watcher can be created, start() reports failure without waiting.
        const std::unique_ptr<X11SystemTrayWatcher> tray = X11SystemTrayWatcher::create();
        return tray && processEventsUntil([&] { return tray->hasTray(); }, 20000);
    }

    // Does nothing when the process is not running, so the destructor can follow an explicit stop.
    // Killing and then waiting makes sure the tray is gone before another one starts.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    TrayKind m_kind;
    QTemporaryDir m_theme;
    QProcess m_process;
};

// The place on the screen of a window of the application that trayer holds (a child of its "panel").
std::optional<QRect> iconInTrayer() {
    // Parses xwininfo's tree, where indentation shows nesting. A window named "panel" opens a
    // subtree. The first window of the application's class inside that subtree that is wider than
    // one pixel gives the icon's rectangle in root coordinates.
    const QString tree = run(QStringLiteral("xwininfo"), {"-root", "-tree"});
    // Captures 1 the indent, 2 the optional quoted name, 3 and 4 the width and height, and 5 and 6
    // the absolute position that follows the relative one.
    static const QRegularExpression window(QStringLiteral(
        R"re(^(\s*)0x[0-9a-f]+ (?:"([^"]*)")?.*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re"));
    int panelIndent = -1;
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = window.match(line);
        if (!match.hasMatch())
            continue;
        const int indent = int(match.capturedLength(1));
        // A line indented no deeper than the panel has left its subtree. For example, a panel at
        // indent 5 and a sibling at indent 5 closes the search until another panel appears.
        if (panelIndent >= 0 && indent <= panelIndent)
            panelIndent = -1;
        if (match.captured(2) == QLatin1String("panel"))
            panelIndent = indent;
        else if (panelIndent >= 0 && line.contains(QLatin1String("(\"sorvane\"")) &&
                 match.captured(3).toInt() > 1)
            return QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                         match.captured(4).toInt());
    }
    return std::nullopt;
}

// Each tray kind is asked in its own way: the watcher is queried for an item registered by the
// process, or trayer's tree is searched for a docked window.
bool shownIn(TrayKind kind, const SorvaneProcess& app, int timeoutMs = 20000) {
    if (kind == TrayKind::statusNotifier)
        return StatusNotifierTray::itemOf(app.processId(), timeoutMs).has_value();
    return processEventsUntil([] { return iconInTrayer().has_value(); }, timeoutMs);
}

int visibleWindowsOf(const SorvaneProcess& app) {
    const QString ids = run(QStringLiteral("xdotool"),
                            {"search", "--onlyvisible", "--pid", QString::number(app.processId())});
    // xdotool prints one window id per line; empty lines are dropped before counting.
    return int(ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// `text` as an extended regular expression that matches it literally. (QRegularExpression::escape() also
// escapes the apostrophe, and GNU regex reads \' as the end of the text.)
QString literalPattern(const QString& text) {
    // Escapes only the extended-regex metacharacters. For example, a.b becomes a\.b, while it's
    // keeps its apostrophe as it is.
    QString pattern;
    for (const QChar c : text) {
        if (QStringLiteral(".[]{}()\\*+?^$|").contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

// Anchored at both ends, so a window whose title merely contains the text does not match.
bool visibleWindowNamed(const QString& name) {
    return !run(QStringLiteral("xdotool"),
                {"search", "--onlyvisible", "--name", "^" + literalPattern(name) + "$"})
                .trimmed()
                .isEmpty();
}

// The trailing underscore is needed because new is a C++ keyword.
enum class User { returning, new_ };

// A settings folder of the test's own, for the applications it starts: a user who has been shown how to
// start watching, or one who starts Sorvane for the first time.
class ScratchConfig {
public:
    explicit ScratchConfig(User user = User::returning) {
        // Sets XDG_CONFIG_HOME for this process and the applications it starts afterwards; the
        // settings path is read only after this.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        // A returning user's file already marks the first start as done, so no first-start guide
        // appears.
        if (user == User::returning)
            QSettings(AppSettings::standardFilePath(), QSettings::IniFormat)
                .setValue(QStringLiteral("firstStartDone"), true);
    }

private:
    QTemporaryDir m_dir;
};

// One way the tray and the application arrive; the name also names the test instance.
struct Arrival {
    const char* name;
    TrayKind kind;
    int trayAfterMs; // negative: the tray is there before the application
};

class TrayArrival : public ::testing::TestWithParam<Arrival> {
protected:
    ScratchConfig config;
};

// Starts the tray before or after the application and checks the icon appears. It then replaces
// the Tray: the old one's destructor kills its process, and the new one is not started yet. The
// icon must vanish before the new tray brings it back.
TEST_P(TrayArrival, IconReachesTheTrayAndComesBackWhenTheTrayRestarts) {
    const Arrival arrival = GetParam();
    auto tray = std::make_unique<Tray>(arrival.kind);
    if (arrival.trayAfterMs < 0) {
        ASSERT_TRUE(tray->start());
    }
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    if (arrival.trayAfterMs >= 0) {
        // The application runs with no tray for a while, such as 2000 ms, so it must notice a tray
        // that arrives later.
        processEventsFor(arrival.trayAfterMs);
        ASSERT_TRUE(tray->start());
    }
    EXPECT_TRUE(shownIn(arrival.kind, app)) << app.log().toStdString();

    tray = std::make_unique<Tray>(arrival.kind);
    // A short 500 ms check: the icon must be gone, which shows the old tray really stopped.
    ASSERT_FALSE(shownIn(arrival.kind, app, 500)) << "the tray did not go away";
    ASSERT_TRUE(tray->start());
    EXPECT_TRUE(shownIn(arrival.kind, app)) << "not back after the tray restarted\n"
                                            << app.log().toStdString();
}

// The lambda names each instance after its Arrival, so results read, for example,
// Trays/TrayArrival.XEmbedFirst.
INSTANTIATE_TEST_SUITE_P(
    Trays, TrayArrival,
    ::testing::Values(Arrival{"StatusNotifierItemFirst", TrayKind::statusNotifier, -1},
                      Arrival{"StatusNotifierItemTwoSecondsLater", TrayKind::statusNotifier, 2000},
                      Arrival{"XEmbedFirst", TrayKind::xembed, -1},
                      Arrival{"XEmbedTwoSecondsLater", TrayKind::xembed, 2000}),
    [](const ::testing::TestParamInfo<Arrival>& info) { return std::string(info.param.name); });

// The menu as the XEmbed tray shows it (the QMenu) with the default key registered: every visible entry.
const QStringList visibleMenu{"Start Watching", "Stop Watching", "Pause", "Aç/Kapat kısayolu: Shift+Super+2",
                              "Preferences…",   "About Sorvane", "Quit"};

// Keeps visible entries in their order, so the comparison matches what a panel shows.
QStringList visibleLabels(const std::vector<StatusNotifierTray::MenuEntry>& entries) {
    QStringList labels;
    for (const StatusNotifierTray::MenuEntry& entry : entries)
        if (entry.visible)
            labels << entry.label;
    return labels;
}

class StatusNotifierMenu : public ::testing::Test {
protected:
    // The tray starts first so the application finds it at startup; the item is then looked up by
    // the process id.
    void SetUp() override {
        ASSERT_TRUE(tray.start());
        app = std::make_unique<SorvaneProcess>();
        ASSERT_TRUE(app->waitForStart());
        item = StatusNotifierTray::itemOf(app->processId());
        ASSERT_TRUE(item.has_value()) << app->log().toStdString();
    }

    // Declared first, and members are built in declaration order, so XDG_CONFIG_HOME is set before
    // the tray starts. Teardown runs in reverse, so the application ends before its tray.
    ScratchConfig config;
    Tray tray{TrayKind::statusNotifier};
    std::unique_ptr<SorvaneProcess> app;
    std::optional<StatusNotifierTray::Item> item;
};

TEST_F(StatusNotifierMenu, CompleteAtTheFirstFetchWithANamedSymbolicIconAndALeftClickOpensNoWindow) {
    // The host's first look, before anything opened the menu: all of it, the shortcut line included.
    EXPECT_EQ(visibleLabels(StatusNotifierTray::menu(*item)), visibleMenu);
    // Before watching starts, Stop Watching is listed but disabled.
    EXPECT_FALSE(StatusNotifierTray::menuEntry(*item, QStringLiteral("Stop Watching"))->enabled);

    EXPECT_EQ(StatusNotifierTray::itemProperty(*item, QStringLiteral("IconName")).toString(),
              QStringLiteral("io.sorvane.Sorvane-symbolic"));
    EXPECT_FALSE(StatusNotifierTray::iconPixmapSizes(*item).isEmpty());

    const int windowsBefore = visibleWindowsOf(*app);
    // Activates the item at the given screen point. After 1.5 s the count of visible windows must
    // not have changed.
    ASSERT_TRUE(StatusNotifierTray::activate(*item, 1200, 10));
    processEventsFor(1500);
    EXPECT_EQ(visibleWindowsOf(*app), windowsBefore) << "a left click opened a window";
}

TEST_F(StatusNotifierMenu, EveryEntryClickedThroughTheTrayDoesWhatTheMenuDoes) {
    // Each entry pairs a menu label with a check that its action happened. Quit comes last because
    // the application exits.
    struct Click {
        const char* label;
        std::function<bool()> done;
    };
    const std::vector<Click> clicks{
        {"Start Watching",
         [] {
             return ControlObject::waitForState(QStringLiteral("watching"));
         }},
        {"Pause",
         [] {
             return ControlObject::waitForState(QStringLiteral("paused"));
         }},
        {"Stop Watching",
         [] {
             return ControlObject::waitForState(QStringLiteral("stopped"));
         }},
        {"Preferences…",
         [] {
             return processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane Ayarları")); });
         }},
        {"About Sorvane",
         [] {
             return processEventsUntil([] { return visibleWindowNamed(QStringLiteral("About Sorvane")); });
         }},
        {"Quit",
         [this] {
             return app->waitForExit();
         }},
    };
    for (const Click& click : clicks) {
        ASSERT_TRUE(StatusNotifierTray::click(*item, QString::fromUtf8(click.label))) << click.label;
        EXPECT_TRUE(click.done()) << click.label << "\n" << app->log().toStdString();
        // After starting, polls the exported menu until Start Watching is disabled, as a panel
        // would see it update.
        if (QLatin1String(click.label) == QLatin1String("Start Watching")) {
            // The tray sees the menu follow the state.
            EXPECT_TRUE(processEventsUntil([&] {
                return !StatusNotifierTray::menuEntry(*item, QStringLiteral("Start Watching"))->enabled;
            }));
        }
    }
}

// Another X client holding the application's default key, Shift+Super+2.
class KeyHolder {
public:
    // Opens its own X connection, so the grab belongs to a different client than the
    // application's.
    KeyHolder()
        : m_connection(X11Connection::open(QString(), nullptr)) {}
    bool grabDefaultKey() {
        constexpr xcb_keycode_t key2 = 11;
        xcb_connection_t* c = m_connection->get();
        // The checked request with xcb_request_check waits for the server's reply, so a refused
        // grab, such as a key another client already holds, comes back as an error here.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, m_connection->root(), XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4, key2,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    std::unique_ptr<X11Connection> m_connection;
};

// Expected notice texts, matched literally against window titles.
const QString firstStartGuide = QStringLiteral(
    "Sorvane tepside: izlemeyi başlatmak için Shift+Super+2 ya da tepsi menüsündeki Start Watching.");
const QString takenKeyNotice =
    QStringLiteral("Shift+Super+2 kısayolu başka bir uygulamada; Tercihler'den başka bir kısayol seç.");

// The application's heads-up notice with this text is on screen within `timeoutMs`.
bool noticeShown(const QString& text, int timeoutMs = 10000) {
    // The notice is found by its window title, so the text must match exactly.
    return processEventsUntil([&] { return visibleWindowNamed(text); }, timeoutMs);
}

TEST(StatusNotifierMenuWithATakenKey, SaysSoInTheShortcutLineTheLogAndANotice) {
    ScratchConfig config;
    // The key is grabbed before the application starts, so the application's own registration of
    // the default key fails.
    KeyHolder other;
    ASSERT_TRUE(other.grabDefaultKey());
    Tray tray(TrayKind::statusNotifier);
    ASSERT_TRUE(tray.start());
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForLog(
        QStringLiteral("Kısayol kaydedilemedi: Shift+Super+2 (başka bir uygulama kullanıyor)")))
        << app.log().toStdString();
    EXPECT_TRUE(noticeShown(takenKeyNotice));
    const std::optional<StatusNotifierTray::Item> item = StatusNotifierTray::itemOf(app.processId());
    ASSERT_TRUE(item.has_value()) << app.log().toStdString();
    QStringList expected = visibleMenu;
    // Only the shortcut line changes; every other entry stays as in the normal menu.
    expected.replace(expected.indexOf(QStringLiteral("Aç/Kapat kısayolu: Shift+Super+2")),
                     QStringLiteral("Aç/Kapat kısayolu: kısayol yok"));
    EXPECT_EQ(visibleLabels(StatusNotifierTray::menu(*item)), expected);
}

// A first start guides; the next start does not. With the key taken, the one notice says both, guide first.
TEST(FirstStart, GuidesOnceAndNotAtTheNextStart) {
    ScratchConfig config(User::new_);
    Tray tray(TrayKind::statusNotifier);
    ASSERT_TRUE(tray.start());
    {
        SorvaneProcess app;
        ASSERT_TRUE(app.waitForStart());
        EXPECT_TRUE(noticeShown(firstStartGuide)) << app.log().toStdString();
        // Terminating inside the block ends the first process before the second one starts, and
        // the second must read the saved first-start flag.
        ASSERT_TRUE(app.terminate());
    }
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    // Three seconds without the guide is taken to mean it is not shown again.
    EXPECT_FALSE(noticeShown(firstStartGuide, 3000));
}

TEST(FirstStart, WithATakenKeyGuidesToTheMenuAndTellsTheKeyInOneNotice) {
    // No tray is started in this test. The guide and the taken-key notice are joined into one
    // window title, with the guide first.
    ScratchConfig config(User::new_);
    KeyHolder other;
    ASSERT_TRUE(other.grabDefaultKey());
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    EXPECT_TRUE(noticeShown(
        QStringLiteral("Sorvane tepside: izlemeyi başlatmak için tepsi menüsündeki Start Watching. ") +
        takenKeyNotice))
        << app.log().toStdString();
}

// The panel's colour where it shows behind the icon (its corner), and the icon's pixel that stands out most
// from it.
IconOnPanel measure(const QRect& icon, const QString& screenshotName) {
    // Grabs the whole screen and compares each pixel in the rectangle with the panel colour taken
    // at the icon's top-left corner.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    keepScreenshot(screen, screenshotName);
    IconOnPanel result{screen.pixelColor(icon.topLeft()), Qt::transparent};
    // best starts at 0, so the first pixel with any positive ratio replaces the transparent ink.
    double best = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        for (int x = icon.left(); x <= icon.right(); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            if (const double ratio = contrastRatio(result.panel, pixel); ratio > best) {
                best = ratio;
                result.ink = pixel;
            }
        }
    }
    return result;
}

// A panel colour for the contrast test; the name labels the instance and its screenshots.
struct Panel {
    const char* name;
    QString panel;
};

class IconOnXEmbedPanel : public ::testing::TestWithParam<Panel> {
protected:
    ScratchConfig config;
};

TEST_P(IconOnXEmbedPanel, StandsOutFromThePanelAndTakesTheColourTheTrayAsksFor) {
    Tray tray(TrayKind::xembed, GetParam().panel);
    ASSERT_TRUE(tray.start());
    SorvaneProcess app;
    std::optional<QRect> icon;
    ASSERT_TRUE(processEventsUntil([&] { return (icon = iconInTrayer()).has_value(); }, 20000))
        << app.log().toStdString();
    // trayer sizes, places and paints its panel a moment after it docks the icon, and the icon takes its
    // colour from the panel it sees then.
    const QColor panel(GetParam().panel);
    // Polls until trayer has painted the expected colour behind the icon. The position is read
    // again on each try because trayer may still move the icon.
    ASSERT_TRUE(processEventsUntil(
        [&] { return (icon = iconInTrayer()) && measure(*icon, GetParam().name).panel == panel; }, 10000));
    // A further 2 s lets the icon redraw for the panel it now sees before the final measurement.
    processEventsFor(2000);
    icon = iconInTrayer();
    ASSERT_TRUE(icon.has_value());
    const IconOnPanel seen = measure(*icon, GetParam().name);
    std::cout << GetParam().name << ": panel " << seen.panel.name().toStdString() << ", icon "
              << seen.ink.name().toStdString() << ", contrast " << seen.ratio() << ":1" << std::endl;
    // The icon must reach at least 3:1 contrast against the panel.
    EXPECT_GE(seen.ratio(), 3.0);

    // A tray that says which colour its icons should have (_NET_SYSTEM_TRAY_COLORS) gets it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    };
    // The owner of the _NET_SYSTEM_TRAY_S0 selection is the tray's window on screen 0; the colours
    // are set there.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    // The twelve 32-bit values the test writes; it expects the icon to turn red after reading
    // them.
    const uint32_t colours[12] = {0xffff, 0, 0, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner->owner, atom("_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, 12, colours);
    std::free(owner);
    // xcb buffers requests, so the property change is flushed before polling for its effect.
    xcb_flush(c);
    EXPECT_TRUE(processEventsUntil(
        [&] {
            const QColor ink =
                measure(*icon, QString::fromUtf8(GetParam().name) + QStringLiteral("-asked")).ink;
            // Red means a red channel above 200 with green and blue below 60.
            return ink.red() > 200 && ink.green() < 60 && ink.blue() < 60;
        },
        10000))
        << "the icon did not turn red";
    xcb_disconnect(c);
}

INSTANTIATE_TEST_SUITE_P(Panels, IconOnXEmbedPanel,
                         ::testing::Values(Panel{"DarkPanel", panelDark}, Panel{"LightPanel", panelLight}),
                         [](const ::testing::TestParamInfo<Panel>& info) {
                             return std::string(info.param.name);
                         });

// The application drawn at twice the scale, by Qt's variable or by the X resources' Xft.dpi, as long as the
// object lives (for the processes started meanwhile).
class DoubleScale {
public:
    // Doubles the scale either through the Qt variable in this process's environment, which
    // applications started later inherit, or through an Xft.dpi of 192 merged into the server's X
    // resources.
    enum class Source { qtScaleFactor, xftDpi };

    explicit DoubleScale(Source source)
        : m_source(source) {
        if (source == Source::qtScaleFactor)
            qputenv("QT_SCALE_FACTOR", "2");
        else
            xrdb({QStringLiteral("-merge")}, "Xft.dpi: 192\n");
    }
    // Undoes what the constructor did. xrdb -remove removes the server's whole resource property,
    // not only the line that was merged.
    ~DoubleScale() {
        if (m_source == Source::qtScaleFactor)
            qunsetenv("QT_SCALE_FACTOR");
        else
            xrdb({QStringLiteral("-remove")});
    }

private:
    // Writes the input to xrdb's standard input and closes it so xrdb can finish reading and exit;
    // waits up to 20 s.
    static void xrdb(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.start(QStringLiteral("xrdb"), arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(20000);
    }

    Source m_source;
};

struct Scale {
    const char* name;
    DoubleScale::Source source;
};

class IconAtDoubleScale : public ::testing::TestWithParam<Scale> {
protected:
    ScratchConfig config;
};

TEST_P(IconAtDoubleScale, GetsASquarePlaceInAnXEmbedTray) {
    Tray tray(TrayKind::xembed);
    ASSERT_TRUE(tray.start());
    // Applied after the tray is running and before the application starts, since the application
    // is the process that must pick it up.
    const DoubleScale scale(GetParam().source);
    SorvaneProcess app;
    std::optional<QRect> icon;
    ASSERT_TRUE(processEventsUntil([&] { return (icon = iconInTrayer()).has_value(); }, 20000))
        << app.log().toStdString();
    processEventsFor(1000); // trayer sizes its icons a moment after it docks them
    icon = iconInTrayer();
    ASSERT_TRUE(icon.has_value());
    // On failure the size is printed, for example 48x24.
    EXPECT_EQ(icon->width(), icon->height()) << icon->width() << "x" << icon->height();
}

INSTANTIATE_TEST_SUITE_P(Scales, IconAtDoubleScale,
                         ::testing::Values(Scale{"QtScaleFactor", DoubleScale::Source::qtScaleFactor},
                                           Scale{"XftDpi", DoubleScale::Source::xftDpi}),
                         [](const ::testing::TestParamInfo<Scale>& info) {
                             return std::string(info.param.name);
                         });

// Xfce's panel along the top of the screen with nothing but its tray, which serves both kinds of tray icon,
// in the colours of a GTK theme; with the settings daemon it reads its layout from.
class XfcePanel {
public:
    // Panel thickness in pixels; it is written into the layout and used to find the icon in
    // screenshots.
    static constexpr int height = 28;

    explicit XfcePanel(const QString& gtkTheme) {
        // Writes the panel layout into the current XDG_CONFIG_HOME, where the settings daemon
        // reads the xfce4-panel channel. The layout has one locked, full-length panel holding a
        // single systray plugin.
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/xfce4/xfconf/xfce-perchannel-xml";
        QDir().mkpath(folder);
        QFile layout(folder + "/xfce4-panel.xml");
        layout.open(QIODevice::WriteOnly);
        layout.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%1"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty"><property name="plugin-1" type="string" value="systray"/></property>
</channel>
)")
                         .arg(height)
                         .toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // GTK_THEME selects the light or dark theme for the panel's process only.
        environment.insert(QStringLiteral("GTK_THEME"), gtkTheme);
        m_panel.setProcessEnvironment(environment);
    }
    ~XfcePanel() { stop(); }

    bool start() {
        // If the daemon of this object is still running, start() launches only the panel.
        if (m_settings.state() == QProcess::NotRunning)
            m_settings.start(QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"), {});
        m_panel.start(QStringLiteral("xfce4-panel"), {});
        const std::unique_ptr<X11SystemTrayWatcher> tray = X11SystemTrayWatcher::create();
        // Ready only when both the XEmbed tray and the StatusNotifierItem watcher answer, since
        // the panel's tray serves both kinds.
        return tray && processEventsUntil(
                           [&] { return tray->hasTray() && StatusNotifierTray::watcherAnswers(); }, 20000);
    }

    void stop() {
        // Kills the panel first, then the daemon, and waits for each in turn.
        for (QProcess* process : {&m_panel, &m_settings}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(10000);
        }
    }

private:
    QProcess m_settings;
    QProcess m_panel;
};

struct Theme {
    const char* name;
    const char* gtkTheme;
};

class IconOnXfcePanel : public ::testing::TestWithParam<Theme> {
protected:
    ScratchConfig config;
};

TEST_P(IconOnXfcePanel, ReachesThePanelThatStartsLaterStandsOutOnItAndComesBackWhenItRestarts) {
    SorvaneProcess app;
    // The application starts first and then waits 2 s with no tray, so it must pick up a panel
    // that appears later.
    ASSERT_TRUE(app.waitForStart());
    processEventsFor(2000);
    auto panel = std::make_unique<XfcePanel>(QString::fromUtf8(GetParam().gtkTheme));
    ASSERT_TRUE(panel->start());
    ASSERT_TRUE(StatusNotifierTray::itemOf(app.processId()).has_value()) << app.log().toStdString();
    IconOnPanel seen;
    // Polls screenshots for up to 10 s until the icon reaches 3:1. The result is asserted below,
    // so a timeout still prints the last measurement.
    processEventsUntil(
        [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            keepScreenshot(screen, GetParam().name);
            return (seen = iconOnTopPanel(screen, XfcePanel::height)).ratio() >= 3.0;
        },
        10000);
    std::cout << GetParam().name << ": panel " << seen.panel.name().toStdString() << ", icon "
              << seen.ink.name().toStdString() << ", contrast " << seen.ratio() << ":1" << std::endl;
    EXPECT_GE(seen.ratio(), 3.0);

    // The new panel object is built before the old one is destroyed; destroying the old one kills
    // its panel and daemon, and start() launches both again.
    panel = std::make_unique<XfcePanel>(QString::fromUtf8(GetParam().gtkTheme));
    ASSERT_TRUE(panel->start());
    EXPECT_TRUE(StatusNotifierTray::itemOf(app.processId()).has_value())
        << "not back after the panel restarted";
}

INSTANTIATE_TEST_SUITE_P(Themes, IconOnXfcePanel,
                         ::testing::Values(Theme{"XfceDark", "Adwaita:dark"}, Theme{"XfceLight", "Adwaita"}),
                         [](const ::testing::TestParamInfo<Theme>& info) {
                             return std::string(info.param.name);
                         });

// No tray at all: the preferences window comes and says why; a tray that comes later gets the icon, and the
// line goes.
TEST(NoTray, PreferencesSayWhyTheyAreShownUntilATrayComes) {
    ScratchConfig config;
    // Runs the application inside the test process, so its preferences window and status bar can
    // be inspected directly.
    AppDelegate delegate(makeSessionPlatformServices);
    delegate.applicationDidFinishLaunching();
    AppEnvironment& environment = *delegate.environment();
    QWidget* window = nullptr;
    // With no tray, the preferences window opens on its own; the loop waits for it to exist and be
    // visible.
    ASSERT_TRUE(processEventsUntil(
        [&] { return (window = environment.preferences().window()) && window->isVisible(); }, 20000));
    const QLabel* notice = window->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), AppDelegate::noTrayNotice);
    // Without the tray's menu, it says how to start watching, and where trays are found beyond GNOME.
    for (const char* told : {"kısayol", "sorvane start", "GNOME", "KDE", "waybar"})
        EXPECT_TRUE(notice->text().contains(QString::fromUtf8(told))) << told;
    // No status item exists while there is no tray.
    EXPECT_EQ(environment.statusBar().statusItem(), nullptr);

    Tray tray(TrayKind::statusNotifier);
    ASSERT_TRUE(tray.start());
    // Once a watcher answers, the notice hides and the status bar creates a StatusNotifierItem.
    EXPECT_TRUE(processEventsUntil([&] { return notice->isHidden(); }, 10000));
    EXPECT_NE(environment.statusBar().statusItem(), nullptr);
    EXPECT_TRUE(environment.statusBar().isStatusNotifierItem());
}

} // namespace
