#include "support/QrImages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ScanRun {
    int exitCode;
    QString out;
    QString err;
};

ScanRun scan(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SORVANE_EXECUTABLE), QStringList{QStringLiteral("scan")} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class ScanCommandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString save(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_F(ScanCommandTest, PrintsOneLinePerCodeAndKeepsGoingPastUnreadableFiles) {
    const QString url =
        save(QStringLiteral("url.png"),
             composeFrame({600, 400}, {{makeQrImage(QStringLiteral("https://example.com/a")), {50, 50}}}));
    const QString card =
        save(QStringLiteral("card.jpg"),
             composeFrame({600, 400},
                          {{makeQrImage(QStringLiteral("BEGIN:VCARD\nFN:Ada\nEND:VCARD")), {50, 50}}}));
    const QString empty = save(QStringLiteral("empty.png"), composeFrame({300, 300}, {}));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();

    const ScanRun run = scan({url, broken, card, empty, dir.filePath(QStringLiteral("missing.png"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, url + QStringLiteral("\turl\thttps://example.com/a\n") + card +
                           QStringLiteral("\tvCard\tBEGIN:VCARD\\nFN:Ada\\nEND:VCARD\n"));
    EXPECT_TRUE(run.err.contains(broken)) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("missing.png"))) << qPrintable(run.err);
}

TEST_F(ScanCommandTest, JsonOutputAndTheReducedFrame) {
    // A 3840×2160 image is searched at 1920×1080 unless --full-resolution is given: a code with
    // modules of one pixel survives only at full resolution.
    const QString big =
        save(QStringLiteral("big.png"),
             composeFrame({3840, 2160},
                          {{makeQrImage(QStringLiteral("tel:42"), {.moduleSize = 1}), {1000, 1000}}}));
    EXPECT_EQ(scan({QStringLiteral("--json"), big}).out, QString());
    const ScanRun run = scan({QStringLiteral("--json"), QStringLiteral("--full-resolution"), big});
    EXPECT_EQ(run.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("file")).toString(), big);
    EXPECT_EQ(object.value(QStringLiteral("payload")).toString(), QStringLiteral("tel:42"));
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("phone"));
    EXPECT_NEAR(object.value(QStringLiteral("boundingBox")).toObject().value(QStringLiteral("x")).toDouble(),
                1000 / 3840.0, 0.01);
}

TEST_F(ScanCommandTest, UsageErrorsExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("--bogus"), QStringLiteral("x.png")}}) {
        const ScanRun run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: sorvane scan"))) << qPrintable(run.err);
    }
}

} // namespace
