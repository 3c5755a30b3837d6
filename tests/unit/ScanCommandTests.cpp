/*
 * Tests for the scan subcommand, each run as a separate process of the built executable against
 * pictures written into a fresh temporary directory. scan passes arguments directly through
 * QProcess, while scanInShell goes through /bin/sh when file names or standard input must carry
 * arbitrary bytes. Every test checks the exit code, the exact standard output lines (file, tab,
 * type, tab, payload, or one JSON object per line) and the standard error messages. The tests
 * expect 0 when every file was read, 1 when any file could not be read, and 2 for a usage error.
 * terminalControls checks that no raw terminal control byte reaches the output.
 */
#include "support/Files.h"
#include "support/ProgressiveJpeg.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errBytes keeps standard error as raw bytes, because QString::fromUtf8 replaces invalid sequences
// with U+FFFD and so hides them from terminalControls.
struct ScanRun {
    int exitCode;
    QString out;
    QString err;
    QByteArray errBytes;
};

// Arguments go through QString and reach the program UTF-8 encoded, so a name that is not valid
// UTF-8 needs scanInShell. The wait is an EXPECT, not an ASSERT, so a hung run records a failure
// but still returns whatever output was collected.
ScanRun scan(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SORVANE_EXECUTABLE), QStringList{QStringLiteral("scan")} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(err),
            err};
}

// `sorvane scan` run by the shell, so that arguments can be any bytes: `script` runs in `folder` with
// "$SORVANE" set.
ScanRun scanInShell(const QString& folder, const QString& script) {
    // The working directory lets scripts use bare relative names such as url.png, and those names
    // then appear unchanged in the expected output.
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Passing the executable through the environment lets the script quote it as "$SORVANE", so
    // its path needs no shell escaping inside the script text.
    environment.insert(QStringLiteral("SORVANE"), QStringLiteral(SORVANE_EXECUTABLE));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(err),
            err};
}

// What in `bytes` a terminal would act on or show out of order: bytes that are not UTF-8, C0 controls but
// the line feed, DEL, C1 controls and bidirectional controls, each as U+HHHH. Empty when there is none.
QString terminalControls(const QByteArray& bytes) {
    // fromUtf8 turns each invalid sequence into U+FFFD, so re-encoding gives back the input
    // exactly when it was valid UTF-8. For example, the single byte FF comes back as EF BF BD and
    // is reported as not UTF-8.
    const QString text = QString::fromUtf8(bytes);
    QString found = text.toUtf8() == bytes ? QString() : QStringLiteral("(not UTF-8) ");
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        // The range 0x7F to 0x9F covers DEL and the C1 controls. A tab also counts as a control
        // here, so the function is applied only to JSON output and standard error, never to
        // tab-separated result lines.
        const bool control = (c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F);
        const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        // Each hit is written as four hex digits, so an escape character appears as "U+001b ".
        if (control || bidi)
            found += QStringLiteral("U+%1 ").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return found;
}

// Each test gets its own QTemporaryDir, removed when the fixture is destroyed. save lets QImage
// pick the format from the file suffix and returns the full path for use as an argument.
class ScanCommandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString save(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// missing.png is never created, and broken.png holds text, not an image. The run must still print
// results for the files after them, in argument order, and the exit code is 1 because two files
// failed.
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
    // The vCard's line feeds are printed as a backslash and n, which keeps each code on one line.
    // empty.png holds no code and contributes no line.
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
    // Without --full-resolution the 3840-wide image is halved, so a one-pixel module becomes half
    // a pixel and nothing is found: the output is empty.
    EXPECT_EQ(scan({QStringLiteral("--json"), big}).out, QString());
    const ScanRun run = scan({QStringLiteral("--json"), QStringLiteral("--full-resolution"), big});
    EXPECT_EQ(run.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("file")).toString(), big);
    EXPECT_EQ(object.value(QStringLiteral("payload")).toString(), QStringLiteral("tel:42"));
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("phone"));
    // The box is normalised to the full image width: the code starts at 1000 px, about 0.26 of
    // 3840. The 0.01 tolerance absorbs the code's quiet-zone margin.
    EXPECT_NEAR(object.value(QStringLiteral("boundingBox")).toObject().value(QStringLiteral("x")).toDouble(),
                1000 / 3840.0, 0.01);
}

