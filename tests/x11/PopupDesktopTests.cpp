// The popup and the heads-up notice on a real X server with a window manager: positions as the X server
// has them, the keyboard focus, clicks, the clipboard and the desktop's URL opener; popups stacked, each on
// its own timer, for codes that the application finds on screen together or one after the other.
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Actions/XdgOpenLauncher.h"
#include "App/AppEnvironment.h"
#include "Platform/SessionPlatformServices.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Replies.h"
#include "Views/HUD/HUDController.h"
#include "Views/Panels/FloatingPanel.h"
#include "Views/Popup/PopupWindowController.h"
#include "support/Codes.h"
#include "support/EventLoop.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"
#include "support/VisiblePanels.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>

// Readable failure messages for Qt strings.
namespace {

// Result of run: the exit code, or -1 when the program crashed or was killed, and everything it
// wrote to standard output. Standard error is not kept.
struct Output {
    int exitCode = -1;
    QByteArray text;
};

// Runs a program to its end while the event loop keeps running, so that it can talk to our windows and
// our clipboard.
Output run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    // The input is written in full and the write channel closed, so a program that reads standard
    // input to its end, such as xclip, sees end of file and can finish.
    process.write(input);
    process.closeWriteChannel();
    // A program still running after 20000 is killed so the test cannot hang; the killed run then
    // reports -1 through exitStatus.
    if (!processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

QString xdotool(const QStringList& arguments) {
    // Trimmed, so that a window id or a focus answer compares equal without xdotool's trailing
    // newline; several ids stay separated by newlines.
    return QString::fromUtf8(run(QStringLiteral("xdotool"), arguments).text).trimmed();
}

// The window's place and map state as the X server has them.
struct WindowInfo {
    QRect geometry;
    bool viewable = false;
};

// Parses xwininfo's text. Returns nothing when xwininfo fails, for example because the window no
// longer exists.
std::optional<WindowInfo> windowInfo(WId window) {
    const Output output = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (output.exitCode != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(output.text);
    auto field = [&](const char* name) {
        // Matches lines such as "Absolute upper-left X:  1584". The optional minus sign admits
        // places beyond the screen's top or left edge, and a missing field reads as 0 because
        // toInt fails on an empty capture.
        const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(text).captured(1).toInt();
    };
    return WindowInfo{QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                            field("Height")),
                      text.contains(QLatin1String("Map State: IsViewable"))};
}

bool isShown(WId window) {
    const std::optional<WindowInfo> info = windowInfo(window);
    // Shown only when xwininfo knows the window and reports it viewable, that is, mapped with all
    // its ancestors mapped.
    return info && info->viewable;
}

// The root window's work area (the screen without panels such as the tray) as the window manager publishes
// it; nothing when the manager publishes none (i3).
std::optional<QRect> publishedWorkArea() {
    const QString text = QString::fromUtf8(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}).text);
    // xprop prints no '=' when the property is absent.
    if (!text.contains(QLatin1Char('=')))
        return std::nullopt;
    // Takes the first four numbers after '=' as x, y, width and height; when the property lists
    // one area per desktop, these belong to the first. "= 0, 40, 1920, 980, ..." gives QRect(0,
    // 40, 1920, 980).
    const QStringList numbers = text.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    return QRect(numbers.value(0).toInt(), numbers.value(1).toInt(), numbers.value(2).toInt(),
                 numbers.value(3).toInt());
}

// The published work area, or the whole screen.
QRect workArea() {
    // The fallback is the primary screen's full geometry as Qt reports it.
    return publishedWorkArea().value_or(QGuiApplication::primaryScreen()->geometry());
}

// Whether the panel is what a screenshot of the root window shows at the panel's place: nearly all of its
// pixels as the panel draws itself (the cut-off corners show what lies below).
bool seenOnScreen(FloatingPanel* panel) {
    const std::optional<WindowInfo> info = windowInfo(panel->winId());
    if (!info || !info->viewable)
        return false;
    // The panel's own rendering and the screen's pixels at the place the X server reports, both in
    // one format so that their pixels compare directly.
    const QImage drawn = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0)
                             .toImage()
                             .copy(info->geometry)
                             .convertToFormat(QImage::Format_RGB32);
    if (drawn.size() != shown.size())
        return false;
    int same = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            same += qAbs(qGray(drawn.pixel(x, y)) - qGray(shown.pixel(x, y))) <= 8 ? 1 : 0;
    // At least 95 percent of the pixels must agree, which leaves room for the cut-off corners: a
    // 320 by 100 panel needs 30400 of its 32000 pixels.
    return same >= drawn.width() * drawn.height() * 95 / 100;
}

