#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Platform/FloatingPanel.h"
#include "Views/HUD/HUDController.h"
#include "Views/Popup/PopupWindowController.h"
#include "support/Codes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/QStringPrinting.h"
#include "support/UrlOpenRecorder.h"
#include "support/VisiblePanels.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<PopupWindowController>
makePopupController(std::shared_ptr<BrowserLauncher> browser = std::make_shared<UrlOpenRecorder>()) {
    return PopupWindowController::create(std::make_shared<CodeActionRegistry>(
        std::vector<std::shared_ptr<CodeActionHandler>>{std::make_shared<URLActionHandler>(browser)}));
}

TEST(PopupWindowControllerTest, ShowsOneCodeAtATimeAndDropsLaterOnes) {
    LogCapture log;
    const auto popup = makePopupController();
    popup->present(codeOf(QStringLiteral("https://example.com/ilk")));
    popup->present(codeOf(QStringLiteral("ikinci")));

    const std::vector<FloatingPanel*> panels = visiblePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels.front()->findChild<QTextEdit*>()->toPlainText(),
              QStringLiteral("https://example.com/ilk"));
    EXPECT_EQ(log.lines().count(QStringLiteral("Popup: Popup gösterildi")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("ilk")));

    popup->dismiss();
    EXPECT_TRUE(visiblePanels().empty());
    popup->dismiss();
    popup->present(codeOf(QStringLiteral("üçüncü")));
    ASSERT_EQ(visiblePanels().size(), 1u);
    EXPECT_EQ(visiblePanels().front()->findChild<QTextEdit*>()->toPlainText(), QStringLiteral("üçüncü"));
    popup->dismiss();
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
        QMetaObject::invokeMethod(visiblePanels().front()->findChild<QPushButton*>(QLatin1String(button)),
                                  &QPushButton::click, Qt::QueuedConnection);
        EXPECT_TRUE(processEventsUntil([] { return visiblePanels().empty(); }));
    }
    popup->present(codeOf(QStringLiteral("kapatılır")));
    popup->dismiss();
    EXPECT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(dismissedByUser, std::vector<QString>{QStringLiteral("https://example.com/dismissButton")});
}

TEST(HUDControllerTest, ANewNoticeReplacesTheOldAtOnceAndStaysItsOwnFullTime) {
    const auto hud = HUDController::create();
    hud->show(QStringLiteral("Sorvane: Tarama açık"), QStringLiteral("qrcode.viewfinder"));
    ASSERT_EQ(visiblePanels().size(), 1u);
    processEventsFor(500);

    QElapsedTimer clock;
    clock.start();
    hud->show(QStringLiteral("Sorvane: Tarama kapalı"), QStringLiteral("stop.circle"));
    const std::vector<FloatingPanel*> panels = visiblePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels.front()->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Sorvane: Tarama kapalı"));
    EXPECT_TRUE(panels.front()->windowFlags().testFlag(Qt::WindowTransparentForInput));

    ASSERT_TRUE(processEventsUntil([] { return visiblePanels().empty(); }, 10000));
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
    EXPECT_GE(label.width(), label.sizeHint().width());
    EXPECT_GT(panel.width(), 220);
}

} // namespace
