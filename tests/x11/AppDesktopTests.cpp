// The whole application on a headless X11 desktop (Xvfb, openbox, the trayer tray, a private session bus):
// the tray icon docks, its menu starts watching, a code on screen brings the popup, the hot key stops
// watching with a notice, the settings file's auto start, the commands over D-Bus, one instance only, and the
// preferences window when there is no tray. Set SORVANE_SCREENSHOTS to a folder to keep screenshots.
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "Platform/SessionPlatformServices.h"
#include "Services/Settings/AppSettings.h"
#include "StatusBar/StatusBarController.h"
#include "Views/AboutWindow.h"
#include "Views/Panels/FloatingPanel.h"
#include "Views/Preferences/PreferencesWindowController.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"
#include "support/RandrMonitors.h"
#include "support/SorvaneProcess.h"
#include "support/VisiblePanels.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end while the event loop keeps running, so that it can talk to our windows.
Output run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments).out.trimmed();
}

QString xprop(const QStringList& arguments) {
    return run(QStringLiteral("xprop"), arguments).out;
}

Output sorvane(const QStringList& arguments) {
    return run(QStringLiteral(SORVANE_EXECUTABLE), arguments);
}

struct WindowInfo {
    QRect geometry;
    bool viewable = false;
    quint64 parent = 0;
    QString parentName;
};

std::optional<WindowInfo> windowInfo(quint64 window) {
    const Output tree = run(QStringLiteral("xwininfo"),
                            {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    const Output info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (info.exitCode != 0 || tree.exitCode != 0)
        return std::nullopt;
    auto field = [&](const char* name) {
        const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info.out).captured(1).toInt();
    };
    static const QRegularExpression parent(
        QStringLiteral("Parent window id: 0x([0-9a-f]+)(?: \"([^\"]*)\")?"));
    const QRegularExpressionMatch parentMatch = parent.match(tree.out);
    return WindowInfo{QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                            field("Height")),
                      info.out.contains(QLatin1String("Map State: IsViewable")),
                      parentMatch.captured(1).toULongLong(nullptr, 16), parentMatch.captured(2)};
}

// Whether trayer holds the window: one of its ancestors is trayer's "panel" window.
bool isInTrayer(const WindowInfo& window) {
    std::optional<WindowInfo> ancestor = window;
    for (int level = 0; level < 4 && ancestor && ancestor->parent != 0; ++level) {
        if (ancestor->parentName == QLatin1String("panel"))
            return true;
        ancestor = windowInfo(ancestor->parent);
    }
    return false;
}

bool isShown(quint64 window) {
    const std::optional<WindowInfo> info = windowInfo(window);
    return info && info->viewable;
}

// A window of ours that trayer holds: its parent is trayer's "panel" window.
std::optional<WindowInfo> dockedIcon(const QList<quint64>& candidates) {
    for (const quint64 window : candidates) {
        const std::optional<WindowInfo> info = windowInfo(window);
        if (info && info->viewable && isInTrayer(*info))
            return info;
    }
    return std::nullopt;
}

QList<quint64> windowsOfClass(const QString& className) {
    QList<quint64> windows;
    for (const QString& id :
         xdotool({"search", "--classname", "^" + className + "$"}).split(QLatin1Char('\n')))
        if (!id.isEmpty())
            windows << id.toULongLong();
    return windows;
}

int visibleWindowsOfClass(const QString& className) {
    const QString ids = xdotool({"search", "--onlyvisible", "--classname", "^" + className + "$"});
    return ids.isEmpty() ? 0 : int(ids.split(QLatin1Char('\n')).size());
}

