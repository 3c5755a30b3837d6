/*
 * Checks PopupView and its PopupViewModel for decoded payloads: which buttons appear, what clicks
 * do to the URL opener and the clipboard, how the payload text is shown, and how closing is
 * reported. Each model gets a registry holding only a URL handler whose opener records instead of
 * opening. Its closing callback appends to closings, so a test can read the order of closings
 * after its clicks. The model is handed to the view on construction, and widgets are found by
 * object name or button title.
 */
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "ViewModels/PopupViewModel.h"
#include "Views/Panels/MiddleTruncation.h"
#include "Views/Popup/PopupView.h"
#include "support/Codes.h"
#include "support/UrlOpenRecorder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class PopupViewTest : public ::testing::Test {
protected:
    // The callback captures this, so a model must not outlive the fixture.
    std::unique_ptr<PopupViewModel> viewModelFor(const QString& payload) {
        return std::make_unique<PopupViewModel>(
            codeOf(payload), registry, [this](PopupViewModel::Closing how) { closings.push_back(how); });
    }

    std::unique_ptr<PopupView> viewFor(const QString& payload) {
        return std::make_unique<PopupView>(viewModelFor(payload));
    }

    // The button row as titles, with "|" for the spacer.
    static QStringList buttonRow(const PopupView& view) {
        // Items are read in layout order; anything that is not a push button, such as the spacer,
        // becomes "|".
        QStringList row;
        const QLayout* actions = view.findChild<QLayout*>(QStringLiteral("actions"));
        for (int i = 0; i < actions->count(); ++i) {
            const auto* button = qobject_cast<const QPushButton*>(actions->itemAt(i)->widget());
            row << (button ? button->text() : QStringLiteral("|"));
        }
        return row;
    }

    static const QTextEdit& payloadText(const PopupView& view) {
        return *view.findChild<QTextEdit*>(QStringLiteral("payloadText"));
    }

    static QPushButton& button(const PopupView& view, const QString& title) {
        for (QPushButton* button : view.findChildren<QPushButton*>()) {
            if (button->text() == title)
                return *button;
        }
        // Throwing makes a missing button fail the test instead of returning a reference to
        // nothing.
        throw std::runtime_error("no button " + title.toStdString());
    }

    const std::shared_ptr<UrlOpenRecorder> opener = std::make_shared<UrlOpenRecorder>();
    // URLActionHandler is the only handler, so only payloads it takes gain an action beyond
    // copying.
    const std::shared_ptr<const CodeActionRegistry> registry = std::make_shared<CodeActionRegistry>(
        std::vector<std::shared_ptr<CodeActionHandler>>{std::make_shared<URLActionHandler>(opener)});
    std::vector<PopupViewModel::Closing> closings;
};

TEST_F(PopupViewTest, OnlyAWebAddressGetsThePrimaryButton) {
    // Wi-Fi, phone, mail, contact and plain-text payloads all get just Copy and Dismiss.
    const std::vector<std::pair<QString, QStringList>> cases{
        {QStringLiteral("https://example.com"), {"Open Link", "Copy", "|", "Dismiss"}},
        {QStringLiteral("WIFI:S:Ev;T:WPA;P:gizli;;"), {"Copy", "|", "Dismiss"}},
        {QStringLiteral("tel:+905551112233"), {"Copy", "|", "Dismiss"}},
        {QStringLiteral("mailto:ali@example.com"), {"Copy", "|", "Dismiss"}},
        {QStringLiteral("BEGIN:VCARD\nFN:Ali\nEND:VCARD"), {"Copy", "|", "Dismiss"}},
        {QStringLiteral("düz metin"), {"Copy", "|", "Dismiss"}},
    };
    for (const auto& [payload, expected] : cases) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_EQ(buttonRow(*viewFor(payload)), expected);
    }
}