int currentDesktop() {
    const QString text = QString::fromUtf8(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CURRENT_DESKTOP")}).text);
    // Reads the number after '=' in xprop's answer; an unparsable answer reads as 0.
    return text.section(QLatin1Char('='), 1).trimmed().toInt();
}

// Clicks the middle of a button with the real pointer, at the place the X server shows it.
void click(FloatingPanel* panel, const char* buttonName) {
    const QPushButton* button = panel->findChild<QPushButton*>(QLatin1String(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    // The button's centre in panel coordinates plus the panel's top-left as the X server places
    // it, so the real pointer lands where the server shows the button.
    const QPoint offset = button->mapTo(panel, button->rect().center());
    const QPoint at = windowInfo(panel->winId())->geometry.topLeft() + offset;
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

class PopupDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Every popup runs the URL action through XdgOpenLauncher, so Open Link starts whatever
        // xdg-open this process finds.
        popup = PopupWindowController::create(
            std::make_shared<CodeActionRegistry>(std::vector<std::shared_ptr<CodeActionHandler>>{
                std::make_shared<URLActionHandler>(std::make_shared<XdgOpenLauncher>())}));
    }

    // Closes any popups a test left open, so the next test starts with none visible.
    void TearDown() override { popup->dismiss(); }

    // Presents a code and waits until the X server shows its panel, the only one; returns the panel. (A
    // popup just closed under the pointer keeps the place free for a moment.)
    FloatingPanel* presentAndWait(const QString& payload) {
        popup->present(codeOf(payload));
        std::vector<FloatingPanel*> panels;
        // Exactly one visible panel is required, so a leftover popup or notice makes this return
        // null rather than the wrong panel.
        if (!processEventsUntil([&] { return (panels = visiblePanels()).size() == 1; }, 10000))
            return nullptr;
        const WId window = panels.front()->winId();
        // Qt may count the panel visible before the server maps it, so the second wait is for the
        // server's view.
        return processEventsUntil([&] { return isShown(window); }, 10000) ? panels.front() : nullptr;
    }

    QTemporaryDir scratch;
    std::shared_ptr<PopupWindowController> popup;
};

// A terminal that writes every line typed into it to a file.
class TypingTarget {
public:
    explicit TypingTarget(const QString& file)
        : m_file(file) {
        // sh -c receives the file as $0, and cat copies whatever the terminal delivers into it, so
        // the file grows a line at a time as Return is pressed.
        m_terminal.start(QStringLiteral("xterm"),
                         {QStringLiteral("-T"), QStringLiteral("typing-target"), QStringLiteral("-e"),
                          QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), file});
    }
    // Kills the terminal and waits for it, so no xterm outlives the test.
    ~TypingTarget() {
        m_terminal.kill();
        m_terminal.waitForFinished();
    }

    // Waits for the terminal's window and gives it the keyboard focus; returns the focused window.
    QString focus() {
        QString window;
        // Searches visible windows for the exact title until the terminal has been mapped; the id
        // stays empty if it never appears.
        processEventsUntil(
            [&] {
                window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^typing-target$")});
                return !window.isEmpty();
            },
            20000);
        if (window.isEmpty())
            return {};
        // --sync makes xdotool wait for the activation. Focus is still polled afterwards, since
        // the window manager may hand it over later.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QString focused;
        processEventsUntil(
            [&] {
                focused = xdotool({QStringLiteral("getwindowfocus")});
                return focused == window;
            },
            10000);
        // The last focus seen: the terminal's id on success, otherwise some other window's id
        // after the timeout.
        return focused;
    }

    // Types a line and waits until the terminal has passed it on.
    bool typeLine(const QString& line) {
        // The --delay option puts 30 ms between characters.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), line});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // Done when the file ends with the line and its newline; an empty line waits only for a
        // trailing newline.
        return processEventsUntil([&] { return typed().endsWith(line + QLatin1Char('\n')); }, 10000);
    }

    // Asks the window manager to show the terminal full screen; whether it says it does.
    bool makeFullScreen() {
        // wmctrl -r picks the window by title. Its own result is ignored; the window's
        // _NET_WM_STATE property decides.
        run(QStringLiteral("wmctrl"), {QStringLiteral("-r"), QStringLiteral("typing-target"),
                                       QStringLiteral("-b"), QStringLiteral("add,fullscreen")});
        return processEventsUntil(
            [&] {
                const QString window = xdotool(
                    {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^typing-target$")});
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")})
                    .text.contains("_NET_WM_STATE_FULLSCREEN");
            },
            10000);
    }

    // The terminal's place as the X server has it.
    QRect geometry() {
        // Returns an empty rectangle when the terminal cannot be found.
        const QString window =
            xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^typing-target$")});
        const std::optional<WindowInfo> info = windowInfo(window.toULongLong());
        return info ? info->geometry : QRect();
    }

    // Moves the terminal's window so that its centre is at `centre`.
    void moveTo(const QPoint& centre) {
        const QString window =
            xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^typing-target$")});
        // The current size is needed so that the move places the centre: a 484 by 316 window
        // centred at (960, 800) is moved to (718, 642).
        const QRect frame = windowInfo(window.toULongLong())->geometry;
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                 QString::number(centre.x() - frame.width() / 2),
                 QString::number(centre.y() - frame.height() / 2)});
    }

    // Empty until cat has created the file.
    QString typed() const {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_file;
    QProcess m_terminal;
};

TEST_F(PopupDesktopTest, PopupAndNoticeAppearInPlaceWithoutTakingTheFocus) {
    TypingTarget terminal(scratch.filePath(QStringLiteral("typed")));
    const QString focused = terminal.focus();
    ASSERT_FALSE(focused.isEmpty());
    ASSERT_TRUE(terminal.typeLine(QStringLiteral("before")));
    // Recorded to show later that the panels did not push the terminal aside.
    const QRect terminalPlace = terminal.geometry();

    FloatingPanel* panel = presentAndWait(QStringLiteral("https://example.com/yol?a=1&b=2"));
    ASSERT_NE(panel, nullptr);
    // Seen on screen, not just mapped: a window covering the popup would fail this.
    EXPECT_TRUE(processEventsUntil([&] { return seenOnScreen(panel); }, 5000));
    const QRect area = workArea();
    const QRect popupGeometry = windowInfo(panel->winId())->geometry;
    // 320 wide, 16 in from the work area's right edge and 16 below its top: in a (0, 0, 1920,
    // 1080) work area the popup spans x 1584 to 1904, starting at y 16.
    EXPECT_EQ(popupGeometry.width(), 320);
    EXPECT_EQ(popupGeometry.x() + popupGeometry.width(), area.x() + area.width() - 16);
    EXPECT_EQ(popupGeometry.y(), area.y() + 16);
    // Showing the popup must leave the keyboard focus on the terminal, and the line typed next
    // confirms it.
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("while the popup is shown")));

    const auto hud = HUDController::create();
    hud->show(QStringLiteral("Sorvane: Tarama açık"), QStringLiteral("qrcode.viewfinder"));
    std::vector<FloatingPanel*> panels = visiblePanels();
    ASSERT_EQ(panels.size(), 2u);
    // The test does not rely on the order in which visiblePanels lists the panels, so the notice
    // is whichever one is not the popup.
    FloatingPanel* notice = panels.front() == panel ? panels.back() : panels.front();
    const WId noticeWindow = notice->winId();
    ASSERT_TRUE(processEventsUntil([&] { return isShown(noticeWindow); }, 10000));
    const QRect noticeGeometry = windowInfo(noticeWindow)->geometry;
    // The notice is centred across the work area, with its bottom edge at 85 percent of the area's
    // height: in an area of height 1000 starting at 0, at 850, within one pixel for rounding.
    EXPECT_NEAR(noticeGeometry.center().x(), area.center().x(), 1);
    EXPECT_NEAR(noticeGeometry.y() + noticeGeometry.height(), area.y() + area.height() * 0.85, 1);
    EXPECT_TRUE(seenOnScreen(notice));
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    // A tiling manager would have made room for a panel it managed.
    EXPECT_EQ(terminal.geometry(), terminalPlace);

    EXPECT_TRUE(terminal.typeLine(QStringLiteral("while the notice is shown")));

    // The notice goes away on its own; then the popup is dismissed in code, and the focus must
    // still be the terminal's.
    EXPECT_TRUE(processEventsUntil([&] { return !isShown(noticeWindow); }, 10000));
    popup->dismiss();
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("after")));
    // Every typed line arrived, and in order, so no keystroke went to a panel.
    EXPECT_EQ(terminal.typed(),
              QStringLiteral("before\nwhile the popup is shown\nwhile the notice is shown\nafter\n"));
}