bool visibleWindowNamed(const QString& name) {
    return !xdotool({"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(name) + "$"})
                .isEmpty();
}

// The ICCCM state the window manager gave a top-level window: "Normal", "Iconic" (minimised) or "Withdrawn".
QString wmState(quint64 window) {
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    return state.match(xprop({"-id", QString::number(window), "WM_STATE"})).captured(1);
}

// The windows the window manager manages, bottom to top, and the active one.
QList<quint64> stackingOrder() {
    QList<quint64> windows;
    const QString list = xprop({"-root", "_NET_CLIENT_LIST_STACKING"}).section(QLatin1Char('#'), 1);
    for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows << id.trimmed().toULongLong(nullptr, 0);
    return windows;
}
quint64 activeWindow() {
    return xprop({"-root", "_NET_ACTIVE_WINDOW"})
        .section(QLatin1Char('#'), 1)
        .trimmed()
        .toULongLong(nullptr, 0);
}

// Shown normally (not minimised), active, and stacked above `other`.
bool isInFront(quint64 window, quint64 other) {
    const QList<quint64> stacking = stackingOrder();
    return wmState(window) == QLatin1String("Normal") && isShown(window) && activeWindow() == window &&
           stacking.indexOf(window) > stacking.indexOf(other);
}

std::string describe(quint64 window, quint64 other) {
    QString text;
    QDebug(&text) << "state" << wmState(window) << "active" << activeWindow()
                  << xdotool({"getwindowname", QString::number(activeWindow())}) << "stacking"
                  << stackingOrder() << "ours" << window << "other" << other;
    return text.toStdString();
}

// A window of the test's own, which a window brought to the front must come above.
class OtherWindow {
public:
    OtherWindow()
        : m_window(QStringLiteral("Another window")) {
        m_window.resize(900, 700);
    }
    quint64 id() { return m_window.winId(); }
    // Shows it in front, active.
    void showInFront() {
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
        ASSERT_TRUE(processEventsUntil([&] { return isInFront(id(), 0); }, 20000));
    }
    void hide() { m_window.hide(); }

private:
    QLabel m_window;
};

// Minimises `window` as its title bar's button would, and waits until the window manager did.
void minimise(quint64 window) {
    xdotool({"windowminimize", QString::number(window)});
    ASSERT_TRUE(processEventsUntil([&] { return wmState(window) == QLatin1String("Iconic"); }, 20000));
    ASSERT_FALSE(isShown(window));
}

// The window with this exact title, shown or not.
quint64 windowNamed(const QString& name) {
    return xdotool({"search", "--name", "^" + QRegularExpression::escape(name) + "$"})
        .section(QLatin1Char('\n'), 0, 0)
        .toULongLong();
}

QRect workArea() {
    const QString text = run(QStringLiteral("xprop"), {"-root", "_NET_WORKAREA"}).out;
    const QStringList numbers = text.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    return QRect(numbers.value(0).toInt(), numbers.value(1).toInt(), numbers.value(2).toInt(),
                 numbers.value(3).toInt());
}

void rightClick(const QRect& area) {
    xdotool(
        {"mousemove", QString::number(area.center().x()), QString::number(area.center().y()), "click", "3"});
}

void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("SORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    run(QStringLiteral("import"), {"-window", "root", folder + QLatin1Char('/') + name + ".png"});
}

FloatingPanel* visiblePanel(const QString& title) {
    for (FloatingPanel* panel : visiblePanels()) {
        if (panel->windowTitle() == title && isShown(panel->winId()))
            return panel;
    }
    return nullptr;
}

// `extraFlags` Qt::X11BypassWindowManagerHint puts it exactly there on a tiling window manager too.
std::unique_ptr<QLabel> showCode(const QString& payload, QPoint position, Qt::WindowFlags extraFlags = {}) {
    auto window = std::make_unique<QLabel>();
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | extraFlags);
    window->setPixmap(QPixmap::fromImage(makeQrImage(payload, {.moduleSize = 6})));
    window->adjustSize();
    window->move(position);
    window->show();
    EXPECT_TRUE(processEventsUntil(
        [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 20000));
    return window;
}

void clickButton(FloatingPanel* panel, const char* name) {
    const QPushButton* button = panel->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    const QPoint at =
        windowInfo(panel->winId())->geometry.topLeft() + button->mapTo(panel, button->rect().center());
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Puts a stand-in for the desktop's URL opener first on PATH: it writes the address it is given to
// `record` in `folder`. Returns the record's path.
QString installRecordingOpener(const QTemporaryDir& folder) {
    const QString record = folder.filePath(QStringLiteral("opened"));
    QFile opener(folder.filePath(QStringLiteral("xdg-open")));
    EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
                     .arg(record)
                     .toUtf8());
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", folder.path().toUtf8() + ':' + qgetenv("PATH"));
    return record;
}

// A settings folder of the test's own, for this process and the applications it starts: a user who has been
// shown how to start watching.
class ScratchConfig {
public:
    ScratchConfig() {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        store(QStringLiteral("firstStartDone"), true);
    }
    void store(const QString& key, const QVariant& value) {
        QSettings(AppSettings::standardFilePath(), QSettings::IniFormat).setValue(key, value);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The application in this process, started the way `sorvane` starts it.
class AppDesktopTest : public ::testing::Test {
protected:
    void TearDown() override { delegate.reset(); }

    void launch() {
        delegate = std::make_unique<AppDelegate>(makeSessionPlatformServices);
        delegate->applicationDidFinishLaunching();
    }
    AppEnvironment& environment() { return *delegate->environment(); }

    // The tray icon's place once trayer holds it.
    std::optional<WindowInfo> waitForDockedIcon() {
        std::optional<WindowInfo> icon;
        processEventsUntil(
            [&] {
                QList<quint64> windows;
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->testAttribute(Qt::WA_WState_Created))
                        windows << widget->winId();
                icon = dockedIcon(windows);
                return icon.has_value();
            },
            20000);
        return icon;
    }

    // Opens the tray menu with a right click on the icon. A click that a loaded machine's tray has not
    // passed on within a few seconds is given again.
    QMenu* openMenu(const WindowInfo& icon) {
        QMenu* menu = environment().statusBar().menu();
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            rightClick(icon.geometry);
            shown = processEventsUntil([&] { return menu->isVisible() && isShown(menu->winId()); }, 7000);
        }
        EXPECT_TRUE(shown);
        return menu;
    }

    // Chooses the menu entry with this action ("openPreferences") with a click.
    void choose(const WindowInfo& icon, const QString& action) {
        QMenu* menu = openMenu(icon);
        QAction* entry = StatusBarController::item(menu, action);
        ASSERT_NE(entry, nullptr) << action.toStdString();
        const QPoint at =
            windowInfo(menu->winId())->geometry.topLeft() + menu->actionGeometry(entry).center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }, 20000));
    }

    ScratchConfig config;
    LogCapture log;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDesktopTest, TrayMenuStartsWatchingCodesPopUpAndTheHotKeyStopsWithANotice) {
    QTemporaryDir scratch;
    const QString opened = installRecordingOpener(scratch);

    launch();
    EXPECT_TRUE(log.contains(QStringLiteral("App: Uygulama başlatıldı")));
    const std::optional<WindowInfo> icon = waitForDockedIcon();
    ASSERT_TRUE(icon) << "the tray icon did not dock in trayer";
    EXPECT_EQ(environment().state(), WatchState::stopped);
    screenshot(QStringLiteral("tray-stopped"));

    // The menu from a right click; "Start Watching" is its first entry while the permission is there.
    QMenu* menu = environment().statusBar().menu();
    rightClick(icon->geometry);
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible() && isShown(menu->winId()); }, 20000));
    // The menu opens at the icon, below the tray at the top of the screen.
    const QRect menuGeometry = windowInfo(menu->winId())->geometry;
    EXPECT_LE(std::abs(menuGeometry.top() - icon->geometry.bottom()), 40);
    screenshot(QStringLiteral("menu-stopped"));
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(processEventsUntil(
        [&] { return log.contains(QStringLiteral("ScreenCapture: Ekran yakalama başladı (")); }, 20000));
    ASSERT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::watching; }));

    // A code on screen brings the popup at the top-right; "Open Link" hands its address to the desktop.
    const QString address = QStringLiteral("https://example.com/sorvane?x=1");
    QElapsedTimer clock;
    auto codeWindow = showCode(address, QPoint(200, 300));
    clock.start();
    FloatingPanel* popup = nullptr;
    ASSERT_TRUE(
        processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000));
    const qint64 latency = clock.elapsed();
    RecordProperty("popupLatencyMs", int(latency));
    std::cout << "popup " << latency << " ms after the code appeared\n";
    const QRect area = workArea();
    const QRect popupGeometry = windowInfo(popup->winId())->geometry;
    EXPECT_EQ(popupGeometry.right() + 1, area.right() + 1 - 16);
    EXPECT_EQ(popupGeometry.top(), area.top() + 16);
    screenshot(QStringLiteral("popup"));
    clickButton(popup, "primaryButton");
    EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(opened); }, 15000));
    QFile openedFile(opened);
    ASSERT_TRUE(openedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(openedFile.readAll()), address);
    codeWindow.reset();

    // Another code: "Copy" puts exactly its payload on the clipboard.
    const QString text = QStringLiteral("Kopyalanacak metin: ğüşiöç");
    ASSERT_TRUE(processEventsUntil([&] { return !visiblePanel(QStringLiteral("QR Bulundu")); }));
    codeWindow = showCode(text, QPoint(200, 300));
    ASSERT_TRUE(
        processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000));
    clickButton(popup, "copyButton");
    QString clipboard;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            clipboard = run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}).out;
            return clipboard == text;
        },
        15000));
    EXPECT_EQ(clipboard, text);
    codeWindow.reset();

    // Shift+Super+2 stops watching and says so.
    xdotool({"key", "super+shift+2"});
    EXPECT_TRUE(
        processEventsUntil([&] { return visiblePanel(QStringLiteral("Sorvane: Tarama kapalı")); }, 10000));
    screenshot(QStringLiteral("notice-off"));
    EXPECT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::stopped; }, 20000));
    EXPECT_TRUE(log.contains(QStringLiteral("ScreenCapture: Ekran yakalama durdu")));
    rightClick(icon->geometry);
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible() && isShown(menu->winId()); }, 20000));
    screenshot(QStringLiteral("menu-after-hotkey"));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }));
}