TEST_F(PopupViewTest, OpenLinkOpensTheAddressAndClosesThePopup) {
    const auto view = viewFor(QStringLiteral("https://example.com/a?b=1&c=2"));
    button(*view, QStringLiteral("Open Link")).click();
    // Exactly one open, with the query string and its ampersands unchanged.
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.front().toString(), QStringLiteral("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(closings, std::vector{PopupViewModel::Closing::afterAction});
}

TEST_F(PopupViewTest, APrimaryActionWithoutHandlerOpensNothingAndStillCloses) {
    // The model is used without a view: with no handler for a phone number, the primary action
    // opens nothing yet still reports afterAction.
    viewModelFor(QStringLiteral("tel:+905551112233"))->performPrimaryAction();
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(closings, std::vector{PopupViewModel::Closing::afterAction});
}

TEST_F(PopupViewTest, CopyReplacesTheClipboardWithExactlyThePayloadAndCloses) {
    // Leading and trailing spaces, CRLF line ends, non-ASCII letters and tags must all reach the
    // clipboard untouched.
    const QString payload =
        QStringLiteral("  BEGIN:VCARD\r\nFN:Şule Çağlar\r\nNOTE:<b>kalın</b>\r\nEND:VCARD\r\n  ");
    // The clipboard first holds other text, so the check proves it was replaced.
    QGuiApplication::clipboard()->setText(QStringLiteral("önceki içerik"));
    const auto view = viewFor(payload);
    button(*view, QStringLiteral("Copy")).click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), payload);
    EXPECT_EQ(closings, std::vector{PopupViewModel::Closing::afterAction});

    // Only "Dismiss" tells that the user closed the popup without acting on the code.
    button(*view, QStringLiteral("Dismiss")).click();
    EXPECT_EQ(closings,
              (std::vector{PopupViewModel::Closing::afterAction, PopupViewModel::Closing::dismissedByUser}));
}

TEST_F(PopupViewTest, MarkupInThePayloadIsShownAsLiteralText) {
    // Bold, image and link markup; if any of these were rendered, toPlainText would no longer
    // return the tags.
    for (const QString& payload :
         {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"file:///etc/hosts\">"),
          QStringLiteral("<a href=\"https://example.com\">tıkla</a>")}) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_EQ(payloadText(*viewFor(payload)).toPlainText(), payload);
    }
}

TEST_F(PopupViewTest, ALongPayloadKeepsItsEndsOnAtMostTwoLinesAndCopiesWhole) {
    // 400 letters push the address far past two lines at the popup's width.
    const QString url =
        QStringLiteral("https://example.com/") + QString(400, QLatin1Char('a')) + QStringLiteral("?son=Z");
    const QString vCard =
        QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Çağlar;Şule\nFN:Şule Çağlar\nORG:Örnek\n"
                       "TEL:+905551112233\nEMAIL:sule@example.com\nEND:VCARD");
    for (const QString& payload : {url, vCard}) {
        SCOPED_TRACE(payload.toStdString());
        const auto view = viewFor(payload);
        const QTextEdit& text = payloadText(*view);
        const QString shown = text.toPlainText();
        // Only the first 5 characters and the last one are checked around the ellipsis, since the
        // cut point depends on the font.
        EXPECT_TRUE(shown.startsWith(payload.left(5)));
        EXPECT_TRUE(shown.endsWith(payload.right(1)));
        EXPECT_TRUE(shown.contains(MiddleTruncation::ellipsis));
        // lineCount measures the shown text at PopupView::payloadWidth; it must be exactly 2, so
        // the shortened text fills the two lines it is given.
        EXPECT_EQ(MiddleTruncation::lineCount(shown, text.font(), PopupView::payloadWidth), 2);
        // The widget itself must stay within two lines of text plus 2 pixels.
        EXPECT_LE(text.height(), 2 * QFontMetrics(text.font()).lineSpacing() + 2);

        // Copy ignores the shortening and puts the full payload on the clipboard.
        button(*view, QStringLiteral("Copy")).click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), payload);
    }
}

TEST_F(PopupViewTest, AShortPayloadIsShownWholeAndThePopupIsThreeHundredTwentyWide) {
    const auto view = viewFor(QStringLiteral("https://example.com/"));
    // adjustSize gives the popup its preferred size, which the width check relies on.
    view->adjustSize();
    EXPECT_EQ(payloadText(*view).toPlainText(), QStringLiteral("https://example.com/"));
    EXPECT_EQ(view->width(), 320);
    EXPECT_GE(view->height(), 40);
}

} // namespace