// Screenshots of larger screens with codes too small to read once reduced (2 px modules on 4K, 1.5 px
// smoothed on 1440p, off the reduction's grid): the frame alone shows none of them, and scan reads them in
// the picture's own pixels, as a watched screen's frame is read again.
TEST_F(ScanCommandTest, ReadsCodesTooSmallToReadOnceTheScreenshotIsReduced) {
    for (const QSize screen : {QSize(3840, 2160), QSize(2560, 1440)}) {
        SCOPED_TRACE(screen.width());
        const QString left = QStringLiteral("https://example.com/tiny-left?screen=%1").arg(screen.width());
        const QString right = QStringLiteral("tel:%1").arg(screen.width());
        const QImage screenshot =
            composeFrame(screen, {{makeTinyScreenCode(left, screen.width()), {301, 401}},
                                  {makeTinyScreenCode(right, screen.width()), {1801, 1003}}});
        const QString file = save(QStringLiteral("screenshot-%1.png").arg(screen.width()), screenshot);
        // This establishes the precondition that the reduced frame alone reads nothing. The odd
        // offsets 301, 401, 1801 and 1003 keep the codes off the grid of the 2:1 (4K) or 4:3
        // (1440p) reduction.
        EXPECT_EQ(readOnceReduced(screenshot), QStringList());

        const ScanRun plain = scan({file});
        EXPECT_EQ(plain.exitCode, 0) << qPrintable(plain.err);
        EXPECT_TRUE(plain.out.contains(file + QStringLiteral("\turl\t") + left)) << qPrintable(plain.out);
        EXPECT_TRUE(plain.out.contains(file + QStringLiteral("\tphone\t") + right)) << qPrintable(plain.out);

        QStringList payloads;
        // The JSON form prints one object per line, so each non-empty line is parsed on its own.
        for (const QString& line :
             scan({QStringLiteral("--json"), file}).out.split(u'\n', Qt::SkipEmptyParts))
            payloads << QJsonDocument::fromJson(line.toUtf8())
                            .object()
                            .value(QStringLiteral("payload"))
                            .toString();
        payloads.sort();
        EXPECT_EQ(payloads, (QStringList{left, right}));
    }
}