TEST_F(PopupDesktopTest, PopupShowsOverAFocusedFullScreenWindow) {
    TypingTarget terminal(scratch.filePath(QStringLiteral("typed")));
    const QString focused = terminal.focus();
    ASSERT_FALSE(focused.isEmpty());
    ASSERT_TRUE(terminal.makeFullScreen());
    processEventsFor(500); // the manager restacks the full-screen window after it has said so

    FloatingPanel* panel = presentAndWait(QStringLiteral("https://example.com/tam-ekran"));
    ASSERT_NE(panel, nullptr);
    const QRect area = workArea();
    const QRect place = windowInfo(panel->winId())->geometry;
    // The popup keeps the same corner of the work area as it has without a full-screen window.
    EXPECT_EQ(place.x() + place.width(), area.x() + area.width() - 16);
    EXPECT_EQ(place.y(), area.y() + 16);
    EXPECT_TRUE(processEventsUntil([&] { return seenOnScreen(panel); }, 5000))
        << "the popup is not on screen over the full-screen window";
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("over full screen")));
    // Typing into the full-screen window must not raise it over the popup.
    EXPECT_TRUE(seenOnScreen(panel));
}

TEST_F(PopupDesktopTest, PopupStaysOverAWindowThatOpensAndGoesFullScreenWhileItShows) {
    FloatingPanel* panel = presentAndWait(QStringLiteral("https://example.com/sonra-acilan"));
    ASSERT_NE(panel, nullptr);
    // The terminal opens and goes full screen only after the popup is already shown.
    TypingTarget terminal(scratch.filePath(QStringLiteral("typed")));
    const QString focused = terminal.focus();
    ASSERT_FALSE(focused.isEmpty());
    ASSERT_TRUE(terminal.makeFullScreen());
    processEventsFor(500);
    EXPECT_TRUE(processEventsUntil([&] { return seenOnScreen(panel); }, 5000))
        << "the popup went under the new window";
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
}