// Codes made to pass for google.com: the popup shows the host the browser will be sent to, and "Open Link"
// sends it there; an address that a browser reads as another host is plain text.
TEST_F(AppDesktopTest, APopupShowsTheHostTheBrowserOpensAndNoLinkWhereBrowsersReadAnotherHost) {
    QTemporaryDir scratch;
    const QString opened = installRecordingOpener(scratch);
    config.store(QStringLiteral("autoStartWatching"), true);
    launch();
    ASSERT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::watching; }, 20000));

    struct Code {
        QString payload;
        QString shown;
        QString opened; // empty: no "Open Link"
    };
    const QString ace = QStringLiteral("https://xn--oole-z7bc.com/");
    for (const Code& code :
         {Code{QStringLiteral("https://\u0261oo\u0261le.com/"), ace, ace}, Code{ace, ace, ace},
          Code{QStringLiteral("https:///google.com@evil.example/"),
               QStringLiteral("https:///google.com@evil.example/"), QString()}}) {
        SCOPED_TRACE(code.payload.toStdString());
        QFile::remove(opened);
        FloatingPanel* popup = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return !visiblePanel(QStringLiteral("QR Bulundu")); }, 20000));
        const auto codeWindow = showCode(code.payload, QPoint(200, 300));
        ASSERT_TRUE(
            processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000));
        EXPECT_EQ(popup->findChild<QTextEdit*>()->toPlainText(), code.shown);
        const QPushButton* openLink = popup->findChild<QPushButton*>(QStringLiteral("primaryButton"));
        if (code.opened.isEmpty()) {
            EXPECT_TRUE(openLink == nullptr || !openLink->isVisible());
            clickButton(popup, "dismissButton");
            continue;
        }
        ASSERT_TRUE(openLink && openLink->isVisible());
        clickButton(popup, "primaryButton");
        ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(opened); }, 15000));
        QFile openedFile(opened);
        ASSERT_TRUE(openedFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(openedFile.readAll()), code.opened);
    }
    EXPECT_FALSE(QFile::exists(opened));
}

