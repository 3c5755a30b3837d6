/*
 * Drives a PopupWindowController through its visible floating panels. Codes are presented, each
 * panel is read back as text, geometry and waiting mark, and buttons are clicked as the user
 * would. The tests check that popups stack down from the top-right corner as far as the screen
 * holds, that the rest wait and are counted on the lowest, and that duplicates are not added. They
 * also check that acting on a code closes it without a user dismissal, and that a pointer over the
 * stack holds it for a while. Two HUDController tests cover replacing a notice and widening for a
 * long message.
 */
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Views/HUD/HUDController.h"
#include "Views/Panels/FloatingPanel.h"
#include "Views/Popup/PopupWindowController.h"
#include "support/Codes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/QStringPrinting.h"
#include "support/UrlOpenRecorder.h"
#include "support/VisiblePanels.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The registry holds only a URL handler, whose launcher defaults to a recorder; the tests count
// its opened list.
std::shared_ptr<PopupWindowController>
makePopupController(std::shared_ptr<BrowserLauncher> browser = std::make_shared<UrlOpenRecorder>()) {
    return PopupWindowController::create(std::make_shared<CodeActionRegistry>(
        std::vector<std::shared_ptr<CodeActionHandler>>{std::make_shared<URLActionHandler>(browser)}));
}

// A popup as the user sees it: its text, its place and its "+N" mark ("" without one).
struct ShownPopup {
    QString text;
    QRect place;
    QString mark;
};

// The popups shown, top to bottom.
std::vector<ShownPopup> shownPopups() {
    std::vector<ShownPopup> shown;
    for (FloatingPanel* panel : visiblePanels()) {
        const auto* mark = panel->findChild<QLabel*>(QStringLiteral("waitingMark"));
        shown.push_back({panel->findChild<QTextEdit*>()->toPlainText(), panel->geometry(),
                         mark->isVisible() ? mark->text() : QString()});
    }
    std::sort(shown.begin(), shown.end(),
              [](const ShownPopup& a, const ShownPopup& b) { return a.place.y() < b.place.y(); });
    return shown;
}

// One field of each popup, top to bottom.
QStringList column(const std::vector<ShownPopup>& shown, QString ShownPopup::*field) {
    QStringList list;
    for (const ShownPopup& popup : shown)
        list << popup.*field;
    return list;
}

QStringList texts(const std::vector<ShownPopup>& shown) {
    return column(shown, &ShownPopup::text);
}

QStringList marks(const std::vector<ShownPopup>& shown) {
    return column(shown, &ShownPopup::mark);
}

// The first popup 16 inside the top-right corner of the screen's available area, each next one 8 below the
// one above, right-aligned with it.
void expectStackedFromTheCorner(const std::vector<ShownPopup>& shown) {
    // QRect::bottom is the last row, one less than y plus height, hence the + 1. A first popup at
    // y 16 that is 150 high ends at 165, so the next starts at 174.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].text.toStdString());
        EXPECT_EQ(shown[i].place.x() + shown[i].place.width(), area.x() + area.width() - 16);
        EXPECT_EQ(shown[i].place.y(), i == 0 ? area.y() + 16 : shown[i - 1].place.bottom() + 1 + 8);
    }
}

// Finds the panel by its shown text, then its button by object name. Returns null when no visible
// panel shows the text.
QPushButton* buttonOf(const QString& text, const char* name) {
    for (FloatingPanel* panel : visiblePanels()) {
        if (panel->findChild<QTextEdit*>()->toPlainText() == text)
            return panel->findChild<QPushButton*>(QLatin1String(name));
    }
    return nullptr;
}

class PopupStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A pointer over a popup holds the stack in place, as the hover test shows, so each test
        // starts with it elsewhere.
        QCursor::setPos(0, 0); // away from the popups
        popup->onUserDismiss = [this](const DetectedCode& code) {
            dismissedByUser << code.payload;
        };
    }
    // Closes every popup and drops waiting codes, so the next test starts with no panels.
    void TearDown() override { popup->dismiss(); }

    void present(const QStringList& payloads) {
        for (const QString& payload : payloads)
            popup->present(codeOf(payload));
    }

    const std::shared_ptr<UrlOpenRecorder> opener = std::make_shared<UrlOpenRecorder>();
    const std::shared_ptr<PopupWindowController> popup = makePopupController(opener);
    QStringList dismissedByUser;
};

const QString address = QStringLiteral("https://example.com/ilk");
const QString phone = QStringLiteral("tel:+905551112233");
const QString mail = QStringLiteral("mailto:ali@example.com");
const QString fourth = QStringLiteral("dördüncü");
const QString fifth = QStringLiteral("beşinci");