// Needs a window manager with fixed workspaces (i3 makes them on demand).
TEST_F(PopupDesktopTest, PopupStaysOnScreenAcrossAWorkspaceSwitch) {
    FloatingPanel* panel = presentAndWait(QStringLiteral("https://example.com/masaustu"));
    ASSERT_NE(panel, nullptr);
    const QRect place = windowInfo(panel->winId())->geometry;
    // Switches to the second workspace; the wait reads the manager's _NET_CURRENT_DESKTOP.
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")});
    ASSERT_TRUE(processEventsUntil([] { return currentDesktop() == 1; }, 10000));
    EXPECT_TRUE(processEventsUntil([&] { return seenOnScreen(panel); }, 5000))
        << "the popup is not on screen on the other workspace";
    // The popup also keeps its place on the other workspace.
    EXPECT_EQ(windowInfo(panel->winId())->geometry, place);
    // Switches back, so later tests start on the first workspace.
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
    EXPECT_TRUE(processEventsUntil([] { return currentDesktop() == 0; }, 10000));
}

TEST_F(PopupDesktopTest, ClicksFallThroughTheNotice) {
    TypingTarget terminal(scratch.filePath(QStringLiteral("typed")));
    ASSERT_FALSE(terminal.focus().isEmpty());
    const QRect area = workArea();
    // A point inside the notice. The notice's bottom sits at 85 percent of the work area's height,
    // so 26 above that lies within it, which the check on the notice's geometry confirms. For an
    // area of height 1000 at y 0 the point is at y 824.
    const QPoint noticeCentre(area.center().x(), area.y() + qRound(area.height() * 0.85) - 26);
    // The terminal is centred under that point, so a click that passes through the notice reaches
    // it.
    terminal.moveTo(noticeCentre);
    // xterm pastes the primary selection on a middle click, so the selection gets known text.
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary")},
        QByteArrayLiteral("fell through"));

    // A middle click on the notice pastes into the terminal below it. The notice is short-lived: try again
    // if it was already gone when the click came.
    const auto hud = HUDController::create();
    // At most three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        hud->show(QStringLiteral("Sorvane: Tarama kapalı"), QStringLiteral("stop.circle"));
        // The notice is the only visible panel here, so it is the front one.
        const WId notice = visiblePanels().front()->winId();
        ASSERT_TRUE(processEventsUntil([&] { return isShown(notice); }, 10000));
        const QRect geometry = windowInfo(notice)->geometry;
        ASSERT_TRUE(geometry.contains(noticeCentre));
        // Button 2 is the middle button.
        xdotool({QStringLiteral("mousemove"), QString::number(noticeCentre.x()),
                 QString::number(noticeCentre.y()), QStringLiteral("click"), QStringLiteral("2")});
        // If the notice is still shown after the click, the click passed through while it was on
        // top; otherwise the notice had already gone, and the next try shows it again.
        if (isShown(notice))
            break;
    }
    // An empty line sends just Return. That ends the pasted text's line, so cat writes it to the
    // file.
    EXPECT_TRUE(terminal.typeLine(QString()));
    EXPECT_EQ(terminal.typed(), QStringLiteral("fell through\n"));
}

// A dock along the top or the bottom of the screen, as a panel or a bar makes itself: a window of the dock
// type that keeps a band `depth` pixels deep across that edge (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT).
class Dock {
public:
    enum class Edge { top, bottom };

