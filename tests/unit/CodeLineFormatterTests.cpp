/*
 * Checks CodeLineFormatter, which turns a detected code, and optionally the name of the file it
 * came from, into one line of output, either tab-separated plain text or a JSON object. The tests
 * keep each line inert and unambiguous: control characters, bidi controls and backslashes in
 * payloads and file names must be escaped so a terminal prints them as text and two different
 * inputs never print alike, while ordinary non-ASCII text passes through. The JSON cases also
 * check each field, the url and opens forms of a web address, and that parsing a line returns the
 * payload exactly.
 */
#include "CommandLine/CodeLineFormatter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Every code gets the same bounding box; its values are powers of two, so they survive the JSON
// round trip exactly and can be compared with EXPECT_EQ.
DetectedCode code(const QString& payload) {
    return DetectedCode(payload, CodeType::classify(payload), {0.25, 0.5, 0.125, 0.0625}, 1);
}

TEST(CodeLineFormatterTest, PlainLinesShowBreaksAndTabsEscaped) {
    // Fields are tab-separated: the file name when one is given, the type's display name, then the
    // payload, with line breaks and tabs written as backslash letters so a record never spans two
    // lines.
    EXPECT_EQ(CodeLineFormatter::plain(code(QStringLiteral("BEGIN:VCARD\nFN:A\tB\r\nEND:VCARD")),
                                       QByteArrayLiteral("a.png")),
              QStringLiteral("a.png\tvCard\tBEGIN:VCARD\\nFN:A\\tB\\r\\nEND:VCARD"));
    // Without a file name the line starts at the type.
    EXPECT_EQ(CodeLineFormatter::plain(code(QStringLiteral("tel:1"))), QStringLiteral("phone\ttel:1"));
}

// What a terminal would act on, and what would make two different payloads print alike.
struct EscapeCase {
    const char* name;
    QString payload;
    QString printed;
};

class PlainEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PlainEscapeTest, PayloadPrintsAsOneInertLine) {
    // No file name is passed, and every payload here classifies as text, so the expected line is
    // text, a tab and the escaped payload.
    const QString line = CodeLineFormatter::plain(code(GetParam().payload));
    EXPECT_EQ(line, QStringLiteral("text\t") + GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, PlainEscapeTest,
    ::testing::Values(
        EscapeCase{"clearScreen", QStringLiteral("\x1b[2J\x1b[Hx"), QStringLiteral("\\x1b[2J\\x1b[Hx")},
        EscapeCase{"windowTitleWithBel", QStringLiteral("\x1b]0;owned\x07"),
                   QStringLiteral("\\x1b]0;owned\\x07")},
        EscapeCase{"hyperlinkOsc8", QStringLiteral("\x1b]8;;https://evil.example\x1b\\safe\x1b]8;;\x1b\\"),
                   QStringLiteral("\\x1b]8;;https://evil.example\\x1b\\\\safe\\x1b]8;;\\x1b\\\\")},
        EscapeCase{"clipboardOsc52", QStringLiteral("\x1b]52;c;ZXZpbA==\x07"),
                   QStringLiteral("\\x1b]52;c;ZXZpbA==\\x07")},
        EscapeCase{"carriageReturnOverwrite", QStringLiteral("https://evil.example\rhttps://good.example"),
                   QStringLiteral("https://evil.example\\rhttps://good.example")},
        EscapeCase{"nulAndDelete", QStringLiteral("a") + QChar(0) + QStringLiteral("b\x7f"),
                   QStringLiteral("a\\x00b\\x7f")},
        EscapeCase{"c1Controls", QStringLiteral("\u009b2J \u0085 \u009d0;t\u009c"),
                   QStringLiteral("\\u009b2J \\u0085 \\u009d0;t\\u009c")},
        EscapeCase{"bidiOverride", QStringLiteral("photo\u202Egnp.exe"),
                   QStringLiteral("photo\\u202egnp.exe")},
        EscapeCase{"bidiIsolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069\u202A\u202B\u202C\u202D"),
                   QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069\\u202a\\u202b\\u202c\\u202d")},
        EscapeCase{"typedBackslashN", QStringLiteral("a\\nb"), QStringLiteral("a\\\\nb")},
        EscapeCase{"realLineBreak", QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        EscapeCase{"keptAsItIs", QStringLiteral("Şule · 東京 · \u00A0 · \u200F · 😀"),
                   QStringLiteral("Şule · 東京 · \u00A0 · \u200F · 😀")}),
    [](const auto& info) { return std::string(info.param.name); });

// A file name arrives as raw bytes, since it may not be valid UTF-8.
struct FileNameCase {
    const char* name;
    QByteArray file;
    QString printed;
};

class FileNameEscapeTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FileNameEscapeTest, FileNamePrintsAsItsBytesEscaped) {
    // The payload is fixed, so only the leading file column varies across cases.
    const QString line = CodeLineFormatter::plain(code(QStringLiteral("tel:1")), GetParam().file);
    EXPECT_EQ(line, GetParam().printed + QStringLiteral("\tphone\ttel:1"));
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, FileNameEscapeTest,
    ::testing::Values(
        FileNameCase{"plain", QByteArrayLiteral("dir/a b.png"), QStringLiteral("dir/a b.png")},
        FileNameCase{"utf8",
                     QByteArrayLiteral("\xc5\x9f"
                                       "ema.png"),
                     QStringLiteral("şema.png")},
        FileNameCase{"escapeSequence", QByteArrayLiteral("\x1b]0;x\x07\x1b[31m.png"),
                     QStringLiteral("\\x1b]0;x\\x07\\x1b[31m.png")},
        FileNameCase{"tabAndLineBreak", QByteArrayLiteral("a\tb\nc.png"), QStringLiteral("a\\tb\\nc.png")},
        FileNameCase{"backslash", QByteArrayLiteral("a\\x1b.png"), QStringLiteral("a\\\\x1b.png")},
        FileNameCase{"c1AsUtf8",
                     QByteArrayLiteral("\xc2\x9b"
                                       "2J.png"),
                     QStringLiteral("\\u009b2J.png")},
        FileNameCase{"bidiAsUtf8", QByteArrayLiteral("\xe2\x80\xaegnp.exe"),
                     QStringLiteral("\\u202egnp.exe")},
        FileNameCase{"notUtf8", QByteArrayLiteral("\x9b\xff\xc3(\xed\xa0\x80\xf0\x9f\x98.png"),
                     QStringLiteral("\\x9b\\xff\\xc3(\\xed\\xa0\\x80\\xf0\\x9f\\x98.png")},
        FileNameCase{"overlong", QByteArrayLiteral("\xc0\xaf\xe0\x80\xaf.png"),
                     QStringLiteral("\\xc0\\xaf\\xe0\\x80\\xaf.png")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLineFormatterTest, JsonLinesCarryEveryField) {
    // The payload has surrounding spaces and quotes and is classified as text; json keeps it
    // untrimmed and lets the JSON encoding carry the quotes.
    const QString line = CodeLineFormatter::json(code(QStringLiteral(" https://example.com/\"x\" ")),
                                                 QByteArrayLiteral("b.png"));
    // One record per line, so output can be split on line breaks.
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("file")).toString(), QStringLiteral("b.png"));
    EXPECT_EQ(object.value(QStringLiteral("payload")).toString(),
              QStringLiteral(" https://example.com/\"x\" "));
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("text"));
    // Only URL codes carry a url field.
    EXPECT_FALSE(object.contains(QStringLiteral("url")));

    const QJsonObject url =
        QJsonDocument::fromJson(
            CodeLineFormatter::json(code(QStringLiteral(" https://a.example/b "))).toUtf8())
            .object();
    // With no file name passed, the file key is left out rather than written empty.
    EXPECT_FALSE(url.contains(QStringLiteral("file")));
    EXPECT_EQ(url.value(QStringLiteral("type")).toString(), QStringLiteral("url"));
    EXPECT_EQ(url.value(QStringLiteral("url")).toString(), QStringLiteral("https://a.example/b"));
    const QJsonObject box = url.value(QStringLiteral("boundingBox")).toObject();
    EXPECT_EQ(box.value(QStringLiteral("x")).toDouble(), 0.25);
    EXPECT_EQ(box.value(QStringLiteral("y")).toDouble(), 0.5);
    EXPECT_EQ(box.value(QStringLiteral("width")).toDouble(), 0.125);
    EXPECT_EQ(box.value(QStringLiteral("height")).toDouble(), 0.0625);
}