// Standard error at the descriptor, whoever writes to it (this process, Qt, the programs it starts), while
// the object exists.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    // What was written so far; from then on standard error is the test's own again.
    QByteArray restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        return readFile(m_file.fileName());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A desktop without a browser: xdg-open finds none, says so with the address on its standard error and ends
// with its code 3. The notice tells the user; the address reaches neither the log nor standard error.
TEST_F(AppDesktopTest, OpenLinkWithoutABrowserSaysSoAndNoLogHoldsTheAddress) {
    QTemporaryDir scratch;
    ASSERT_TRUE(
        writeFile(scratch.filePath(QStringLiteral("xdg-open")),
                  "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("xdg-open")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", scratch.path().toUtf8() + ':' + qgetenv("PATH"));

    StandardErrorCapture standardError;
    launch();
    environment().startWatching();
    ASSERT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::watching; }, 20000));
    const QString address = QStringLiteral("https://example.com/tarayicisiz?kod=7");
    const auto codeWindow = showCode(address, QPoint(200, 300));
    FloatingPanel* popup = nullptr;
    ASSERT_TRUE(
        processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000));
    clickButton(popup, "primaryButton");
    EXPECT_TRUE(processEventsUntil(
        [&] { return visiblePanel(QStringLiteral("Bağlantı açılamadı: tarayıcı başlatılamadı")); }, 15000));
    screenshot(QStringLiteral("notice-no-browser"));
    EXPECT_TRUE(log.contains(QStringLiteral("Popup: Bağlantı açılamadı: xdg-open 3 koduyla bitti")));
    EXPECT_FALSE(log.contains(QStringLiteral("tarayicisiz"))) << qPrintable(log.lines().join(u'\n'));
    delegate.reset();
    const QByteArray written = standardError.restore();
    EXPECT_TRUE(written.contains("Bağlantı açılamadı")) << written.toStdString();
    EXPECT_FALSE(written.contains("tarayicisiz")) << written.toStdString();
}

// A minimised window comes back from the menu restored, on top and active; Escape and Ctrl+W close it.
TEST_F(AppDesktopTest, PreferencesAndAboutComeBackFromTheMenuAndCloseOnEscapeOrCtrlW) {
    launch();
    const std::optional<WindowInfo> icon = waitForDockedIcon();
    ASSERT_TRUE(icon) << "the tray icon did not dock in trayer";
    OtherWindow other;
    const std::vector<std::pair<QString, std::function<QWidget*()>>> windows = {
        {QStringLiteral("openPreferences"),
         [&] {
             return environment().preferences().window();
         }},
        {QStringLiteral("openAbout"),
         [&] {
             return environment().statusBar().aboutWindow();
         }},
    };
    for (const auto& [action, window] : windows) {
        SCOPED_TRACE(action.toStdString());
        other.showInFront();
        choose(*icon, action);
        ASSERT_NE(window(), nullptr);
        // Qt makes a new X window each time a closed window is shown again.
        const auto id = [&] {
            return window()->winId();
        };
        ASSERT_TRUE(processEventsUntil([&] { return isInFront(id(), other.id()); }, 20000))
            << describe(id(), other.id());

        minimise(id());
        other.showInFront();
        choose(*icon, action);
        EXPECT_TRUE(processEventsUntil([&] { return isInFront(id(), other.id()); }, 20000))
            << describe(id(), other.id());
        screenshot(action + QStringLiteral("-restored"));

        for (const char* keys : {"Escape", "ctrl+w"}) {
            ASSERT_TRUE(processEventsUntil([&] { return isInFront(id(), other.id()); }, 20000))
                << keys << " " << describe(id(), other.id());
            const quint64 closed = id();
            xdotool({"key", keys});
            EXPECT_TRUE(processEventsUntil([&] { return !window()->isVisible() && !isShown(closed); }, 20000))
                << keys;
            choose(*icon, action);
        }
        window()->close();
    }
}