    // Opens a connection of its own, so the dock belongs to a client separate from the
    // application.
    Dock(Edge edge, int depth)
        : m_connection(X11Connection::open(QString(), nullptr)) {
        xcb_connection_t* c = m_connection->get();
        const xcb_screen_t* screen = m_connection->screen();
        const int width = screen->width_in_pixels;
        // A bottom dock starts depth pixels above the screen's bottom edge: depth 60 on a screen
        // 1080 pixels high gives y 1020.
        const int y = edge == Edge::top ? 0 : screen->height_in_pixels - depth;
        m_window = xcb_generate_id(c);
        const uint32_t background = screen->black_pixel;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, int16_t(y), uint16_t(width),
                          uint16_t(depth), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t dock = X11Replies::internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        setProperty("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {dock});
        // _NET_WM_STRUT_PARTIAL holds the left, right, top and bottom depths, then a start and an
        // end coordinate for each side in that order, twelve values in all. Top is index 2 with
        // its x range at 8 and 9; bottom is index 3 with its range at 10 and 11.
        std::vector<uint32_t> strut(12, 0);
        const size_t side = edge == Edge::top ? 2 : 3;
        strut[side] = uint32_t(depth);
        // The start stays 0: on a screen 1920 wide, a top dock 40 deep gives strut[2] = 40 and
        // strut[9] = 1919.
        strut[side == 2 ? 9 : 11] = uint32_t(width - 1); // across the whole edge
        setProperty("_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, strut);
        // The older property carries only the four depths, for window managers that read only that
        // one.
        setProperty("_NET_WM_STRUT", XCB_ATOM_CARDINAL, {strut.begin(), strut.begin() + 4});
        xcb_map_window(c, m_window);
        xcb_flush(c);
    }
    // Flushed, so the destroy reaches the server at once rather than when the connection closes.
    ~Dock() {
        xcb_destroy_window(m_connection->get(), m_window);
        xcb_flush(m_connection->get());
    }

    WId window() const { return m_window; }

private:
    // Replaces the property with 32-bit items, interning the atom by name on each call.
    void setProperty(const char* name, xcb_atom_t type, const std::vector<uint32_t>& values) {
        xcb_connection_t* c = m_connection->get();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, X11Replies::internAtom(c, name), type, 32,
                            uint32_t(values.size()), values.data());
    }

    std::unique_ptr<X11Connection> m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

// openbox publishes the screen less the docks as its work area, and i3 publishes none: the panels keep
// clear of the docks on both, also when Qt draws at a scale (the docks and the X server count the screen's
// pixels, the panels' places are reckoned in Qt's).
TEST_F(PopupDesktopTest, PopupAndNoticeKeepClearOfDocksAtTheTopAndTheBottom) {
    const Dock top(Dock::Edge::top, 40);
    const Dock bottom(Dock::Edge::bottom, 60);
    // Both docks must be mapped before the work area is checked.
    ASSERT_TRUE(processEventsUntil([&] { return isShown(top.window()) && isShown(bottom.window()); }, 10000));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    // The free band in the screen's device pixels, the units the server and the docks use: a 1920
    // by 1080 screen gives (0, 40, 1920, 980).
    const QRect free = QRect(QPoint(0, 0), screen->geometry().size() * ratio).adjusted(0, 40, 0, -60);
    // The same band in Qt's coordinates: at ratio 2 a screen that Qt sizes 960 by 540 gives (0,
    // 20, 960, 490).
    const QRect freeForQt(free.topLeft() / ratio, free.size() / ratio);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const std::optional<QRect> published = publishedWorkArea();
            // With no published work area (i3) there is nothing to wait for. Otherwise the
            // published area and Qt's available geometry must both have caught up with the docks.
            return !published || (*published == free && screen->availableGeometry() == freeForQt);
        },
        10000))
        << "the window manager did not make room for the docks";

    FloatingPanel* panel = presentAndWait(QStringLiteral("https://example.com/panel-altinda"));
    ASSERT_NE(panel, nullptr);
    const QRect place = windowInfo(panel->winId())->geometry;
    // The 16-pixel inset scales with the ratio, because xwininfo reports places in device pixels:
    // 32 at ratio 2.
    const int inset = qRound(16 * ratio);
    EXPECT_EQ(place.y(), free.y() + inset);
    EXPECT_EQ(place.x() + place.width(), free.x() + free.width() - inset);

    const auto hud = HUDController::create();
    hud->show(QStringLiteral("Sorvane: Tarama açık"), QStringLiteral("qrcode.viewfinder"));
    // visiblePanels is called anew for each operand; the notice is whichever panel is not the
    // popup.
    FloatingPanel* notice =
        visiblePanels().front() == panel ? visiblePanels().back() : visiblePanels().front();
    const WId noticeWindow = notice->winId();
    ASSERT_TRUE(processEventsUntil([&] { return isShown(noticeWindow); }, 10000));
    const QRect noticePlace = windowInfo(noticeWindow)->geometry;
    // The notice's bottom must be within one Qt pixel of 85 percent down the free band, measured
    // in device pixels.
    EXPECT_NEAR(noticePlace.y() + noticePlace.height(), free.y() + free.height() * 0.85, ratio);
}

TEST_F(PopupDesktopTest, OpenLinkHandsTheExactAddressToTheDesktopAndCloses) {
    const QString record = scratch.filePath(QStringLiteral("opened"));
    QFile fake(scratch.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // A shell script named xdg-open writes each argument, followed by a NUL byte, to a .part file
    // and then renames it. The record therefore appears only when complete, and its existence
    // means writing has finished.
    fake.write(QStringLiteral(
                   "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"%1.part\"\n"
                   "mv \"%1.part\" \"%1\"\n")
                   .arg(record)
                   .toUtf8());
    fake.close();
    // The script is made executable for its owner and put first in PATH, so a child of this
    // process that looks up xdg-open finds it first.
    fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", scratch.path().toUtf8() + ':' + qgetenv("PATH"));

    // Line breaks around an address once showed an empty line and "…" while Open Link opened the address.
    const QString address = QStringLiteral("https://example.com/a?r=$(touch%20x);s&t='q'#b%C3%B6l");
    // Forty newlines and two spaces surround the address. The panel must show only the address, in
    // the form checked next.
    const QString breaks(40, QLatin1Char('\n'));
    FloatingPanel* panel = presentAndWait(breaks + QStringLiteral("  ") + address + breaks);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QTextEdit*>()->toPlainText(),
              QStringLiteral("https://example.com/a?r=$(touch%20x);s&t='q'#b\u00F6l"));
    const WId window = panel->winId();
    click(panel, "primaryButton");
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(record); }, 15000));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The launcher must get a single argument: the address byte for byte, with its percent escapes
    // and shell characters and without the surrounding whitespace.
    EXPECT_EQ(opened.readAll(), address.toUtf8() + '\0');
    // Opening the link also closes the popup.
    EXPECT_TRUE(processEventsUntil([&] { return !isShown(window); }));
}

