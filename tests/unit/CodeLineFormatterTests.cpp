#include "App/CodeLineFormatter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

DetectedCode code(const QString& payload) {
    return DetectedCode(payload, CodeType::classify(payload), {0.25, 0.5, 0.125, 0.0625}, 1);
}

TEST(CodeLineFormatterTest, PlainLinesShowBreaksAndTabsEscaped) {
    EXPECT_EQ(CodeLineFormatter::plain(code(QStringLiteral("BEGIN:VCARD\nFN:A\tB\r\nEND:VCARD")),
                                       QStringLiteral("a.png")),
              QStringLiteral("a.png\tvCard\tBEGIN:VCARD\\nFN:A\\tB\\r\\nEND:VCARD"));
    EXPECT_EQ(CodeLineFormatter::plain(code(QStringLiteral("tel:1"))), QStringLiteral("phone\ttel:1"));
}

TEST(CodeLineFormatterTest, JsonLinesCarryEveryField) {
    const QString line =
        CodeLineFormatter::json(code(QStringLiteral(" https://example.com/\"x\" ")), QStringLiteral("b.png"));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("file")).toString(), QStringLiteral("b.png"));
    EXPECT_EQ(object.value(QStringLiteral("payload")).toString(),
              QStringLiteral(" https://example.com/\"x\" "));
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("text"));
    EXPECT_FALSE(object.contains(QStringLiteral("url")));

    const QJsonObject url =
        QJsonDocument::fromJson(
            CodeLineFormatter::json(code(QStringLiteral(" https://a.example/b "))).toUtf8())
            .object();
    EXPECT_FALSE(url.contains(QStringLiteral("file")));
    EXPECT_EQ(url.value(QStringLiteral("type")).toString(), QStringLiteral("url"));
    EXPECT_EQ(url.value(QStringLiteral("url")).toString(), QStringLiteral("https://a.example/b"));
    const QJsonObject box = url.value(QStringLiteral("boundingBox")).toObject();
    EXPECT_EQ(box.value(QStringLiteral("x")).toDouble(), 0.25);
    EXPECT_EQ(box.value(QStringLiteral("y")).toDouble(), 0.5);
    EXPECT_EQ(box.value(QStringLiteral("width")).toDouble(), 0.125);
    EXPECT_EQ(box.value(QStringLiteral("height")).toDouble(), 0.0625);
}

} // namespace