TEST_F(ScanCommandTest, ReadsRegularFilesOnlyAndNamesTheReasonForEachOneSkipped) {
    const QString good = save(QStringLiteral("good.png"),
                              composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}}));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // A FIFO with no writer would block an open-for-read, a directory named .png is not a file,
    // and mode 0 makes locked.png unreadable to anyone without privileges.
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString locked = save(QStringLiteral("locked.png"), QImage(good));
    ASSERT_EQ(chmod(locked.toUtf8().constData(), 0), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));

    // Permission bits do not stop root: run as root without the capabilities that pass them by.
    QStringList arguments{QStringLiteral("scan"), fifo, folder, locked, missing, good};
    QString program = QStringLiteral(SORVANE_EXECUTABLE);
    // As root, the command becomes: setpriv, then the option, then the executable, then scan and
    // its files. The two prepends run in reverse order so that the option lands first. Dropping
    // both capabilities from the bounding set makes the mode-0 file unreadable again.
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
    // Errors come in argument order, one per skipped file, and each names its own reason, while
    // the good file is still read last.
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
    // In the printf, \377 is byte FF and \033 is ESC. The first name is the renamed picture; the
    // second does not exist and only shows up on standard error.
    const ScanRun run = scanInShell(dir.path(), QStringLiteral(R"sh(name=$(printf 'k\377\033[2J.png')
mv kod.png "$name" && exec "$SORVANE" scan "$name" "$(printf 'yok\033]0;x\007.png')")sh"));
    EXPECT_EQ(run.exitCode, 1);
    // Bytes outside printable ASCII are written as \xHH, so FF and ESC become \xff and \x1b, and
    // BEL in the missing name becomes \x07.
    EXPECT_EQ(run.out, QStringLiteral("k\\xff\\x1b[2J.png\tphone\ttel:42\n"));
    EXPECT_EQ(run.err, QStringLiteral("sorvane scan: cannot read yok\\x1b]0;x\\x07.png: no such file\n"));

    // In JSON, "file" holds the name decoded with U+FFFD for the bad byte and the escape left to
    // the JSON serialiser. "fileEscaped" holds the same \xHH form as the plain output.
    const ScanRun json = scanInShell(
        dir.path(), QStringLiteral(R"sh(exec "$SORVANE" scan --json "$(printf 'k\377\033[2J.png')")sh"));
    EXPECT_EQ(terminalControls(json.out.toUtf8()), QString()) << qPrintable(json.out);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("file")).toString(), QStringLiteral("k\uFFFD\x1b[2J.png"));
    EXPECT_EQ(object.value(QStringLiteral("fileEscaped")).toString(), QStringLiteral("k\\xff\\x1b[2J.png"));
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
    // "--" ends option parsing, so a dash after it is still read as standard input. The third case
    // reads an SVG from qrencode on standard input after a named file.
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
    // Each case checks the exit code and both streams exactly, and prints the script on failure.
    for (const Case& c : cases) {
        const ScanRun run = scanInShell(dir.path(), QString::fromUtf8(c.script));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(run.out, c.out) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }

    // Even in JSON, the file read from standard input is named "-".
    const ScanRun json = scanInShell(dir.path(), QStringLiteral(R"sh("$SORVANE" scan --json - < url.png)sh"));
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("file")).toString(),
              QStringLiteral("-"));
}

// qrencode's own SVG of a code.
QByteArray qrSvg(const QString& payload) {
    // -s 6 draws six-pixel modules, and -o - writes the SVG to standard output, which is returned
    // whole.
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
        // The reference is inserted just before the closing tag, so the rest of the picture, code
        // included, is unchanged.
        hostile.replace("</svg>", elsewhere[i] + "</svg>");
        files << dir.filePath(QStringLiteral("hostile%1.svg").arg(i));
        ASSERT_TRUE(writeFile(files.back(), hostile));
    }
    const ScanRun run = scan(files); // blocks for good if the renderer opens the FIFO
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, own + QStringLiteral("\tphone\ttel:42\n"));
    // The loop starts at 1 to skip own.svg, which is read normally. Each hostile file gets its own
    // refusal line.
    for (qsizetype i = 1; i < files.size(); ++i)
        EXPECT_TRUE(run.err.contains(files[i] +
                                     QStringLiteral(": the SVG picture refers to other files or pictures\n")))
            << qPrintable(run.err);
}

// libjpeg skips stray bytes between segments, a stuffed FF 00 among them, and decodes the scans behind
// them all the same: two bytes before each scan once hid all but the first from the count.
TEST_F(ScanCommandTest, AJpegWithAnAbsurdNumberOfScansIsRefusedWhateverStandsBetweenThem) {
    const QImage frame = composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}});
    const QString ordinary = dir.filePath(QStringLiteral("ordinary.jpg"));
    ASSERT_TRUE(writeFile(ordinary, progressiveJpeg(frame, 0)));
    // The three cases are 20000 scans with nothing between them, then 5000 scans each preceded by
    // a stuffed FF 00, then 5000 preceded by fill bytes and junk. All must be counted past the
    // limit of 100.
    const std::vector<std::pair<int, QByteArray>> cases{{20000, {}},
                                                        {5000, QByteArrayLiteral("\xff\x00")},
                                                        {5000, QByteArrayLiteral("\xff\xff\xff\x00junk")}};
    QStringList files{ordinary};
    QString refusals;
    for (const auto& [scans, beforeEach] : cases) {
        // files.size() is read before the push, so the names run absurd1, absurd2, absurd3, and
        // refusals is built in that same argument order.
        files << dir.filePath(QStringLiteral("absurd%1.jpg").arg(files.size()));
        ASSERT_TRUE(writeFile(files.back(), progressiveJpeg(frame, scans, beforeEach)));
        refusals +=
            QStringLiteral("sorvane scan: cannot read %1: the JPEG picture has %2 scans, more than 100\n")
                .arg(files.back())
                .arg(scans);
    }
    const ScanRun run = scan(files);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, ordinary + QStringLiteral("\tphone\ttel:42\n"));
    EXPECT_EQ(run.err, refusals);
    // The raw bytes of the error text must not let stray JPEG bytes reach the terminal unescaped.
    EXPECT_EQ(terminalControls(run.errBytes), QString());
}

