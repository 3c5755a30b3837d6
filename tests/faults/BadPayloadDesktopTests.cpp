// Payloads as hostile input, end to end: the whole application watches a headless X11 desktop, a code with
// markup, 7 000 characters, control characters, bytes that are not UTF-8 or right-to-left overrides appears
// on screen, and its popup must show it as plain text within its 320-pixel width and two lines, "Copy" must
// put exactly the decoded payload on the clipboard, and no log line of the whole run may contain it.
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Actions/XdgOpenLauncher.h"
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "Platform/SessionPlatformServices.h"
#include "Services/Detection/QRDetectionService.h"
#include "Views/Panels/FloatingPanel.h"
#include "Views/Popup/PopupView.h"
#include "Views/Popup/PopupWindowController.h"
#include "support/Codes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/QrImages.h"
#include "support/VisiblePanels.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct BadPayload {
    const char* name;
    QByteArray bytes; // what the code holds
    bool eightBit = false;
    // Off screen: handed straight to a popup controller of its own (the code is too dense for the screen).
    bool onScreen = true;
};

// What the decoder makes of a code: the payload the application works with.
QString decodedPayload(const QImage& code) {
    const QImage frame = composeFrame(code.size() + QSize(40, 40), {{code, {20, 20}}});
    const std::vector<DetectedCode> codes = QRDetectionService().detect(frameOf(frame));
    return codes.size() == 1 ? codes.front().payload : QString();
}

QByteArray clipboardBytes() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // Our process owns the clipboard: keep its event loop running while xclip asks for the text.
    processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 15000);
    return xclip.readAllStandardOutput();
}

FloatingPanel* visiblePopup() {
    for (FloatingPanel* panel : visiblePanels()) {
        if (panel->windowTitle() == QLatin1String("QR Bulundu"))
            return panel;
    }
    return nullptr;
}

int lineCount(const QTextEdit& text) {
    int lines = 0;
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

std::unique_ptr<QLabel> showCode(const QImage& code) {
    auto window = std::make_unique<QLabel>();
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setPixmap(QPixmap::fromImage(code));
    window->adjustSize();
    window->move(100, 100);
    window->show();
    EXPECT_TRUE(processEventsUntil(
        [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 20000));
    return window;
}

TEST(BadPayloads, AreShownAsPlainTextInTheirPlaceCopiedUnchangedAndNeverLogged) {
    const std::vector<BadPayload> payloads = {
        {"markup", "<b>kal\xc4\xb1n</b> <img src=\"file:///etc/passwd\"> &amp; <a href='https://evil'>t</a> "
                   "<script>alert(1)</script>"},
        {"7000 characters", QByteArray(7000, '7').replace(3500, 3, "123"), false, false},
        {"control characters", "sat\xc4\xb1r 1\nsat\xc4\xb1r 2 \xe2\x80\xa8 LS "
                               "\xe2\x80\x8b s\xc4\xb1"
                               "f\xc4\xb1r geni\xc5\x9flik"},
        {"bytes that are not UTF-8",
         "ge\xe7"
         "ersiz \xff\xfe\xc3\x28 \x80\x81 bayt",
         true},
        {"right-to-left overrides", "fatura\xe2\x80\xae"
                                    "exe.pdf \xe2\x80\xab\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a "
                                    "\xe2\x81\xa6izole\xe2\x81\xa9 \xe2\x80\x8fsonu\xc3\xa7"},
    };

    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    LogCapture log;
    AppDelegate delegate(makeSessionPlatformServices);
    delegate.applicationDidFinishLaunching();
    delegate.environment()->startWatching();
    ASSERT_TRUE(
        processEventsUntil([&] { return delegate.environment()->state() == WatchState::watching; }, 20000));

    const auto offScreen = PopupWindowController::create(
        std::make_shared<CodeActionRegistry>(std::vector<std::shared_ptr<CodeActionHandler>>{
            std::make_shared<URLActionHandler>(std::make_shared<XdgOpenLauncher>())}));
    for (const BadPayload& payload : payloads) {
        SCOPED_TRACE(payload.name);
        std::unique_ptr<QLabel> window;
        QString expected = QString::fromUtf8(payload.bytes);
        if (payload.onScreen) {
            const QImage code = makeQrImage(payload.bytes, {.moduleSize = 5, .eightBit = payload.eightBit});
            expected = decodedPayload(code);
            ASSERT_FALSE(expected.isEmpty()) << "the decoder does not read the code";
            window = showCode(code);
        } else {
            offScreen->present(codeOf(expected));
        }
        FloatingPanel* popup = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (popup = visiblePopup()); }, 30000));
        const auto* text = popup->findChild<QTextEdit*>(QStringLiteral("payloadText"));
        ASSERT_NE(text, nullptr);

        EXPECT_EQ(popup->width(), PopupView::panelWidth);
        EXPECT_LE(popup->height(), 200);
        EXPECT_LE(lineCount(*text), PopupView::payloadLineLimit);
        EXPECT_LE(text->document()->size().width(), PopupView::payloadWidth);
        // Plain text: whatever looks like markup is shown as its characters, and nothing is a link or image.
        EXPECT_FALSE(text->toHtml().contains(QLatin1String("<img"), Qt::CaseInsensitive));
        EXPECT_FALSE(text->toHtml().contains(QLatin1String("<a "), Qt::CaseInsensitive));
        if (expected.startsWith(QLatin1String("<b>"))) {
            EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("<b>kalın</b>")))
                << qPrintable(text->toPlainText());
        }

        auto* copy = popup->findChild<QPushButton*>(QStringLiteral("copyButton"));
        ASSERT_NE(copy, nullptr);
        copy->click();
        QByteArray clipboard;
        EXPECT_TRUE(
            processEventsUntil([&] { return (clipboard = clipboardBytes()) == expected.toUtf8(); }, 15000));
        EXPECT_EQ(clipboard, expected.toUtf8());

        // The popup goes with "Copy"; the next code needs the screen without this one.
        window.reset();
        ASSERT_TRUE(processEventsUntil([&] { return !visiblePopup(); }, 15000));

        const QString fragment = expected.mid(expected.size() / 2 - 6, 12);
        for (const QString& line : log.lines()) {
            EXPECT_FALSE(line.contains(expected)) << qPrintable(line);
            EXPECT_FALSE(line.contains(fragment)) << qPrintable(line);
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Popup gösterildi")));
}

} // namespace
