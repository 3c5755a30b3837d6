/*
 * Checks how a detected code is matched to an action: CodeActionRegistry returns the first of its
 * handlers that accepts a code, or null, and URLActionHandler accepts only web-address codes. The
 * handler gets a recorder in place of the opener, so the tests can read which addresses it would
 * open. Each payload of another kind must get no handler, no action title and no opened address.
 */
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "support/Codes.h"
#include "support/UrlOpenRecorder.h"

#include <gtest/gtest.h>

namespace {

// One payload of each other kind: Wi-Fi, phone, email, contact card and plain text; none is a web
// address.
const QStringList nonUrlPayloads{QStringLiteral("WIFI:S:Ev;T:WPA;P:gizli;;"),
                                 QStringLiteral("tel:+905551112233"),
                                 QStringLiteral("mailto:ali@example.com"),
                                 QStringLiteral("BEGIN:VCARD\nFN:Ali\nEND:VCARD"), QStringLiteral("merhaba")};

TEST(CodeActionRegistryTest, TheUrlHandlerIsChosenForWebAddressesOnly) {
    const auto urlHandler = std::make_shared<URLActionHandler>(std::make_shared<UrlOpenRecorder>());
    const CodeActionRegistry registry({urlHandler});

    const DetectedCode url = codeOf(QStringLiteral("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(registry.handler(url), urlHandler);
    EXPECT_EQ(urlHandler->primaryActionTitle(url), QStringLiteral("Open Link"));
    for (const QString& payload : nonUrlPayloads) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_EQ(registry.handler(codeOf(payload)), nullptr);
        EXPECT_EQ(urlHandler->primaryActionTitle(codeOf(payload)), std::nullopt);
    }
}

TEST(CodeActionRegistryTest, AnEmptyRegistryHasNoHandlerAndTheFirstAcceptingHandlerWins) {
    const DetectedCode url = codeOf(QStringLiteral("http://example.com"));
    EXPECT_EQ(CodeActionRegistry({}).handler(url), nullptr);

    const auto browser = std::make_shared<UrlOpenRecorder>();
    const auto first = std::make_shared<URLActionHandler>(browser);
    const auto second = std::make_shared<URLActionHandler>(browser);
    // Both handlers accept the URL, so only their order decides which one the registry returns.
    EXPECT_EQ(CodeActionRegistry({first, second}).handler(url), first);
}

TEST(URLActionHandlerTest, OpensExactlyTheAddressOfAUrlCodeAndNothingForOtherCodes) {
    const auto recorder = std::make_shared<UrlOpenRecorder>();
    URLActionHandler handler(recorder);
    for (const QString& payload : nonUrlPayloads)
        handler.performPrimaryAction(codeOf(payload));
    EXPECT_TRUE(recorder->opened.isEmpty());

    // Leading spaces and the trailing newline are trimmed before opening, while the percent
    // escape, query and fragment pass through unchanged.
    handler.performPrimaryAction(codeOf(QStringLiteral("  https://example.com/yol?q=a%20b&x=1#son \n")));
    ASSERT_EQ(recorder->opened.size(), 1);
    EXPECT_EQ(recorder->opened.front().toString(QUrl::FullyEncoded),
              QStringLiteral("https://example.com/yol?q=a%20b&x=1#son"));
}

} // namespace
