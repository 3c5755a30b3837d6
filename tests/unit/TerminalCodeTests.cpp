#include "Services/Detection/QRDetectionService.h"
#include "support/QrImages.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Screenshots of codes printed by `qrencode -t UTF8/ANSIUTF8` in real terminals (made by
// tools/terminal-code-screenshots.sh), each with the payload it holds.
const QString screenshots = QStringLiteral(SORVANE_SOURCE_DIR "/tests/unit/terminal-codes/");

struct Screenshot {
    QString file;
    QString payload;
};

std::vector<Screenshot> listedScreenshots() {
    QFile list(screenshots + QStringLiteral("codes.tsv"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    std::vector<Screenshot> result;
    for (const QString& line :
         QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        result.push_back(
            {fields.value(0), fields.value(1).replace(QStringLiteral("\\n"), QStringLiteral("\n"))});
    }
    return result;
}

void PrintTo(const Screenshot& screenshot, std::ostream* out) {
    *out << screenshot.file.toStdString();
}

class TerminalScreenshotTest : public ::testing::TestWithParam<Screenshot> {};

TEST_P(TerminalScreenshotTest, GivesExactlyItsPayload) {
    const QImage image = QImage(screenshots + GetParam().file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull()) << GetParam().file.toStdString();
    const auto codes = QRDetectionService().detect(frameOf(image));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalScreenshotTest, ::testing::ValuesIn(listedScreenshots()), [](const auto& info) {
        return info.param.file.chopped(4).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

TEST(TerminalScreenshotListTest, ListsTheScreenshots) {
    EXPECT_GE(listedScreenshots().size(), 10u);
}

} // namespace