// While the recorder records, the tray menu opened over it keeps its keys: Down moves in the menu and
// Ctrl+Q quits rather than becoming the hot key.
TEST_F(AppDesktopTest, RecorderLeavesTheTrayMenuItsKeys) {
    launch();
    const std::optional<WindowInfo> icon = waitForDockedIcon();
    ASSERT_TRUE(icon) << "the tray icon did not dock in trayer";
    choose(*icon, QStringLiteral("openPreferences"));
    QWidget* preferences = environment().preferences().window();
    ASSERT_TRUE(processEventsUntil([&] { return isInFront(preferences->winId(), 0); }, 20000));
    const auto* button = preferences->findChild<QPushButton*>(QStringLiteral("shortcutButton"));
    const QPoint at = windowInfo(preferences->winId())->geometry.topLeft() +
                      button->mapTo(preferences, button->rect().center());
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    AppSettings& settings = environment().settings();
    ASSERT_TRUE(processEventsUntil([&] { return settings.isRecordingShortcut.get(); }, 20000));

    QMenu* menu = openMenu(*icon);
    int quits = 0;
    QObject::connect(StatusBarController::item(menu, QStringLiteral("quit")), &QAction::triggered,
                     [&] { ++quits; });
    xdotool({"key", "Down"});
    EXPECT_TRUE(processEventsUntil(
        [&] { return menu->activeAction() == StatusBarController::item(menu, "startWatching"); }, 20000));
    xdotool({"key", "ctrl+q"});
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }, 20000));
    EXPECT_FALSE(menu->isVisible());
    processEventsFor(300);
    EXPECT_EQ(settings.toggleHotKey.get(), KeyCombo::defaultToggle());
    EXPECT_TRUE(settings.isRecordingShortcut.get());
    EXPECT_FALSE(readFile(AppSettings::standardFilePath()).contains(R"(\"keyLabel\":\"Q\")"));
}

// On a desktop of its own: RandR 1.5 monitors set and deleted while watching.
using AppOnMonitors = AppDesktopTest;

// The application watches the first monitor RandR lists, shows its popup at that monitor's top-right corner,
// follows a new first monitor, and stops watching with the notice once no monitor is left.
TEST_F(AppOnMonitors, WatchesTheFirstMonitorWithThePopupAtItsCornerAndStopsWhenNoneIsLeft) {
    const QRect left(0, 0, 1280, 1440), right(1280, 0, 1280, 1440);
    RandrMonitors monitors;
    monitors.set(QStringLiteral("LEFT"), left, QString::fromLatin1(RandrMonitors::output));
    monitors.set(QStringLiteral("RIGHT"), right);
    launch();
    environment().startWatching();
    ASSERT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::watching; }, 20000));

    // A code on each monitor, and a popup for each monitor in turn as it becomes the first.
    const auto leftCode =
        showCode(QStringLiteral("https://example.com/left"), left.topLeft() + QPoint(300, 400));
    const auto rightCode =
        showCode(QStringLiteral("https://example.com/right"), right.topLeft() + QPoint(300, 400));
    for (const QRect& monitor : {left, right}) {
        SCOPED_TRACE(monitor == left ? "left monitor first" : "right monitor first");
        if (monitor == right)
            monitors.remove(QStringLiteral("LEFT"));
        FloatingPanel* popup = nullptr;
        ASSERT_TRUE(
            processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000));
        // Qt's primary screen is that monitor. With more than one monitor it leaves the window manager's
        // work area (one for the whole screen) aside: the screen's available area is the monitor's.
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), monitor);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect popupGeometry = windowInfo(popup->winId())->geometry;
        EXPECT_EQ(popupGeometry.right() + 1, area.right() + 1 - 16);
        EXPECT_EQ(popupGeometry.top(), area.top() + 16);
        clickButton(popup, "dismissButton");
        ASSERT_TRUE(processEventsUntil([&] { return !visiblePanel(QStringLiteral("QR Bulundu")); }));
    }

    monitors.remove(QStringLiteral("RIGHT"));
    monitors.turnOutputOff();
    EXPECT_TRUE(
        processEventsUntil([&] { return visiblePanel(QStringLiteral("Sorvane: Tarama kapalı")); }, 20000));
    EXPECT_TRUE(processEventsUntil([&] { return environment().state() == WatchState::stopped; }, 20000));
    EXPECT_TRUE(log.contains(QStringLiteral("ekranında monitör yok")));
}

