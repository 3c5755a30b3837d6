#include "Models/CodeType.h"
#include "Models/WebAddress.h"
#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

using Kind = CodeType::Kind;

// A web address, the type it is given, and for a link the text the popup shows: the address "Open Link"
// opens, with the host as a browser's address bar shows it.
struct AddressCase {
    const char* name;
    QString payload;
    Kind kind;
    QString shown;
    QString opened; // the host handed to the browser, for links
};

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, ClassifiedAndShownAsItLeads) {
    const AddressCase& c = GetParam();
    const CodeType type = CodeType::classify(c.payload);
    ASSERT_EQ(type.kind(), c.kind);
    if (c.kind != Kind::url)
        return;
    const WebAddress::Shown shown = WebAddress::shown(type.address());
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(type.address().host(QUrl::EncodeUnicode), c.opened);
    // The origin is the start of the text, up to the end of the host and port.
    const QString origin = shown.text.left(shown.originLength);
    EXPECT_TRUE(origin.endsWith(shown.text.section(QLatin1Char('/'), 2, 2))) << qPrintable(origin);
}

const QString lineBreaks(40, QLatin1Char('\n'));

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        // Addresses that point one way and lead another.
        AddressCase{"paddedWithLineBreaks",
                    lineBreaks + QStringLiteral("https://evil.example/steal") + lineBreaks, Kind::url,
                    QStringLiteral("https://evil.example/steal"), QStringLiteral("evil.example")},
        AddressCase{"divisionSlashesBeforeAt",
                    QStringLiteral("https://github.com\u2215kubernetes\u2215kubernetes\u2215archive\u2215refs"
                                   "\u2215tags\u2215@v1271.zip"),
                    Kind::text},
        AddressCase{"fractionSlashesInTheHost",
                    QStringLiteral("https://accounts.google.com\u2044signin\u2044v2.evil.example/"),
                    Kind::text},
        AddressCase{"longHostUnderAnotherDomain",
                    QStringLiteral("https://accounts.google.com.session-8f3a9c.evil.example/") +
                        QStringLiteral("oturum/").repeated(20),
                    Kind::url,
                    QStringLiteral("https://accounts.google.com.session-8f3a9c.evil.example/") +
                        QStringLiteral("oturum/").repeated(20),
                    QStringLiteral("accounts.google.com.session-8f3a9c.evil.example")},
        AddressCase{"cyrillicLettersAmongLatin", QStringLiteral("https://g\u043E\u043Egle.com/"), Kind::url,
                    QStringLiteral("https://xn--ggle-55da.com/"), QStringLiteral("xn--ggle-55da.com")},
        AddressCase{"cyrillicNameThatReadsAsLatin",
                    QStringLiteral("https://\u0430\u0440\u0440\u04CF\u0435.com/"), Kind::url,
                    QStringLiteral("https://xn--80ak6aa92e.com/"), QStringLiteral("xn--80ak6aa92e.com")},
        AddressCase{"userPart", QStringLiteral("https://google.com@evil.example/"), Kind::text},
        AddressCase{"userAndPassword", QStringLiteral("https://google.com:443@evil.example/"), Kind::text},
        AddressCase{"emptyUserPart", QStringLiteral("https://@evil.example/"), Kind::text},
        AddressCase{"fullwidthAt", QStringLiteral("https://google.com\uFF20evil.example/"), Kind::text},
        AddressCase{"fullwidthStop", QStringLiteral("https://google.com\uFF0Eevil.example/"), Kind::text},
        AddressCase{"ideographicStop", QStringLiteral("https://google.com\u3002evil.example/"), Kind::text},
        AddressCase{"ratioAsColon", QStringLiteral("https://google.com\u2236443.evil.example/"), Kind::text},
        AddressCase{"katakanaNoAsSlash", QStringLiteral("https://google.com\u30CEevil.example/"), Kind::text},
        AddressCase{"imitationWrittenAsPunycode",
                    QStringLiteral("https://xn--comsigninv2-hx3fg.evil.example/"), Kind::text},
        AddressCase{"bidiOverrideInThePath", QStringLiteral("https://example.com/dosya\u202Egpj.exe"),
                    Kind::url, QStringLiteral("https://example.com/dosya%E2%80%AEgpj.exe"),
                    QStringLiteral("example.com")},
        // Honest addresses: classified as before, shown as a browser shows them.
        AddressCase{"plain", QStringLiteral("https://example.com/a?b=c#d"), Kind::url,
                    QStringLiteral("https://example.com/a?b=c#d"), QStringLiteral("example.com")},
        AddressCase{"capitalsAndPort", QStringLiteral("  HTTPS://Example.COM:8080/Yol\n"), Kind::url,
                    QStringLiteral("https://example.com:8080/Yol"), QStringLiteral("example.com")},
        AddressCase{"percentEncodedPath", QStringLiteral("http://example.com/b%C3%B6l%20x"), Kind::url,
                    QStringLiteral("http://example.com/b\u00F6l%20x"), QStringLiteral("example.com")},
        AddressCase{"cyrillicHost",
                    QStringLiteral("https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/"), Kind::url,
                    QStringLiteral("https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/"),
                    QStringLiteral("xn--e1afmkfd.xn--p1ai")},
        AddressCase{"latinWithDiacritics", QStringLiteral("https://b\u00FCcher.example/"), Kind::url,
                    QStringLiteral("https://b\u00FCcher.example/"), QStringLiteral("xn--bcher-kva.example")},
        AddressCase{"punycodeOfOneScript", QStringLiteral("https://xn--bcher-kva.example/"), Kind::url,
                    QStringLiteral("https://b\u00FCcher.example/"), QStringLiteral("xn--bcher-kva.example")},
        AddressCase{"japanese", QStringLiteral("https://\u4F8B\u3048.\u30C6\u30B9\u30C8/"), Kind::url,
                    QStringLiteral("https://\u4F8B\u3048.\u30C6\u30B9\u30C8/"),
                    QStringLiteral("xn--r8jz45g.xn--zckzah")},
        AddressCase{"japaneseWithNo", QStringLiteral("https://\u30CE\u30FC\u30C8.jp/"), Kind::url,
                    QStringLiteral("https://\u30CE\u30FC\u30C8.jp/"), QStringLiteral("xn--fdkl2l.jp")},
        AddressCase{"ipv6", QStringLiteral("http://[::1]:8080/x"), Kind::url,
                    QStringLiteral("http://[::1]:8080/x"), QStringLiteral("::1")},
        AddressCase{"noPath", QStringLiteral("http://example.com"), Kind::url,
                    QStringLiteral("http://example.com"), QStringLiteral("example.com")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
