/*
 * Checks CodeType::classify, which trims a payload and decides its kind from a case-insensitive
 * scheme prefix alone: http or https with two slashes and an address the URL parser accepts, wifi,
 * tel, mailto or matmsg, and BEGIN:VCARD; anything else, including an empty payload, is text.
 * Further tests pin the exact trimming set, locale-independent lower-casing, what a URL type
 * keeps, and when two types compare equal.
 */
#include "Models/CodeType.h"

#include <gtest/gtest.h>

namespace {

using Kind = CodeType::Kind;

struct ClassifyCase {
    const char* name;
    QString payload;
    Kind kind;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

// Only the prefix counts: tel: with nothing after it is a phone, while bare digits, or an address
// without mailto:, stay text, and a scheme later in the text is ignored.
TEST_P(ClassifyTest, ClassifiesByPrefixAlone) {
    EXPECT_EQ(CodeType::classify(GetParam().payload).kind(), GetParam().kind)
        << qPrintable(GetParam().payload);
}

// A space in the host or an eleven-digit port makes the URL parser refuse the address, so it falls
// back to text; among BEGIN: blocks only BEGIN:VCARD is recognised.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ClassifyTest,
    ::testing::Values(ClassifyCase{"https", "https://example.com/a?b=c", Kind::url},
                      ClassifyCase{"capitalHttpsSpacesAndNewline", "  HTTPS://Example.COM/Path\n", Kind::url},
                      ClassifyCase{"http", "http://example.com", Kind::url},
                      ClassifyCase{"rejectedByParser", "http://exa mple.com", Kind::text},
                      ClassifyCase{"rejectedByParserBadPort", "http://example.com:99999999999/", Kind::text},
                      ClassifyCase{"singleSlash", "http:/example.com", Kind::text},
                      ClassifyCase{"bareHost", "example.com", Kind::text},
                      ClassifyCase{"wifiCapitals", "WIFI:S:home;T:WPA;P:secret;;", Kind::wifi},
                      ClassifyCase{"wifiMixed", "WiFi:S:x;;", Kind::wifi},
                      ClassifyCase{"telCapitals", "TEL:+905551112233", Kind::phone},
                      ClassifyCase{"telAlone", "tel:", Kind::phone},
                      ClassifyCase{"bareDigits", "05551112233", Kind::text},
                      ClassifyCase{"mailto", "MailTo:someone@example.com", Kind::email},
                      ClassifyCase{"matmsg", "MATMSG:TO:a@b.c;SUB:x;;", Kind::email},
                      ClassifyCase{"bareAddress", "someone@example.com", Kind::text},
                      ClassifyCase{"vcard", "BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nEND:VCARD", Kind::vCard},
                      ClassifyCase{"calendar", "BEGIN:VCALENDAR\nEND:VCALENDAR", Kind::text},
                      ClassifyCase{"whiteSpaceOnly", " \t\n ", Kind::text},
                      ClassifyCase{"schemeAfterText", "call tel:123", Kind::text},
                      ClassifyCase{"empty", "", Kind::text}),
    [](const auto& info) { return std::string(info.param.name); });

// The trimming set is Zs, Zl, Zp, U+0009..U+000D and U+0085; nothing else is removed.
struct TrimCase {
    const char* name;
    char16_t around;
    bool trimmed;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsExactlyWhiteSpaceAndLineBreaks) {
    const QString around(QChar(GetParam().around));
    // The character is placed at both ends of tel:1, so phone means it was trimmed from each end
    // and text means it stayed and hid the prefix.
    const CodeType type = CodeType::classify(around + QStringLiteral("tel:1") + around);
    EXPECT_EQ(type.kind(), GetParam().trimmed ? Kind::phone : Kind::text);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TrimTest,
    ::testing::Values(TrimCase{"tab", u'\t', true}, TrimCase{"lineFeed", u'\n', true},
                      TrimCase{"verticalTab", u'\v', true}, TrimCase{"formFeed", u'\f', true},
                      TrimCase{"carriageReturn", u'\r', true}, TrimCase{"nextLine", u'\u0085', true},
                      TrimCase{"noBreakSpace", u'\u00A0', true}, TrimCase{"emSpace", u'\u2003', true},
                      TrimCase{"lineSeparator", u'\u2028', true},
                      TrimCase{"paragraphSeparator", u'\u2029', true},
                      TrimCase{"ideographicSpace", u'\u3000', true},
                      TrimCase{"zeroWidthSpace", u'\u200B', false},
                      TrimCase{"byteOrderMark", u'\uFEFF', false}, TrimCase{"nul", u'\0', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeTypeTest, LowerCasingIsLocaleIndependent) {
    // U+0130 (capital I with dot) lowers to "i" plus a combining dot everywhere: "WİFİ:" is no scheme.
    EXPECT_EQ(CodeType::classify(QStringLiteral("W\u0130F\u0130:S:x;;")).kind(), Kind::text);
    // The ASCII spelling is recognised, so the refusal above comes from the dotted capital, not
    // the prefix.
    EXPECT_EQ(CodeType::classify(QStringLiteral("WIFI:S:x;;")).kind(), Kind::wifi);
}

TEST(CodeTypeTest, UrlKeepsTheTrimmedTextWithItsLetterCase) {
    const CodeType type = CodeType::classify(QStringLiteral("  HTTPS://Example.COM/Path\n"));
    ASSERT_TRUE(type.isUrl());
    // urlString is the trimmed payload with its letter case; link().opened lower-cases scheme and
    // host but keeps the path's case, as Path shows.
    EXPECT_EQ(type.urlString(), QStringLiteral("HTTPS://Example.COM/Path"));
    EXPECT_EQ(type.link().opened, QStringLiteral("https://example.com/Path"));
    EXPECT_EQ(type.address().host(), QStringLiteral("example.com"));
}

// URL types compare by their trimmed string, so surrounding space is ignored but host case or a
// trailing slash makes them differ; a wifi type made directly equals one classified from a bare
// wifi: and differs from text.
TEST(CodeTypeTest, UrlValuesAreEqualOnlyForIdenticalStrings) {
    EXPECT_EQ(CodeType::classify(QStringLiteral("https://a.example/x")),
              CodeType::classify(QStringLiteral(" https://a.example/x ")));
    EXPECT_NE(CodeType::classify(QStringLiteral("https://a.example/x")),
              CodeType::classify(QStringLiteral("https://A.example/x")));
    EXPECT_NE(CodeType::classify(QStringLiteral("https://a.example/x")),
              CodeType::classify(QStringLiteral("https://a.example/x/")));
    EXPECT_EQ(CodeType::wifi(), CodeType::classify(QStringLiteral("wifi:")));
    EXPECT_NE(CodeType::wifi(), CodeType::text());
}

} // namespace