TEST_F(PopupDesktopTest, CopyPutsExactlyThePayloadOnTheClipboardAndCloses) {
    // Known earlier content, so a copy that changed nothing cannot match the payload.
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")},
        QByteArrayLiteral("önceki içerik"));
    // Leading and trailing spaces, a newline, markup and both kinds of quote must all reach the
    // clipboard unchanged.
    const QString payload =
        QStringLiteral("  Şule Çağlar\ntel: +90 555 <b>kalın</b> & 'tırnak' \"çift\"  \n");
    FloatingPanel* panel = presentAndWait(payload);
    ASSERT_NE(panel, nullptr);
    const WId window = panel->winId();
    click(panel, "copyButton");
    EXPECT_TRUE(processEventsUntil([&] { return !isShown(window); }));
    QByteArray clipboard;
    // xclip is polled, since the clipboard may change owners a little after the popup closes.
    processEventsUntil(
        [&] {
            clipboard = run(QStringLiteral("xclip"),
                            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
                            .text;
            return clipboard == payload.toUtf8();
        },
        10000);
    EXPECT_EQ(clipboard, payload.toUtf8());
}

TEST_F(PopupDesktopTest, ALongAddressIsNeverCutInItsHost) {
    const QString origin = QStringLiteral("https://accounts.google.com.session-8f3a9c.evil.example");
    // Forty repeats make the address far too long to show whole, so the popup has to shorten it.
    FloatingPanel* panel = presentAndWait(origin + QStringLiteral("/oturum").repeated(40));
    ASSERT_NE(panel, nullptr);
    // The middle cut once took "evil.example" out of the host.
    const QString shown = panel->findChild<QTextEdit*>()->toPlainText();
    // The host and everything before it stay whole, and an ellipsis (U+2026) marks a cut somewhere
    // after them.
    EXPECT_TRUE(shown.startsWith(origin)) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << qPrintable(shown);
}

// The clipboard's targets as another X client sees them.
QStringList clipboardTargets() {
    // For the TARGETS request, xclip prints one target name per line.
    return QString::fromUtf8(run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                           QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                           QStringLiteral("TARGETS")})
                                 .text)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(PopupDesktopTest, ACopiedPasswordIsMarkedSecretForClipboardManagersAndPlainTextIsNot) {
    // A Wi-Fi payload with a password must add this target with the value "secret", while the text
    // target still holds the payload itself.
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    const QString wifi = QStringLiteral("WIFI:T:WPA;S:ev;P:gizli parola;;");
    FloatingPanel* panel = presentAndWait(wifi);
    ASSERT_NE(panel, nullptr);
    click(panel, "copyButton");
    QStringList targets;
    // Waits for the hint, since the copy reaches the clipboard asynchronously; on failure the
    // targets seen are printed.
    EXPECT_TRUE(processEventsUntil([&] { return (targets = clipboardTargets()).contains(hint); }, 10000))
        << qPrintable(targets.join(QLatin1Char(' ')));
    EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-t"), hint})
                  .text,
              QByteArrayLiteral("secret"));
    EXPECT_EQ(run(QStringLiteral("xclip"),
                  {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
                  .text,
              wifi.toUtf8());

    const QString text = QStringLiteral("sadece metin");
    // Copying closed the first popup, so presentAndWait can again require a single panel.
    panel = presentAndWait(text);
    ASSERT_NE(panel, nullptr);
    click(panel, "copyButton");
    // The clipboard text is awaited first, so the targets read next belong to this copy and not to
    // the previous one.
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return run(QStringLiteral("xclip"),
                       {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
                       .text == text.toUtf8();
        },
        10000));
    targets = clipboardTargets();
    EXPECT_FALSE(targets.contains(hint)) << qPrintable(targets.join(QLatin1Char(' ')));
    EXPECT_TRUE(targets.contains(QStringLiteral("UTF8_STRING")))
        << qPrintable(targets.join(QLatin1Char(' ')));
}

// The popups that the X server shows, top to bottom.
std::vector<FloatingPanel*> shownPopups() {
    std::vector<std::pair<int, FloatingPanel*>> placed;
    for (FloatingPanel* panel : visiblePanels()) {
        const std::optional<WindowInfo> info = windowInfo(panel->winId());
        // Only mapped panels titled "QR Bulundu" count; every other panel is left out.
        if (panel->windowTitle() == QLatin1String("QR Bulundu") && info && info->viewable)
            placed.emplace_back(info->geometry.y(), panel);
    }
    // Sorted by the top edge the server reports, so the first entry is the topmost popup.
    std::sort(placed.begin(), placed.end());
    std::vector<FloatingPanel*> panels;
    for (const auto& [y, panel] : placed)
        panels.push_back(panel);
    return panels;
}