TEST_F(PopupStackTest, ShowsThreeBelowEachOtherAndCountsTheRestOnTheLowest) {
    LogCapture log;
    present({address, phone, mail, fourth, fifth});
    std::vector<ShownPopup> shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({address, phone, mail}));
    EXPECT_EQ(marks(shown), QStringList({"", "", "+2"}));
    expectStackedFromTheCorner(shown);
    // One log line per shown popup and none for the two waiting; the payload text never reaches
    // the log.
    EXPECT_EQ(log.lines().count(QStringLiteral("Popup: Popup gösterildi")), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("ilk")));

    // A code shown or waiting already is not added again.
    present({phone, fifth});
    // phone is already shown and fifth already waits, so neither changes the count.
    EXPECT_EQ(marks(shownPopups()), QStringList({"", "", "+2"}));

    // Dismissing the middle one: the lowest moves up, the first waiting code comes in below it.
    buttonOf(phone, "dismissButton")->click();
    shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({address, mail, fourth}));
    EXPECT_EQ(marks(shown), QStringList({"", "", "+1"}));
    expectStackedFromTheCorner(shown);
    EXPECT_EQ(dismissedByUser, QStringList({phone}));

    // Acting on a code closes its popup without counting as a dismissal.
    buttonOf(address, "primaryButton")->click();
    buttonOf(mail, "copyButton")->click();
    shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({fourth, fifth}));
    EXPECT_EQ(marks(shown), QStringList({"", ""}));
    expectStackedFromTheCorner(shown);
    EXPECT_EQ(dismissedByUser, QStringList({phone}));
    // Only the primary button on the address opened a URL; the copy button opened nothing.
    EXPECT_EQ(opener->opened.size(), 1);

    // dismiss() closes them all and forgets what waits; it is no dismissal by the user.
    present({address, phone, mail});
    popup->dismiss();
    EXPECT_TRUE(visiblePanels().empty());
    // A second dismiss with nothing shown has no effect.
    popup->dismiss();
    present({QStringLiteral("üçüncü")});
    // Only the new code appears, so phone and mail, which were waiting after address took the
    // third place, were forgotten.
    EXPECT_EQ(texts(shownPopups()), QStringList({QStringLiteral("üçüncü")}));
    EXPECT_EQ(dismissedByUser, QStringList({phone}));
}

TEST_F(PopupStackTest, BeyondAHundredWaitingCodesNewOnesAreDroppedAndLogged) {
    LogCapture log;
    // Three are shown, maxWaiting wait, and one more is presented. That last one, kod 103 when
    // maxWaiting is 100 as the +100 mark confirms, is dropped.
    for (int i = 0; i < 3 + PopupWindowController::maxWaiting + 1; ++i)
        present({QStringLiteral("kod %1").arg(i)});
    EXPECT_EQ(marks(shownPopups()), QStringList({"", "", "+100"}));
    // The drop is logged once, and the dropped code's text does not appear.
    EXPECT_EQ(log.lines().count(QStringLiteral("Popup: Popup sırası dolu: yeni kod gösterilmedi")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("kod 103")));
}

TEST_F(PopupStackTest, PopupsKeepTheirPlacesWhileThePointerIsOverThem) {
    present({address, phone, mail, fourth});
    const std::vector<ShownPopup> before = shownPopups();
    ASSERT_EQ(before.size(), 3u);

    // The pointer over the second: after the first closes nothing moves under it and nothing new appears.
    QCursor::setPos(before[1].place.center());
    buttonOf(address, "dismissButton")->click();
    // The hold is checked after 300 ms of event processing, not just straight after the click.
    processEventsFor(300);
    std::vector<ShownPopup> shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({phone, mail}));
    EXPECT_EQ(shown[0].place, before[1].place);
    EXPECT_EQ(shown[1].place, before[2].place);
    EXPECT_EQ(marks(shown), QStringList({"", "+1"}));

    // Once the pointer leaves, they close up and the waiting code comes in.
    QCursor::setPos(0, 0);
    // Once the pointer leaves, the stack must close up within a second.
    EXPECT_TRUE(processEventsUntil([] { return shownPopups().size() == 3; }, 1000));
    shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({phone, mail, fourth}));
    expectStackedFromTheCorner(shown);

    // A pointer that stays holds them for a moment only.
    QCursor::setPos(shown[1].place.center());
    buttonOf(phone, "dismissButton")->click();
    // Straight after the click, the pointer still holds the places.
    EXPECT_EQ(shownPopups()[0].place, shown[1].place);
    // Within closeUpHoldMs plus a second of margin, the stack closes up even though the pointer
    // stays on it.
    EXPECT_TRUE(processEventsUntil([&] { return shownPopups()[0].place == shown[0].place; },
                                   PopupWindowController::closeUpHoldMs + 1000));
    expectStackedFromTheCorner(shownPopups());
}

