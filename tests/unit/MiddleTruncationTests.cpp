/*
 * Checks MiddleTruncation::truncate, which fits text into a number of lines at a given width by
 * cutting its middle and inserting an ellipsis. The tests measure results with lineCount. Text
 * that fits comes back unchanged. Longer text keeps its first and last characters and as much as
 * fits, and a head length passed as the fifth argument is never cut.
 */
#include "Views/Panels/MiddleTruncation.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Every call lays text out at this width in the application font.
constexpr int width = 288;

TEST(MiddleTruncationTest, TextThatFitsIsLeftAlone) {
    const QFont font = QApplication::font();
    for (const QString& text : {QString(), QStringLiteral("kısa"), QStringLiteral("iki\nsatır")})
        EXPECT_EQ(MiddleTruncation::truncate(text, font, width, 2), text);
}

TEST(MiddleTruncationTest, LongTextKeepsItsEndsAndAsMuchAsFits) {
    const QFont font = QApplication::font();
    const QString emoji = QStringLiteral("😀");
    const QStringList texts{
        QString(2000, QLatin1Char('x')) + QLatin1Char('Z'),
        QStringLiteral("A ") + QStringLiteral("kelime ").repeated(80) + QStringLiteral("son"),
        QStringLiteral("bir\niki\nüç\ndört\nbeş"),
        emoji.repeated(300),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (const int maxLines : {1, 2}) {
            const QString shown = MiddleTruncation::truncate(text, font, width, maxLines);
            EXPECT_LE(MiddleTruncation::lineCount(shown, font, width), maxLines);
            EXPECT_TRUE(shown.contains(MiddleTruncation::ellipsis));
            // The 300 emoji are surrogate pairs, so a cut between their halves would fail this
            // check.
            EXPECT_TRUE(shown.isValidUtf16());
            EXPECT_EQ(shown.front(), text.front());
            EXPECT_EQ(shown.back(), text.back());
            // Cut only as much as needed: one more character on each side no longer fits.
            const qsizetype head = shown.indexOf(MiddleTruncation::ellipsis);
            // The ellipsis is one code unit, so the tail is the size less the head and that one
            // unit.
            const qsizetype tail = shown.size() - head - 1;
            // Two code units per side extend even the emoji text by one whole character. For plain
            // text this adds two characters, which overflows whenever one would.
            const QString longer = text.left(head + 2) + MiddleTruncation::ellipsis + text.right(tail + 2);
            EXPECT_GT(MiddleTruncation::lineCount(longer, font, width), maxLines);
        }
    }
}

TEST(MiddleTruncationTest, AKeptHeadIsNeverCutEvenWhenItAloneTakesMoreLines) {
    const QFont font = QApplication::font();
    const QString path = QStringLiteral("/oturum").repeated(60);
    for (const QString& origin : {QStringLiteral("https://accounts.google.com.session-8f3a9c.evil.example"),
                                  QStringLiteral("https://") + QStringLiteral("uzun-bir-ad.").repeated(20) +
                                      QStringLiteral("example")}) {
        SCOPED_TRACE(origin.toStdString());
        const QString shown = MiddleTruncation::truncate(origin + path, font, width, 2, origin.size());
        EXPECT_TRUE(shown.startsWith(origin));
        EXPECT_TRUE(shown.contains(MiddleTruncation::ellipsis));
        // When the head and ellipsis alone take more than two lines, the result is just those,
        // with no tail. Otherwise it fits two lines and keeps the text's end.
        if (MiddleTruncation::lineCount(origin + MiddleTruncation::ellipsis, font, width) <= 2) {
            EXPECT_LE(MiddleTruncation::lineCount(shown, font, width), 2);
            EXPECT_TRUE(shown.endsWith(QStringLiteral("oturum")));
        } else {
            EXPECT_EQ(shown, origin + MiddleTruncation::ellipsis);
        }
    }
}

} // namespace
