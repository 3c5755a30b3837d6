#include "Services/Detection/QRDetectionService.h"
#include "support/QrImages.h"

#include <QFile>
#include <QImage>
#include <QPainter>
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

// A code as a terminal shows `qrencode -t UTF8 -m 1`: light modules drawn in the text colour, dark ones
// left as the background, each character cell one module wide and two high, no quiet zone above (the
// printed rows begin with the code's first), and seams of the background between the cells.
struct PrintedCode {
    const char* name;
    double moduleWidth, moduleHeight;
    int rowSeam, columnSeam; // pixels
    bool lightTheme;         // dark text on white: the code comes out light on dark
};

QImage printedInTerminal(const QString& payload, const PrintedCode& look) {
    const QImage modules = makeQrImage(payload, {.moduleSize = 1, .margin = 1});
    const QColor background = look.lightTheme ? QColor("#ffffff") : QColor("#1e1e1e");
    const QColor text = look.lightTheme ? QColor("#202020") : QColor("#d4d4d4");
    QImage screen(900, 700, QImage::Format_RGB32);
    screen.fill(background);
    QPainter painter(&screen);
    // The command's line right above the code: strokes of the text colour in character cells.
    for (int cell = 0; cell < 34; ++cell)
        painter.fillRect(20 + cell * 9 + cell % 3, 36, 2 + cell % 4, 11 - cell % 5, text);
    const QPointF origin(20, 52);
    for (int row = 1; row < modules.height(); ++row) {
        for (int column = 0; column < modules.width(); ++column) {
            if (qRed(modules.pixel(column, row)) < 128)
                continue;
            const QPointF corner = origin + QPointF(column * look.moduleWidth, (row - 1) * look.moduleHeight);
            painter.fillRect(QRectF(corner, QSizeF(look.moduleWidth, look.moduleHeight)).toRect(), text);
        }
    }
    for (int row = 2; row < modules.height(); row += 2)
        painter.fillRect(QRectF(origin.x(), origin.y() + (row - 1) * look.moduleHeight - look.rowSeam,
                                modules.width() * look.moduleWidth, look.rowSeam),
                         background);
    for (int column = 1; column < modules.width(); ++column)
        painter.fillRect(QRectF(origin.x() + column * look.moduleWidth - look.columnSeam, origin.y(),
                                look.columnSeam, (modules.height() - 1) * look.moduleHeight),
                         background);
    return screen;
}

class PrintedCodeTest : public ::testing::TestWithParam<PrintedCode> {};

TEST_P(PrintedCodeTest, IsReadThroughTheSeams) {
    const QString payload = QStringLiteral("WIFI:T:WPA;S:Ev-Agi;P:correct-horse-battery;;");
    const QImage screen = printedInTerminal(payload, GetParam());
    const auto codes = QRDetectionService().detect(frameOf(screen));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, payload);
}

// Seams across rows and down columns, up to a third of a module, in modules wider than tall.
INSTANTIATE_TEST_SUITE_P(Looks, PrintedCodeTest,
                         ::testing::Values(PrintedCode{"rowSeams", 9.75, 9.3, 1, 0, false},
                                           PrintedCode{"rowAndColumnSeams", 8, 8, 2, 1, false},
                                           PrintedCode{"wideSeams", 10, 9.5, 3, 2, false},
                                           PrintedCode{"lightTheme", 9, 10, 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