TEST(CodeLineFormatterTest, JsonUrlIsTheAddressAsShownAndOpensIsTheOneTheBrowserIsGiven) {
    struct Case {
        QString payload, url, opens;
    };
    // url is the address as shown, with scheme and host lower-cased, the default port 443 dropped
    // and a non-ASCII host and path left readable; opens is the form the browser gets, with the
    // host in its xn-- form and the path percent-encoded as UTF-8. In the first case url already
    // has the xn-- form, the same as opens.
    for (const Case& c :
         {Case{QStringLiteral("https://\u0261oo\u0261le.com/"), QStringLiteral("https://xn--oole-z7bc.com/"),
               QStringLiteral("https://xn--oole-z7bc.com/")},
          Case{QStringLiteral("HTTPS://B\u00DCCHER.example:443/\u00E4"),
               QStringLiteral("https://b\u00FCcher.example/\u00E4"),
               QStringLiteral("https://xn--bcher-kva.example/%C3%A4")}}) {
        const QJsonObject object =
            QJsonDocument::fromJson(CodeLineFormatter::json(code(c.payload)).toUtf8()).object();
        EXPECT_EQ(object.value(QStringLiteral("url")).toString(), c.url);
        EXPECT_EQ(object.value(QStringLiteral("opens")).toString(), c.opens);
    }
}

// What JSON itself would leave raw, and a terminal would act on, is written as a \u escape; the line still
// parses back to exactly the payload.
class JsonEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscapeTest, PayloadIsWrittenInertAndReadsBackExactly) {
    const QString line = CodeLineFormatter::json(code(GetParam().payload));
    EXPECT_TRUE(line.contains(QStringLiteral("\"payload\":\"") + GetParam().printed + QLatin1Char('"')))
        << line.toStdString();
    // Checked over the whole line, not only the payload, so no field may hold a raw C0 control,
    // DEL or C1 control.
    for (const QChar character : line)
        EXPECT_FALSE(character < QChar(0x20) || (character >= QChar(0x7F) && character <= QChar(0x9F)));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    // Escaping must be lossless: parsing the line gives back the payload exactly.
    EXPECT_EQ(object.value(QStringLiteral("payload")).toString(), GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, JsonEscapeTest,
    ::testing::Values(
        EscapeCase{"escapeSequence", QStringLiteral("\x1b]8;;https://evil.example\x07x"),
                   QStringLiteral("\\u001b]8;;https://evil.example\\u0007x")},
        EscapeCase{"delete", QStringLiteral("a\x7f"), QStringLiteral("a\\u007f")},
        EscapeCase{"c1Controls", QStringLiteral("\u009b2J \u0085 \u009d0;t\u009c \u0080"),
                   QStringLiteral("\\u009b2J \\u0085 \\u009d0;t\\u009c \\u0080")},
        EscapeCase{"bidiControls", QStringLiteral("photo\u202Egnp\u202A\u202C\u2066x\u2069.exe"),
                   QStringLiteral("photo\\u202egnp\\u202a\\u202c\\u2066x\\u2069.exe")},
        EscapeCase{"quoteAndBackslash", QStringLiteral("\"a\\u0085\""), QStringLiteral("\\\"a\\\\u0085\\\"")},
        EscapeCase{"keptAsItIs", QStringLiteral("Şule · 東京 · \u00A0 · \u200F · 😀"),
                   QStringLiteral("Şule · 東京 · \u00A0 · \u200F · 😀")}),
    [](const auto& info) { return std::string(info.param.name); });

// A file name that is not valid UTF-8 gets two fields: file, decoded with U+FFFD for the bad byte,
// readable but no longer exact, and fileEscaped in the plain format's notation, which keeps every
// byte.
TEST(CodeLineFormatterTest, JsonGivesAFileNameThatIsNotUtf8ExactlyInAFieldOfItsOwn) {
    const auto fields = [](const QByteArray& file) {
        return QJsonDocument::fromJson(CodeLineFormatter::json(code(QStringLiteral("tel:1")), file).toUtf8())
            .object();
    };
    const QJsonObject broken = fields(QByteArrayLiteral("a\xff\\b.png"));
    EXPECT_EQ(broken.value(QStringLiteral("file")).toString(), QStringLiteral("a\uFFFD\\b.png"));
    EXPECT_EQ(broken.value(QStringLiteral("fileEscaped")).toString(), QStringLiteral("a\\xff\\\\b.png"));

    // This name is valid UTF-8, so its backslash stays single in file and no fileEscaped is added.
    const QJsonObject valid = fields(QByteArrayLiteral("\xc5\x9f\\.png"));
    EXPECT_EQ(valid.value(QStringLiteral("file")).toString(), QStringLiteral("ş\\.png"));
    EXPECT_FALSE(valid.contains(QStringLiteral("fileEscaped")));
}

} // namespace
