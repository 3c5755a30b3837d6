#include "support/Files.h"
#include "support/QrImages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// `sorvane scan` run by the shell, so that arguments can be any bytes: `script` runs in `folder` with
// "$SORVANE" set.
ScanRun scanInShell(const QString& folder, const QString& script) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVANE"), QStringLiteral(SORVANE_EXECUTABLE));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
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

TEST_F(ScanCommandTest, ReadsRegularFilesOnlyAndNamesTheReasonForEachOneSkipped) {
    const QString good = save(QStringLiteral("good.png"),
                              composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}}));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString locked = save(QStringLiteral("locked.png"), QImage(good));
    ASSERT_EQ(chmod(locked.toUtf8().constData(), 0), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));

    // Permission bits do not stop root: run as root without the capabilities that pass them by.
    QStringList arguments{QStringLiteral("scan"), fifo, folder, locked, missing, good};
    QString program = QStringLiteral(SORVANE_EXECUTABLE);
    if (geteuid() == 0) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        ASSERT_FALSE(program.isEmpty()) << "setpriv (util-linux) is needed to test unreadable files as root";
    }
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)); // a FIFO without a writer must not block
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), good + QStringLiteral("\tphone\ttel:42\n"));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("sorvane scan: cannot read %1: not a regular file\n"
                             "sorvane scan: cannot read %2: not a regular file\n"
                             "sorvane scan: cannot read %3: permission denied\n"
                             "sorvane scan: cannot read %4: no such file\n")
                  .arg(fifo, folder, locked, missing));
}

TEST_F(ScanCommandTest, FileNamesArePrintedAsGivenWithTheirBytesEscaped) {
    // A name that is no valid UTF-8 and holds an escape sequence that would clear the terminal.
    ASSERT_TRUE(composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}})
                    .save(dir.filePath(QStringLiteral("kod.png"))));
    const ScanRun run = scanInShell(dir.path(), QStringLiteral(R"sh(name=$(printf 'k\377\033[2J.png')
mv kod.png "$name" && exec "$SORVANE" scan "$name" "$(printf 'yok\033]0;x\007.png')")sh"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringLiteral("k\\xff\\x1b[2J.png\tphone\ttel:42\n"));
    EXPECT_EQ(run.err, QStringLiteral("sorvane scan: cannot read yok\\x1b]0;x\\x07.png: no such file\n"));
}

TEST_F(ScanCommandTest, ADashReadsThePictureFromStandardInputAsAFileIsRead) {
    const QImage frame =
        composeFrame({600, 400}, {{makeQrImage(QStringLiteral("https://example.com/a")), {50, 50}}});
    ASSERT_TRUE(frame.save(dir.filePath(QStringLiteral("url.png"))));
    ASSERT_TRUE(frame.save(dir.filePath(QStringLiteral("url.jpg"))));
    struct Case {
        const char* script;
        int exitCode;
        QString out;
        QString err;
    };
    const QString line = QStringLiteral("-\turl\thttps://example.com/a\n");
    const std::vector<Case> cases{
        {R"sh(cat url.png | "$SORVANE" scan -)sh", 0, line, {}},
        {R"sh("$SORVANE" scan -- - < url.jpg)sh", 0, line, {}},
        {R"sh(qrencode -t SVG -o - tel:42 | "$SORVANE" scan url.png -)sh",
         0,
         QStringLiteral("url.png\turl\thttps://example.com/a\n-\tphone\ttel:42\n"),
         {}},
        // One byte past the limit of a file.
        {R"sh(head -c 268435457 /dev/zero | "$SORVANE" scan - url.png)sh", 1,
         QStringLiteral("url.png\turl\thttps://example.com/a\n"),
         QStringLiteral("sorvane scan: cannot read -: file too large\n")},
    };
    for (const Case& c : cases) {
        const ScanRun run = scanInShell(dir.path(), QString::fromUtf8(c.script));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(run.out, c.out) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }

    const ScanRun json = scanInShell(dir.path(), QStringLiteral(R"sh("$SORVANE" scan --json - < url.png)sh"));
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("file")).toString(),
              QStringLiteral("-"));
}

// qrencode's own SVG of a code.
QByteArray qrSvg(const QString& payload) {
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"),
                   {QStringLiteral("-t"), QStringLiteral("SVG"), QStringLiteral("-s"), QStringLiteral("6"),
                    QStringLiteral("-o"), QStringLiteral("-"), payload});
    EXPECT_TRUE(qrencode.waitForFinished(20000));
    return qrencode.readAllStandardOutput();
}

TEST_F(ScanCommandTest, AnSvgIsRenderedOnlyWhenItDrawsNothingFromElsewhere) {
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QByteArray svg = qrSvg(QStringLiteral("tel:42"));
    ASSERT_TRUE(svg.contains("</svg>"));
    const QString own = dir.filePath(QStringLiteral("own.svg"));
    ASSERT_TRUE(writeFile(own, svg));
    const std::vector<QByteArray> elsewhere = {
        "<image href=\"" + fifo.toUtf8() + "\" width=\"10\" height=\"10\"/>",
        "<image xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"file://" + fifo.toUtf8() +
            "\" width=\"10\" height=\"10\"/>",
        "<use xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"other.svg#a\"/>",
        "<rect width=\"5\" height=\"5\" style=\"fill: url('" + fifo.toUtf8() + "#p')\"/>",
    };
    QStringList files{own};
    for (std::size_t i = 0; i < elsewhere.size(); ++i) {
        QByteArray hostile = svg;
        hostile.replace("</svg>", elsewhere[i] + "</svg>");
        files << dir.filePath(QStringLiteral("hostile%1.svg").arg(i));
        ASSERT_TRUE(writeFile(files.back(), hostile));
    }
    const ScanRun run = scan(files); // blocks for good if the renderer opens the FIFO
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, own + QStringLiteral("\tphone\ttel:42\n"));
    for (qsizetype i = 1; i < files.size(); ++i)
        EXPECT_TRUE(run.err.contains(files[i] +
                                     QStringLiteral(": the SVG picture refers to other files or pictures\n")))
            << qPrintable(run.err);
}

// A progressive JPEG of the image whose last scan is repeated until it has `scans` scans.
QByteArray progressiveJpeg(const QImage& image, int scans) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    QByteArray jpeg = buffer.data();
    const qsizetype lastScan = jpeg.lastIndexOf("\xff\xda");
    const qsizetype end = jpeg.lastIndexOf("\xff\xd9");
    const QByteArray repeated = jpeg.mid(lastScan, end - lastScan);
    const int written = int(jpeg.count("\xff\xda"));
    return jpeg.left(end) + repeated.repeated(std::max(0, scans - written)) + jpeg.mid(end);
}

TEST_F(ScanCommandTest, AJpegWithAnAbsurdNumberOfScansIsRefused) {
    const QImage frame = composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}});
    const QString ordinary = dir.filePath(QStringLiteral("ordinary.jpg"));
    ASSERT_TRUE(writeFile(ordinary, progressiveJpeg(frame, 0)));
    const QString absurd = dir.filePath(QStringLiteral("absurd.jpg"));
    ASSERT_TRUE(writeFile(absurd, progressiveJpeg(frame, 20000)));
    const ScanRun run = scan({ordinary, absurd});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, ordinary + QStringLiteral("\tphone\ttel:42\n"));
    EXPECT_EQ(run.err, QStringLiteral(
                           "sorvane scan: cannot read %1: the JPEG picture has 20000 scans, more than 100\n")
                           .arg(absurd));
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