// A terminal's blinking cursor, twice a second: the screen keeps changing away from the codes, so that it
// is searched about once a second.
class BlinkingCursor {
public:
    explicit BlinkingCursor(QPoint position) {
        m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        m_window.setAutoFillBackground(true);
        m_window.setGeometry(QRect(position, QSize(12, 24)));
        QObject::connect(&m_timer, &QTimer::timeout, &m_window, [this] {
            m_on = !m_on;
            QPalette palette = m_window.palette();
            palette.setColor(QPalette::Window, m_on ? Qt::black : Qt::white);
            m_window.setPalette(palette);
        });
        m_timer.start(500);
        m_window.show();
    }

private:
    QWidget m_window;
    QTimer m_timer;
    bool m_on = false;
};

// The popup of a code, once shown, and the payload it shows.
FloatingPanel* waitForPopup(const QString& payload) {
    FloatingPanel* popup = nullptr;
    processEventsUntil([&] { return (popup = visiblePanel(QStringLiteral("QR Bulundu"))); }, 20000);
    EXPECT_NE(popup, nullptr) << "no popup for " << qPrintable(payload);
    if (popup) {
        EXPECT_EQ(popup->findChild<QTextEdit*>(QStringLiteral("payloadText"))->toPlainText(), payload);
    }
    return popup;
}

// A code stays on a screen whose only change is a blinking cursor elsewhere: once its popup timed out, it
// is not shown again while it stays in place; once its popup was dismissed, it is not shown again while it
// stays, and is shown again once it has been gone for a moment. Run on openbox and on i3
// (desktop_app_i3); the codes and the cursor stand where they are put on both.
TEST(AppReshowTest, ACodeThatStaysIsNotShownAgainAndDismissSticksUntilItLeaves) {
    ScratchConfig config;
    LogCapture log;
    const std::shared_ptr<AppEnvironment> environment = AppEnvironment::create(makeSessionPlatformServices());
    environment->startWatching();
    ASSERT_TRUE(processEventsUntil([&] { return environment->state() == WatchState::watching; }, 20000));
    const BlinkingCursor cursor(QPoint(900, 600));

    const QString timingOut = QStringLiteral("Kendiliğinden kapanan");
    const auto timingOutCode = showCode(timingOut, QPoint(100, 120), Qt::X11BypassWindowManagerHint);
    FloatingPanel* popup = waitForPopup(timingOut);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(processEventsUntil([&] { return !visiblePanel(QStringLiteral("QR Bulundu")); }, 15000))
        << "the popup times out";

    const QString dismissed = QStringLiteral("Kapatılan");
    const auto dismissedCode = showCode(dismissed, QPoint(100, 450), Qt::X11BypassWindowManagerHint);
    popup = waitForPopup(dismissed);
    ASSERT_TRUE(popup);
    clickButton(popup, "dismissButton");
    ASSERT_TRUE(processEventsUntil([&] { return !visiblePanel(QStringLiteral("QR Bulundu")); }, 10000));
    screenshot(QStringLiteral("reshow-dismissed"));
    EXPECT_FALSE(processEventsUntil([&] { return visiblePanel(QStringLiteral("QR Bulundu")); }, 60000))
        << "a code came back while both stayed in place";

    // Gone from one look at the screen, then back: more than ten seconds have passed since it was shown.
    dismissedCode->hide();
    processEventsFor(3000);
    dismissedCode->show();
    EXPECT_TRUE(waitForPopup(dismissed));
    EXPECT_FALSE(log.contains(dismissed)) << "payloads never reach the log";
}

class AppProcessTest : public ::testing::Test {
protected:
    ScratchConfig config;
};