std::vector<FloatingPanel*> waitForShownPopups(size_t count) {
    std::vector<FloatingPanel*> shown;
    // Returns the last list seen, even if the count was never reached within 20000; callers check
    // its size.
    processEventsUntil([&] { return (shown = shownPopups()).size() == count; }, 20000);
    return shown;
}

QString popupText(const FloatingPanel* panel) {
    // The popup's payload text box, looked up by its object name.
    return panel->findChild<QTextEdit*>(QStringLiteral("payloadText"))->toPlainText();
}

// The popup's "+N" mark, "" without one.
QString waitingMark(const FloatingPanel* panel) {
    const auto* mark = panel->findChild<QLabel*>(QStringLiteral("waitingMark"));
    // A hidden label means no code is waiting.
    return mark->isVisible() ? mark->text() : QString();
}

// The popups 16 inside the top-right corner of the work area, each next one 8 below the one above, as the X
// server has them.
void expectStackedInTheCorner(const std::vector<FloatingPanel*>& popups) {
    const QRect area = workArea();
    // With the area's top at 0, the first popup's top is 16; if that popup is 120 high, the next
    // one starts at 144.
    int top = area.y() + 16;
    for (const FloatingPanel* popup : popups) {
        // Failures name the popup by its text.
        SCOPED_TRACE(popupText(popup).toStdString());
        const std::optional<WindowInfo> info = windowInfo(popup->winId());
        ASSERT_TRUE(info && info->viewable);
        const QRect place = info->geometry;
        EXPECT_EQ(place.x() + place.width(), area.x() + area.width() - 16);
        EXPECT_EQ(place.y(), top);
        top = place.y() + place.height() + 8;
    }
}

// Moves the pointer to the screen's top-left corner, away from the popups.
void movePointerAway() {
    // Keeps the pointer off the popups while their timers run or they move.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

TEST_F(PopupDesktopTest, EachPopupClosesEightSecondsAfterItAppearedAndTheOneBelowMovesUp) {
    int userDismissals = 0;
    // Closing on a timeout must not count as a dismissal by the user; the count must stay 0.
    popup->onUserDismiss = [&](const DetectedCode&) {
        ++userDismissals;
    };
    movePointerAway();
    QElapsedTimer firstClock;
    firstClock.start();
    // Markup, an image from a local file and a link must appear as literal text, not rendered.
    const QString markup =
        QStringLiteral("<b>kalın</b> <img src=\"file:///etc/hosts\"> <a href=\"x\">bağ</a>");
    FloatingPanel* first = presentAndWait(markup);
    ASSERT_NE(first, nullptr);
    const WId firstWindow = first->winId();
    EXPECT_EQ(popupText(first), markup);
    // The first popup's place, which the second should take once the first closes.
    const QRect top = windowInfo(firstWindow)->geometry;

    // The second code arrives 3000 into the first popup's life, so the two timers end at different
    // times.
    processEventsFor(3000);
    QElapsedTimer secondClock;
    secondClock.start();
    popup->present(codeOf(QStringLiteral("https://example.com/ikinci")));
    const std::vector<FloatingPanel*> shown = waitForShownPopups(2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], first);
    EXPECT_EQ(popupText(shown[1]), QStringLiteral("https://example.com/ikinci"));
    expectStackedInTheCorner(shown);
    // xdotool must find exactly two visible windows with the popup title, one id per line.
    EXPECT_EQ(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^QR Bulundu$")})
                  .split(QLatin1Char('\n'))
                  .size(),
              2);

    const WId secondWindow = shown[1]->winId();
    ASSERT_TRUE(processEventsUntil([&] { return !isShown(firstWindow); }, 30000));
    // The first popup closes no sooner than 8000 after it appeared, while the second, which came
    // later, is still up.
    EXPECT_GE(firstClock.elapsed(), 8000);
    EXPECT_TRUE(isShown(secondWindow));
    // Once the first is gone, the second moves up to the first's old top-left corner.
    EXPECT_TRUE(processEventsUntil([&] {
        const std::optional<WindowInfo> info = windowInfo(secondWindow);
        return info && info->geometry.topLeft() == top.topLeft();
    })) << "the second popup did not move up";
    ASSERT_TRUE(processEventsUntil([&] { return !isShown(secondWindow); }, 30000));
    // The second also lasts at least 8000 from its own appearance.
    EXPECT_GE(secondClock.elapsed(), 8000);
    EXPECT_EQ(userDismissals, 0);
}