// Run on a screen 300 high (small-screen.json), which holds two popups but not three.
using PopupStackOnASmallScreen = PopupStackTest;

TEST_F(PopupStackOnASmallScreen, ShowsFewerAtOnceAndTheRestWait) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Guards that the small-screen configuration is in effect; the counts below depend on it.
    ASSERT_EQ(area.height(), 300);
    present({address, phone, mail, fourth});
    std::vector<ShownPopup> shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({address, phone}));
    EXPECT_EQ(marks(shown), QStringList({"", "+2"}));
    expectStackedFromTheCorner(shown);
    // The lowest popup ends at least 16 above the area's bottom edge. Both sides add 1 because
    // QRect::bottom is one less than that edge.
    EXPECT_LE(shown.back().place.bottom() + 1, area.bottom() + 1 - 16);

    buttonOf(address, "dismissButton")->click();
    shown = shownPopups();
    EXPECT_EQ(texts(shown), QStringList({phone, mail}));
    EXPECT_EQ(marks(shown), QStringList({"", "+1"}));
    expectStackedFromTheCorner(shown);
}

// Only Dismiss tells that the user dismissed the code; closing it otherwise does not.
TEST(PopupWindowControllerTest, EveryButtonClosesThePopup) {
    const auto opener = std::make_shared<UrlOpenRecorder>();
    const auto popup = makePopupController(opener);
    std::vector<QString> dismissedByUser;
    popup->onUserDismiss = [&](const DetectedCode& code) {
        dismissedByUser.push_back(code.payload);
    };
    for (const char* button : {"primaryButton", "copyButton", "dismissButton"}) {
        SCOPED_TRACE(button);
        popup->present(codeOf(QStringLiteral("https://example.com/%1").arg(QLatin1String(button))));
        ASSERT_EQ(visiblePanels().size(), 1u);
        // Queued, so the click runs from the event loop that processEventsUntil spins, not inside
        // this call.
        QMetaObject::invokeMethod(visiblePanels().front()->findChild<QPushButton*>(QLatin1String(button)),
                                  &QPushButton::click, Qt::QueuedConnection);
        EXPECT_TRUE(processEventsUntil([] { return visiblePanels().empty(); }));
    }
    popup->present(codeOf(QStringLiteral("kapatılır")));
    popup->dismiss();
    // Only the primary button opened a URL, and dismiss() on the last code reported no user
    // dismissal.
    EXPECT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(dismissedByUser, std::vector<QString>{QStringLiteral("https://example.com/dismissButton")});
}

TEST(HUDControllerTest, ANewNoticeReplacesTheOldAtOnceAndStaysItsOwnFullTime) {
    const auto hud = HUDController::create();
    hud->show(QStringLiteral("Sorvane: Tarama açık"), QStringLiteral("qrcode.viewfinder"));
    ASSERT_EQ(visiblePanels().size(), 1u);
    // The first notice has been up half a second when the second one replaces it.
    processEventsFor(500);

    QElapsedTimer clock;
    clock.start();
    hud->show(QStringLiteral("Sorvane: Tarama kapalı"), QStringLiteral("stop.circle"));
    const std::vector<FloatingPanel*> panels = visiblePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels.front()->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Sorvane: Tarama kapalı"));
    // The notice lets input pass through to what lies beneath it.
    EXPECT_TRUE(panels.front()->windowFlags().testFlag(Qt::WindowTransparentForInput));

    ASSERT_TRUE(processEventsUntil([] { return visiblePanels().empty(); }, 10000));
    // The second notice stays at least 1200 ms from its own start, not for the first notice's
    // remaining time.
    EXPECT_GE(clock.elapsed(), 1200);
}

TEST(HUDControllerTest, ALongMessageWidensTheCapsuleWithoutCuttingIt) {
    const auto hud = HUDController::create();
    const QString message =
        QStringLiteral("Sorvane: ") + QStringLiteral("çok uzun bir bildirim ").repeated(5);
    hud->show(message, QStringLiteral("qrcode.viewfinder"));
    ASSERT_EQ(visiblePanels().size(), 1u);
    const FloatingPanel& panel = *visiblePanels().front();
    const QLabel& label = *panel.findChild<QLabel*>(QStringLiteral("message"));
    EXPECT_EQ(label.text(), message);
    // The label is at least as wide as its size hint, so the text is not cut.
    EXPECT_GE(label.width(), label.sizeHint().width());
    // 220 is the notice's fallback width, so a wider panel means its size came from the message.
    EXPECT_GT(panel.width(), 220);
}

} // namespace