TEST_F(AppProcessTest, AutoStartWatchingFromTheSettingsFileTakesEffectAtTheNextLaunch) {
    {
        SorvaneProcess app;
        ASSERT_TRUE(app.waitForStart());
        EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
        // Quit from the tray menu with its key equivalent.
        std::optional<WindowInfo> icon;
        ASSERT_TRUE(processEventsUntil(
            [&] { return (icon = dockedIcon(windowsOfClass("sorvane"))).has_value(); }, 20000));
        screenshot(QStringLiteral("tray-process"));
        const int shownBefore = visibleWindowsOfClass("sorvane");
        rightClick(icon->geometry);
        ASSERT_TRUE(
            processEventsUntil([&] { return visibleWindowsOfClass("sorvane") > shownBefore; }, 20000));
        xdotool({"key", "ctrl+q"});
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_EQ(app.log().count(QStringLiteral("Ekran yakalama başladı")), 0);
    }
    config.store(QStringLiteral("autoStartWatching"), true);
    SorvaneProcess app;
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama başladı (")));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
}

TEST_F(AppProcessTest, AStoredReturnAloneIsNotGrabbedAndTheDefaultKeyTogglesInstead) {
    const QByteArray returnAlone = R"({"keyCode":36,"carbonModifiers":0,"keyLabel":"↩"})";
    config.store(QStringLiteral("toggleHotKey"), returnAlone);
    QFile file(AppSettings::standardFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    SorvaneProcess app;
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Kısayol aktif: Shift+Super+2")));
    EXPECT_EQ(app.log().count(QStringLiteral("Kayıtlı kısayol kullanılamaz: Return, yerine Shift+Super+2")),
              1);
    xdotool({"key", "Return"});
    processEventsFor(1000);
    EXPECT_EQ(ControlObject::state(), QStringLiteral("stopped"));
    xdotool({"key", "super+shift+2"});
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(AppProcessTest, CommandsFromAnotherProcessDoWhatTheHotKeyAndTheMenuDo) {
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());

    EXPECT_EQ(sorvane({"toggle"}).exitCode, 0);
    EXPECT_TRUE(
        processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane: Tarama açık")); }));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama başladı (")));
    EXPECT_EQ(sorvane({"pause"}).exitCode, 0);
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("paused")));
    EXPECT_EQ(sorvane({"start"}).exitCode, 0);
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    EXPECT_EQ(sorvane({"toggle"}).exitCode, 0);
    EXPECT_TRUE(
        processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane: Tarama kapalı")); }));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
    EXPECT_EQ(sorvane({"start"}).exitCode, 0);
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    EXPECT_EQ(sorvane({"stop"}).exitCode, 0);
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));

    EXPECT_FALSE(visibleWindowNamed(QStringLiteral("Sorvane Ayarları")));
    EXPECT_EQ(sorvane({"preferences"}).exitCode, 0);
    EXPECT_TRUE(processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane Ayarları")); }));
}

// Calls sent back to back on one connection, as a script or a double press of a desktop shortcut sends
// them: each is decided against the state the ones before it asked for, and no capture is left running.
TEST_F(AppProcessTest, CallsSentBackToBackEndInTheStateTheLastOneAskedFor) {
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    struct Case {
        QStringList methods;
        QString state;
    };
    for (const Case& c :
         {Case{{"Toggle", "Toggle"}, "stopped"}, Case{{"Start", "Stop"}, "stopped"},
          Case{{"Start", "Pause"}, "paused"}, Case{{"Stop", "Toggle", "Toggle", "Toggle"}, "watching"},
          Case{{"Pause", "Stop"}, "stopped"}}) {
        SCOPED_TRACE(qPrintable(c.methods.join(QLatin1Char('/'))));
        ASSERT_TRUE(ControlObject::callBackToBack(c.methods));
        EXPECT_TRUE(ControlObject::waitForState(c.state));
        processEventsFor(1500);
        EXPECT_EQ(ControlObject::state(), c.state) << "and stays there";
    }
    const QString log = app.log();
    EXPECT_EQ(log.count(QStringLiteral("Ekran yakalama başladı")),
              log.count(QStringLiteral("Ekran yakalama durdu")))
        << "every capture started was stopped";
}

// A page full of squares that look like a QR code's finder patterns: searching it takes the detector long
// (some 870 of them here: seconds).
QImage finderPatternPage(QSize size) {
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    constexpr int module = 2, pitch = 9 * module;
    for (int y = module; y + 7 * module < size.height(); y += pitch) {
        for (int x = module; x + 7 * module < size.width(); x += pitch) {
            painter.fillRect(x, y, 7 * module, 7 * module, Qt::black);
            painter.fillRect(x + module, y + module, 5 * module, 5 * module, Qt::white);
            painter.fillRect(x + 2 * module, y + 2 * module, 3 * module, 3 * module, Qt::black);
        }
    }
    return page;
}

TEST_F(AppProcessTest, StopWhileASlowFrameIsSearchedStopsWithinASecond) {
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    ASSERT_TRUE(ControlObject::call(QStringLiteral("Start")));
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    QLabel page;
    page.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    page.setPixmap(QPixmap::fromImage(finderPatternPage({700, 420})));
    page.move(0, 0);
    page.show();
    ASSERT_TRUE(processEventsUntil([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }));
    processEventsFor(3000); // captured within a second; its search is under way

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(ControlObject::call(QStringLiteral("Stop")));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"), 1000))
        << "still " << qPrintable(ControlObject::state()) << " after " << clock.elapsed() << " ms";
    ASSERT_TRUE(ControlObject::call(QStringLiteral("Start")));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching"), 120000))
        << "once the abandoned search ended";
    ASSERT_TRUE(ControlObject::call(QStringLiteral("Stop")));
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"), 1000));
}