// The application watching the screen: codes that a window shows reach the popups through the real capture
// and detector.
class WatchedCodesDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Settings go to the scratch directory, so the test neither reads nor changes the user's
        // own configuration.
        qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
        movePointerAway();
        // The application is built on the session's real platform services and starts watching. No
        // code is shown until it reports that it is watching.
        environment = AppEnvironment::create(makeSessionPlatformServices());
        environment->startWatching();
        ASSERT_TRUE(processEventsUntil([&] { return environment->state() == WatchState::watching; }, 20000));
    }

    // A window, which no window manager moves or focuses, showing codes of `payloads` side by side at `at`.
    static std::unique_ptr<QLabel> showCodes(const QStringList& payloads, QPoint at) {
        std::vector<Placed> codes;
        QSize size;
        for (const QString& payload : payloads) {
            // Each code is drawn at 6 pixels per module.
            const QImage code = makeQrImage(payload, {.moduleSize = 6});
            // Two columns with 40 pixels between codes: for codes 200 pixels wide the positions
            // are (0, 0), (240, 0), (0, 240) and (240, 240).
            const QPoint position(codes.size() % 2 * (code.width() + 40),
                                  codes.size() / 2 * (code.height() + 40));
            codes.push_back({code, position});
            // The frame grows to take in the right and bottom edges of every code placed so far.
            size = size.expandedTo(QSize(position.x() + code.width(), position.y() + code.height()));
        }
        auto window = std::make_unique<QLabel>();
        // Bypassing the window manager keeps the window where it is put, and together with the
        // focus flag it stays out of the focus, so the terminal keeps the focus.
        window->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowDoesNotAcceptFocus);
        window->setPixmap(QPixmap::fromImage(composeFrame(size, codes)));
        window->adjustSize();
        window->move(at);
        window->show();
        const WId id = window->winId();
        // The window stays up as long as the caller holds the returned pointer.
        EXPECT_TRUE(processEventsUntil([&] { return isShown(id); }, 20000));
        return window;
    }

    QTemporaryDir scratch;
    std::shared_ptr<AppEnvironment> environment;
};

TEST_F(WatchedCodesDesktopTest, FourCodesOfOneWindowAreAllShownThreeAtATimeWithoutTakingTheFocus) {
    TypingTarget terminal(scratch.filePath(QStringLiteral("typed")));
    const QString focused = terminal.focus();
    ASSERT_FALSE(focused.isEmpty());
    ASSERT_TRUE(terminal.typeLine(QStringLiteral("before")));

    const QStringList payloads{QStringLiteral("https://example.com/bir"),
                               QStringLiteral("https://example.org/iki"), QStringLiteral("tel:+905551112233"),
                               QStringLiteral("mailto:ali@example.com")};
    // Four codes in one window, in two rows of two.
    auto codes = showCodes(payloads, QPoint(60, 200));
    std::vector<FloatingPanel*> shown = waitForShownPopups(3);
    ASSERT_EQ(shown.size(), 3u);
    QStringList seen;
    for (const FloatingPanel* popup : shown)
        seen << popupText(popup);
    // Three popups at once; the third carries "+1" for the one code still waiting.
    EXPECT_EQ(waitingMark(shown[0]), QString());
    EXPECT_EQ(waitingMark(shown[1]), QString());
    EXPECT_EQ(waitingMark(shown[2]), QStringLiteral("+1"));
    expectStackedInTheCorner(shown);
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("with three popups")));

    // Dismissing the first brings in the fourth code at the bottom.
    const WId dismissed = shown[0]->winId();
    // A real click on the first popup's dismiss button.
    click(shown[0], "dismissButton");
    ASSERT_TRUE(processEventsUntil([&] { return !isShown(dismissed); }));
    // The pointer moves off, so it does not rest on the popups as they move up.
    movePointerAway();
    // Done when the bottom popup shows a payload not seen before, which is the fourth code.
    ASSERT_TRUE(processEventsUntil([&] {
        shown = shownPopups();
        return shown.size() == 3 && !seen.contains(popupText(shown[2]));
    }));
    seen << popupText(shown[2]);
    // No code waits any more, so the mark is gone.
    EXPECT_EQ(waitingMark(shown[2]), QString());
    expectStackedInTheCorner(shown);
    seen.sort();
    QStringList expected = payloads;
    expected.sort();
    // All four payloads were shown, in whatever order they were found.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(xdotool({QStringLiteral("getwindowfocus")}), focused);
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("after the click")));
    // The focus never left the terminal: every line arrived.
    EXPECT_EQ(terminal.typed(), QStringLiteral("before\nwith three popups\nafter the click\n"));
}

TEST_F(WatchedCodesDesktopTest, ACodeThatAppearsWhileAPopupIsUpIsShownBelowIt) {
    auto first = showCodes({QStringLiteral("https://example.com/once")}, QPoint(60, 200));
    std::vector<FloatingPanel*> shown = waitForShownPopups(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(popupText(shown[0]), QStringLiteral("https://example.com/once"));

    // The wait of 3000 means the second code is found while the first popup is still up.
    processEventsFor(3000);
    // A second window further down, showing a plain-text code.
    auto second = showCodes({QStringLiteral("Sonra gelen kod")}, QPoint(60, 600));
    shown = waitForShownPopups(2);
    ASSERT_EQ(shown.size(), 2u);
    // The earlier popup stays on top, and the new one goes below it.
    EXPECT_EQ(popupText(shown[0]), QStringLiteral("https://example.com/once"));
    EXPECT_EQ(popupText(shown[1]), QStringLiteral("Sonra gelen kod"));
    expectStackedInTheCorner(shown);
}

} // namespace
