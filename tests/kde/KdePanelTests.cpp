// The popup and the heads-up notice on a headless KDE Plasma desktop (tools/headless-kde), next to a focused
// konsole, also a full-screen one: where they are, whether they are on screen above it, and that the
// konsole keeps the keyboard. sorvane-panel-demo shows the real panels on XWayland as Sorvane shows them,
// again every second; the centred notice comes from the running application (`sorvane toggle`). KWin does
// not manage the panels, so they are looked for on XWayland.
#include "KdeDesktop.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString konsoleClass = QStringLiteral("org.kde.konsole");
const QString popupTitle = QStringLiteral("QR Bulundu");
const QString noticeTitle = QStringLiteral("Sorvane: Tarama açık");
constexpr int popupInset = 16;

// A konsole running a shell, which the tests type commands into.
class Konsole {
public:
    explicit Konsole(bool fullScreen)
        : m_process(QStringLiteral("konsole"), QStringLiteral("konsole"), arguments(fullScreen),
                    {QStringLiteral("QT_QPA_PLATFORM=wayland")}) {}

    // Whether KWin shows it focused (and full screen when asked), within 30 s.
    bool waitUntilFocused(bool fullScreen = false) {
        return processEventsUntil(
            [&] {
                const std::optional<KdeDesktop::Window> window = KdeDesktop::findWindow(konsoleClass, true);
                return window && window->active && window->fullScreen == fullScreen;
            },
            30000);
    }

    // Types `touch WORD` and Enter on the desktop's keyboard; whether the shell ran it, within 10 s.
    static bool typingReachesIt(const QString& word) {
        const QString file = qEnvironmentVariable("HOME") + QLatin1Char('/') + word;
        return KdeDesktop::fakeInput({QStringLiteral("type"), QStringLiteral("touch ") + word}) &&
               KdeDesktop::fakeInput({QStringLiteral("key"), QStringLiteral("28")}) &&
               processEventsUntil([&] { return QFile::exists(file); }, 10000);
    }

private:
    static QStringList arguments(bool fullScreen) {
        QStringList all{QStringLiteral("--separate"), QStringLiteral("--workdir"),
                        qEnvironmentVariable("HOME")};
        if (fullScreen)
            all << QStringLiteral("--fullscreen");
        return all << QStringLiteral("-e") << QStringLiteral("bash") << QStringLiteral("--norc")
                   << QStringLiteral("--noprofile");
    }

    DesktopProcess m_process;
};