TEST_F(AppProcessTest, ASecondStartHandsOverToTheRunningOneAndStartsNoWatcher) {
    config.store(QStringLiteral("autoStartWatching"), true);
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama başladı (")));

    const Output second = sorvane({});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(QLatin1String("already running"))) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QLatin1String("Uygulama başlatıldı")));
    EXPECT_FALSE(second.err.contains(QLatin1String("Ekran yakalama")));
    EXPECT_TRUE(processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane Ayarları")); }));
    EXPECT_EQ(app.log().count(QStringLiteral("Ekran yakalama başladı")), 1);
    EXPECT_EQ(ControlObject::state(), QStringLiteral("watching"));
}

// Each way of asking for the preferences restores a minimised window and raises it.
TEST_F(AppProcessTest, AMinimisedPreferencesWindowComesBackOnEveryRequest) {
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    ASSERT_EQ(sorvane({"preferences"}).exitCode, 0);
    quint64 window = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (window = windowNamed(QStringLiteral("Sorvane Ayarları"))) && isShown(window); }));

    OtherWindow other;
    const std::vector<QStringList> requests = {{"preferences"}, {}};
    for (const QStringList& request : requests) {
        SCOPED_TRACE(request.join(' ').toStdString());
        minimise(window);
        other.showInFront();
        EXPECT_EQ(sorvane(request).exitCode, 0);
        EXPECT_TRUE(processEventsUntil([&] { return isInFront(window, other.id()); }, 20000))
            << describe(window, other.id());
    }
}

// `sorvane quit` and the Quit method end the application as the menu does: exit status 0, and the name on
// the bus is free for the next start.
TEST_F(AppProcessTest, QuitFromTheCommandLineOrTheBusEndsTheApplication) {
    for (const bool fromTheBus : {false, true}) {
        SCOPED_TRACE(fromTheBus ? "Quit" : "sorvane quit");
        SorvaneProcess app;
        ASSERT_TRUE(app.waitForStart());
        if (fromTheBus)
            EXPECT_TRUE(ControlObject::call(QStringLiteral("Quit")));
        else
            EXPECT_EQ(sorvane({"quit"}).exitCode, 0);
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0);
        const Output after = sorvane({"preferences"});
        EXPECT_EQ(after.exitCode, 1);
        EXPECT_EQ(after.err, QStringLiteral("sorvane preferences: Sorvane is not running\n"));
    }
}

TEST_F(AppProcessTest, CommandsWithoutARunningApplicationFail) {
    for (const char* command : {"toggle", "start", "stop", "pause", "preferences", "quit"}) {
        const Output output = sorvane({command});
        EXPECT_EQ(output.exitCode, 1) << command;
        EXPECT_EQ(output.err, QStringLiteral("sorvane %1: Sorvane is not running\n").arg(command));
    }
    EXPECT_EQ(sorvane({"toggle", "now"}).exitCode, 2);
}

// Run on a desktop without a tray (desktop_app_no_tray).
TEST(AppWithoutTray, ShowsThePreferencesWindowWhenNoTrayComes) {
    ScratchConfig config;
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    EXPECT_FALSE(visibleWindowNamed(QStringLiteral("Sorvane Ayarları")));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Sistem tepsisi bulunamadı; ayarlar penceresi açılıyor")));
    EXPECT_TRUE(processEventsUntil([] { return visibleWindowNamed(QStringLiteral("Sorvane Ayarları")); }));
    screenshot(QStringLiteral("no-tray-preferences"));
}

// Run on a desktop without a tray (desktop_app_no_tray): once closed, the window comes back on request.
TEST(AppWithoutTray, TheClosedWindowComesBackOnRequest) {
    ScratchConfig config;
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Sistem tepsisi bulunamadı")));
    // Qt makes a new X window each time a closed window is shown again.
    quint64 window = 0;
    const auto shown = [&] {
        window = windowNamed(QStringLiteral("Sorvane Ayarları"));
        return window != 0 && isInFront(window, 0);
    };
    ASSERT_TRUE(processEventsUntil(shown, 20000));
    const std::vector<QStringList> requests = {{"preferences"}, {}};
    for (const QStringList& request : requests) {
        SCOPED_TRACE(request.join(' ').toStdString());
        xdotool({"key", "ctrl+w"});
        ASSERT_TRUE(processEventsUntil([&] { return !isShown(window); }, 20000));
        EXPECT_EQ(sorvane(request).exitCode, 0);
        EXPECT_TRUE(processEventsUntil(shown, 20000)) << describe(window, 0);
    }
}

} // namespace