// The decoder goes over every pixel once per scan: a large picture is refused with fewer scans than 100.
TEST_F(ScanCommandTest, AJpegWhosePixelsTimesScansAreTooManyIsRefused) {
    // 4000 × 3000 is 12 million pixels, and 90 scans make about 1.08 billion pixel visits. That is
    // refused even though 90 is under the 100-scan limit.
    const QImage large = composeFrame({4000, 3000}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}});
    const QString file = dir.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(writeFile(file, progressiveJpeg(large, 90)));
    const ScanRun run = scan({file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral(
                           "sorvane scan: cannot read %1: the JPEG picture has 90 scans of 4000×3000 pixels, "
                           "more work than allowed\n")
                           .arg(file));
}

// Qt's image readers quote the file's bytes in their warnings: an XPM colour line carrying an OSC 8
// hyperlink and a CSI, and SVG references carrying C1 controls (XML allows them) and a bidi override.
TEST_F(ScanCommandTest, WarningsThatQuoteAPictureReachStandardErrorEscaped) {
    const QString xpm = dir.filePath(QStringLiteral("hostile.xpm"));
    // \xc2\x9b is the UTF-8 form of U+009B. The XPM line also carries a raw ESC, BEL and DEL
    // inside the colour name quoted by the reader's warning.
    ASSERT_TRUE(writeFile(xpm, QByteArrayLiteral("/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n"
                                                 "\"a \x1b]8;;https://evil.example/\x1b\\link\x1b]8;;\x1b\\ "
                                                 "\xc2\x9b"
                                                 "31m \x07\x7f\",\n\"a\"};\n")));
    const QString svg = dir.filePath(QStringLiteral("hostile.svg"));
    ASSERT_TRUE(writeFile(
        svg, QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">"
                               "<use xlink:href=\"#a\xc2\x9b"
                               "31m\xc2\x9d"
                               "8;;https://evil.example/\xc2\x9c\xe2\x80\xae\"/>"
                               "<rect width=\"5\" height=\"5\" fill=\"url(#b\xc2\x9b"
                               "2J\xe2\x81\xa6)\"/></svg>")));
    const ScanRun run = scan({xpm, svg});
    // Checked on raw bytes, so that any control character or non-UTF-8 byte written directly
    // counts as a failure.
    EXPECT_EQ(terminalControls(run.errBytes), QString()) << run.errBytes.toStdString();
    // Raw ESC becomes \x1b, and the literal backslash of the string terminator is doubled, which
    // is why the expected text reads \x1b\\link.
    EXPECT_TRUE(run.err.contains(QStringLiteral("\\x1b]8;;https://evil.example/\\x1b\\\\link")))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("#a\\u009b31m\\u009d8;;https://evil.example/\\u009c\\u202e")))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("#b\\u009b2J\\u2066"))) << qPrintable(run.err);
}

// Both an empty argument list and an unknown option must print the usage text and exit with 2, not
// the 1 used for unreadable files.
TEST_F(ScanCommandTest, UsageErrorsExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("--bogus"), QStringLiteral("x.png")}}) {
        const ScanRun run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: sorvane scan"))) << qPrintable(run.err);
    }
}

} // namespace