// A panel shown by the panel demo ({"popup", PAYLOAD} or {"notice", MESSAGE, SYMBOL}), shown again every
// second until the object goes away.
std::unique_ptr<DesktopProcess> showPanel(const QStringList& arguments) {
    return std::make_unique<DesktopProcess>(QStringLiteral("panel-demo"), QStringLiteral(SORVANE_PANEL_DEMO),
                                            arguments, QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")});
}

std::unique_ptr<DesktopProcess> showPopup() {
    return showPanel({QStringLiteral("popup"), QStringLiteral("https://example.org/kde")});
}

// Whether a panel covers `area` in the screenshot `after`: most of the area's pixels differ from `before`,
// taken before the panel was shown.
bool coveredByAPanel(const QImage& before, const QImage& after, const QRect& area) {
    int changed = 0;
    const QRect inside = area & before.rect() & after.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 24 ? 1 : 0;
    return !inside.isEmpty() && changed * 2 > inside.width() * inside.height();
}

std::optional<QRect> waitForX11Window(const QString& title) {
    std::optional<QRect> geometry;
    processEventsUntil([&] { return (geometry = KdeDesktop::x11WindowGeometry(title)).has_value(); }, 20000);
    return geometry;
}

bool konsoleIsActive() {
    const std::optional<KdeDesktop::Window> window = KdeDesktop::findWindow(konsoleClass, true);
    return window && window->active;
}

TEST(PanelsOnKde, PopupSitsAtTheTopRightAndTheFocusedKonsoleKeepsTheKeyboard) {
    Konsole konsole(false);
    ASSERT_TRUE(konsole.waitUntilFocused());
    ASSERT_TRUE(Konsole::typingReachesIt(QStringLiteral("typedbeforepopup")));

    const auto popup = showPopup();
    const std::optional<QRect> window = waitForX11Window(popupTitle);
    ASSERT_TRUE(window) << popup->log().toStdString();
    KdeDesktop::screenshot(QStringLiteral("popup"));
    const QSize screen = KdeDesktop::screenSize();
    EXPECT_EQ(window->right() + 1, screen.width() - popupInset);
    EXPECT_EQ(window->top(), popupInset);
    EXPECT_TRUE(konsoleIsActive());
    EXPECT_TRUE(Konsole::typingReachesIt(QStringLiteral("typedwhilepopup")));
}

TEST(PanelsOnKde, NoticeIsCentredAndTheFocusedKonsoleKeepsTheKeyboard) {
    ASSERT_TRUE(KdeDesktop::storeGrantedScreenCast());
    DesktopProcess app(QStringLiteral("sorvane"), QStringLiteral(SORVANE_EXECUTABLE), {});
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
    Konsole konsole(false);
    ASSERT_TRUE(konsole.waitUntilFocused());

    DesktopProcess toggle(QStringLiteral("sorvane-toggle"), QStringLiteral(SORVANE_EXECUTABLE),
                          {QStringLiteral("toggle")});
    EXPECT_EQ(toggle.waitForExit(15000), 0) << toggle.log().toStdString();
    // The notice shows for about a second: it is looked for on the X server, which answers at once.
    std::optional<QRect> notice;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (notice = KdeDesktop::x11WindowGeometry(noticeTitle)).has_value(); }, 10000))
        << app.log().toStdString();
    // Centred across the screen, its lower edge 15 % of the height above the bottom.
    const QSize screen = KdeDesktop::screenSize();
    EXPECT_NEAR(notice->center().x() * 2 + 1, screen.width(), 2);
    EXPECT_NEAR(notice->bottom() + 1, screen.height() * 0.85, 1);
    EXPECT_TRUE(konsoleIsActive());
    EXPECT_TRUE(Konsole::typingReachesIt(QStringLiteral("typedafternotice")));
}

TEST(PanelsOnKde, NoticeShowsAboveAFocusedFullScreenKonsole) {
    Konsole konsole(true);
    ASSERT_TRUE(konsole.waitUntilFocused(true));
    const QImage before = KdeDesktop::screenshot(QStringLiteral("full-screen-konsole"));

    const auto notice =
        showPanel({QStringLiteral("notice"), noticeTitle, QStringLiteral("qrcode.viewfinder")});
    std::optional<QRect> area;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (area = KdeDesktop::x11WindowGeometry(noticeTitle)).has_value(); }, 20000))
        << notice->log().toStdString();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return coveredByAPanel(before, KdeDesktop::screenshot(QStringLiteral("notice-over-full-screen")),
                                   *area);
        },
        15000));
    EXPECT_TRUE(konsoleIsActive());
    EXPECT_TRUE(Konsole::typingReachesIt(QStringLiteral("typedundernotice")));
}

TEST(PanelsOnKde, PopupShowsAboveAFocusedFullScreenKonsole) {
    Konsole konsole(true);
    ASSERT_TRUE(konsole.waitUntilFocused(true));
    const QImage before = KdeDesktop::screenshot(QStringLiteral("full-screen-konsole"));

    const auto popup = showPopup();
    const std::optional<QRect> window = waitForX11Window(popupTitle);
    ASSERT_TRUE(window) << popup->log().toStdString();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return coveredByAPanel(before, KdeDesktop::screenshot(QStringLiteral("popup-over-full-screen")),
                                   *window);
        },
        15000))
        << "the popup is not on screen over the full-screen konsole";
    EXPECT_TRUE(konsoleIsActive());
    EXPECT_TRUE(Konsole::typingReachesIt(QStringLiteral("typedoverfullscreen")));
}

} // namespace
