#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11ScreenRecordingPermission.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "Services/ScreenCapture/ScreenCaptureManager.h"
#include "support/EventLoop.h"
#include "support/QrImages.h"
#include "support/RandrMonitors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// `sorvane watch --json` running on this test's desktop; its output is collected while events are processed.
class WatchProcess {
public:
    WatchProcess() {
        m_process.start(QStringLiteral(SORVANE_EXECUTABLE),
                        {QStringLiteral("watch"), QStringLiteral("--json")});
        m_clock.start();
    }
    ~WatchProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits (processing events) until `condition` holds for what has been printed so far.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
        return processEventsUntil(
            [&] {
                collect();
                return condition();
            },
            timeoutMs);
    }

    bool hasStarted() const { return m_err.contains(QStringLiteral("Ekran yakalama başladı (")); }

    // The time (ms since the start) of every printed line of `payload`.
    std::vector<qint64> printsOf(const QString& payload) const {
        std::vector<qint64> times;
        for (const auto& [time, line] : m_lines) {
            if (QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("payload")).toString() ==
                payload)
                times.push_back(time);
        }
        return times;
    }

    qint64 now() const { return m_clock.elapsed(); }
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    const QString& errorOutput() const { return m_err; }

private:
    void collect() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        for (qsizetype end; (end = m_out.indexOf(QLatin1Char('\n'))) >= 0; m_out.remove(0, end + 1))
            m_lines.emplace_back(m_clock.elapsed(), m_out.left(end));
    }

    QProcess m_process;
    QElapsedTimer m_clock;
    QString m_out, m_err;
    std::vector<std::pair<qint64, QString>> m_lines;
};

// A borderless window showing a QR code (or a plain colour) at `position`.
std::unique_ptr<QLabel> showWindow(const QPixmap& picture, QPoint position) {
    auto window = std::make_unique<QLabel>();
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setPixmap(picture);
    window->adjustSize();
    window->move(position);
    window->show();
    EXPECT_TRUE(processEventsUntil(
        [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 20000));
    return window;
}

std::unique_ptr<QLabel> showCode(const QString& payload, QPoint position) {
    return showWindow(QPixmap::fromImage(makeQrImage(payload, {.moduleSize = 6})), position);
}

// The SysV shared memory segments that process `pid` has attached.
QStringList attachedSegments(const QString& pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    static const QRegularExpression segment(QStringLiteral("^\\S+ \\S+ \\S+ \\S+ (\\d+)\\s+/SYSV"));
    for (const QString& line : QString::fromLatin1(maps.readAll()).split(QLatin1Char('\n'))) {
        if (const auto match = segment.match(line); match.hasMatch())
            ids << match.captured(1);
    }
    return ids;
}

// The permissions of a segment as the system lists them; empty once the segment is gone.
std::optional<int> segmentMode(const QString& id) {
    QFile list(QStringLiteral("/proc/sysvipc/shm"));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromLatin1(list.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() > 2 && fields[1] == id)
            return fields[2].toInt(nullptr, 8);
    }
    return std::nullopt;
}

constexpr int segmentMarkedForRemoval = 01000; // SHM_DEST

TEST(WatchCommandTest, PrintsEachNewCodeOnceWhileItStaysAndStopsCleanly) {
    const QString first = QStringLiteral("https://example.com/first"),
                  second = QStringLiteral("WIFI:S:Kafe;T:WPA;P:sifre123;;");
    WatchProcess watch;
    ASSERT_TRUE(watch.waitFor([&] { return watch.hasStarted(); })) << qPrintable(watch.errorOutput());
    // The monitor's size and that of the frame it is reduced to (at most 1920 pixels on the longer side).
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("Ekran yakalama başladı (%1x%2, kare 1920x1080)")
                                                 .arg(screen.width())
                                                 .arg(screen.height())))
        << qPrintable(watch.errorOutput());

    const qint64 shown = watch.now();
    const auto firstWindow = showCode(first, {200, 200});
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(first).empty(); }))
        << qPrintable(watch.errorOutput());
    const qint64 printed = watch.printsOf(first).front();
    ::testing::Test::RecordProperty("firstCodeLatencyMs", int(printed - shown));

    const auto secondWindow = showCode(second, {900, 300});
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(second).empty(); }))
        << qPrintable(watch.errorOutput());

    // The first code stayed on screen through the second one's arrival: suppressed for 10 seconds.
    watch.waitFor([&] { return watch.now() > printed + 10500; }, 60000);
    EXPECT_EQ(watch.printsOf(first).size(), 1u);
    EXPECT_EQ(watch.printsOf(second).size(), 1u);

    // After the cooldown a change elsewhere on the screen does not bring it back while it stays in place;
    // having been gone from the screen for a moment does.
    const auto colour =
        showWindow(QPixmap::fromImage(composeFrame({120, 80}, {}, Qt::darkGreen)), {200, 900});
    processEventsFor(3000);
    EXPECT_EQ(watch.printsOf(first).size(), 1u);
    firstWindow->hide();
    processEventsFor(3000);
    firstWindow->show();
    ASSERT_TRUE(watch.waitFor([&] { return watch.printsOf(first).size() == 2; }))
        << qPrintable(watch.errorOutput());
    EXPECT_EQ(watch.printsOf(second).size(), 1u);

    kill(pid_t(watch.pid()), SIGTERM);
    ASSERT_TRUE(watch.waitFor([&] { return watch.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(watch.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.process().exitCode(), 0);
    EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("Ekran yakalama durdu")))
        << qPrintable(watch.errorOutput());
}

// A code of 2 px modules on a 4K screen (1.5 px on a smaller one, smoothed as a fractional scale shows it),
// placed off the reduction's grid: about a pixel per module once reduced to 1920 px, too small to read in
// the frame, so it is found only by reading its part of the screen again.
TEST(WatchCommandTest, PrintsACodeTooSmallToReadOnceTheFrameIsReduced) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (screen.width() <= 1920)
        GTEST_SKIP() << "frames of this screen are not reduced";
    const QString payload = QStringLiteral("https://example.com/tiny?screen=%1").arg(screen.width());
    const QImage code = makeTinyScreenCode(payload, screen.width());
    WatchProcess watch;
    ASSERT_TRUE(watch.waitFor([&] { return watch.hasStarted(); })) << qPrintable(watch.errorOutput());

    const auto window = showWindow(QPixmap::fromImage(code), {1201, 601});
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(payload).empty(); }))
        << qPrintable(watch.errorOutput());
}

// A code as Linux users pass Wi-Fi settings: printed by `qrencode -t UTF8 -m 1` in a dark xterm, whose font
// leaves seams between the character cells and whose background takes the place of the top quiet zone.
TEST(WatchCommandTest, PrintsACodeShownInATerminal) {
    const QString payload = QStringLiteral("WIFI:T:WPA;S:Ev-Agi-5G;P:correct-horse-battery-staple;;");
    WatchProcess watch;
    ASSERT_TRUE(watch.waitFor([&] { return watch.hasStarted(); })) << qPrintable(watch.errorOutput());

    QProcess terminal;
    terminal.start(QStringLiteral("xterm"),
                   {QStringLiteral("-geometry"), QStringLiteral("60x32+300+200"), QStringLiteral("-fa"),
                    QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("11"),
                    QStringLiteral("-bg"), QStringLiteral("#1e1e1e"), QStringLiteral("-fg"),
                    QStringLiteral("#d4d4d4"), QStringLiteral("-e"), QStringLiteral("sh"),
                    QStringLiteral("-c"), QStringLiteral("qrencode -t UTF8 -m 1 \"$0\"; sleep 120"),
                    payload});
    ASSERT_TRUE(terminal.waitForStarted());
    EXPECT_TRUE(watch.waitFor([&] { return !watch.printsOf(payload).empty(); }, 60000))
        << qPrintable(watch.errorOutput());
    terminal.kill();
    terminal.waitForFinished();
}

TEST(WatchCommandTest, AKilledWatchLeavesNoSharedMemoryBehind) {
    WatchProcess watch;
    ASSERT_TRUE(watch.waitFor([&] { return watch.hasStarted(); })) << qPrintable(watch.errorOutput());
    const QStringList segments = attachedSegments(QString::number(watch.pid()));
    ASSERT_EQ(segments.size(), 1);
    ASSERT_TRUE(segmentMode(segments[0]));
    EXPECT_TRUE(*segmentMode(segments[0]) & segmentMarkedForRemoval);

    kill(pid_t(watch.pid()), SIGKILL);
    EXPECT_TRUE(processEventsUntil([&] { return !segmentMode(segments[0]); }, 20000));
}

// Two monitors side by side on the 2560x1440 screen, as RandR 1.5 clients set them: the left one shows the
// screen's output, the right one none. Each test of this suite runs on a desktop of its own.
const QRect leftMonitor(0, 0, 1280, 1440), rightMonitor(1280, 0, 1280, 1440);

TEST(WatchCommandOnMonitors, FollowsTheFirstMonitorAndEndsWithOneWhenNoneIsLeft) {
    WatchProcess watch;
    ASSERT_TRUE(watch.waitFor([&] { return watch.hasStarted(); })) << qPrintable(watch.errorOutput());
    RandrMonitors monitors;
    monitors.set(QStringLiteral("LEFT"), leftMonitor, QString::fromLatin1(RandrMonitors::output));
    monitors.set(QStringLiteral("RIGHT"), rightMonitor);

    // The left monitor is listed first: a code on it is found, one on the right monitor is not.
    const QString left = QStringLiteral("https://example.com/left"),
                  right = QStringLiteral("https://example.com/right");
    const auto leftCode = showCode(left, leftMonitor.topLeft() + QPoint(300, 400));
    const auto rightCode = showCode(right, rightMonitor.topLeft() + QPoint(300, 400));
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(left).empty(); }))
        << qPrintable(watch.errorOutput());
    watch.waitFor([] { return false; }, 3000);
    EXPECT_TRUE(watch.printsOf(right).empty());

    // The left monitor deleted, the right one is first: its code is found, a new one on the left is not.
    monitors.remove(QStringLiteral("LEFT"));
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(right).empty(); }))
        << qPrintable(watch.errorOutput());
    const QString leftAgain = QStringLiteral("https://example.com/left-again");
    const auto leftAgainCode = showCode(leftAgain, leftMonitor.topLeft() + QPoint(300, 800));
    watch.waitFor([] { return false; }, 3000);
    EXPECT_TRUE(watch.printsOf(leftAgain).empty());

    // Back to the monitor RandR makes for the whole screen, then none at all: the command ends and says why.
    monitors.remove(QStringLiteral("RIGHT"));
    ASSERT_TRUE(watch.waitFor([&] { return !watch.printsOf(leftAgain).empty(); }))
        << qPrintable(watch.errorOutput());
    EXPECT_EQ(watch.process().state(), QProcess::Running);
    monitors.turnOutputOff();
    ASSERT_TRUE(watch.waitFor([&] { return watch.process().state() == QProcess::NotRunning; }))
        << qPrintable(watch.errorOutput());
    EXPECT_EQ(watch.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.process().exitCode(), 1);
    static const QRegularExpression why(QStringLiteral("^sorvane watch: :\\d+ ekranında monitör yok$"),
                                        QRegularExpression::MultilineOption);
    EXPECT_TRUE(watch.errorOutput().contains(why)) << qPrintable(watch.errorOutput());

    // Nor does watching start without a monitor.
    QProcess again;
    again.start(QStringLiteral(SORVANE_EXECUTABLE), {QStringLiteral("watch")});
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(again.readAllStandardError()).contains(why));
}

TEST(WatchCommandTest, AnXServerThatIsNotThereIsNamedInOneLineAndExitsWithOne) {
    QProcess watch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    watch.setProcessEnvironment(environment);
    watch.start(QStringLiteral(SORVANE_EXECUTABLE), {QStringLiteral("watch")});
    ASSERT_TRUE(watch.waitForFinished(30000));
    EXPECT_EQ(watch.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(watch.readAllStandardError()),
              QStringLiteral("sorvane watch: ekran açılamadı (DISPLAY=:987)\n"));
}

// Starts an X server of the test's own (`program` with `arguments`) on a free display; its name (":N"), or
// empty when the server did not say within 30 s.
QString startServer(QProcess& server, const QString& program, const QStringList& arguments) {
    server.start(program, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                              arguments);
    if (!processEventsUntil([&] { return server.canReadLine(); }, 30000))
        return {};
    return QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
}

class X11DisplayStreamTest : public ::testing::Test {
protected:
    std::mutex lock;
    int images = 0;
    QSize imageSize;
    QRgb probe = 0; // the pixel at probeAt in the latest image
    QPoint probeAt{150, 150};
    std::optional<QString> endReason;
    int stills = 0; // still spells reported
    FrameReducer reducer;
    std::vector<std::uint8_t> pixels;

    DisplayStream::Callbacks callbacks() {
        return {[this](ImageRows& image) {
                    // Read whole, strip after strip, as a copy of the same size.
                    const Frame frame = reducer.reduceInto(image, image.width(), image.height(), pixels);
                    if (frame.isEmpty())
                        return;
                    std::lock_guard guard(lock);
                    ++images;
                    imageSize = {frame.width, frame.height};
                    const std::uint8_t* pixel = frame.row(probeAt.y()) + probeAt.x() * 4;
                    probe = qRgb(pixel[2], pixel[1], pixel[0]);
                },
                [this](const QString& reason) {
                    std::lock_guard guard(lock);
                    endReason = reason;
                },
                [this] {
                    std::lock_guard guard(lock);
                    ++stills;
                }};
    }

    bool waitFor(const std::function<bool()>& condition) {
        return processEventsUntil(
            [&] {
                std::lock_guard guard(lock);
                return condition();
            },
            30000);
    }
};

TEST_F(X11DisplayStreamTest, StreamsTheMonitorAndRemovesItsSegment) {
    EXPECT_TRUE(X11ScreenRecordingPermission().isGranted());
    const auto window =
        showWindow(QPixmap::fromImage(composeFrame({200, 200}, {}, QColor(10, 200, 30))), {100, 100});
    X11DisplayStream stream;
    ASSERT_EQ(stream.start(callbacks(), 0.05), std::nullopt);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(stream.displaySize(), screen);
    probeAt = window->geometry().center();
    EXPECT_TRUE(waitFor([&] { return images >= 1 && probe == qRgb(10, 200, 30); }))
        << images << " " << std::hex << probe;
    EXPECT_EQ(imageSize, screen);

    // Something drawn elsewhere on the screen brings a new picture.
    const int seen = images;
    const auto other = showWindow(QPixmap::fromImage(composeFrame({100, 100}, {}, Qt::blue)), {700, 500});
    EXPECT_TRUE(waitFor([&] { return images > seen; }));

    const QStringList segments = attachedSegments(QStringLiteral("self"));
    ASSERT_EQ(segments.size(), 1);
    EXPECT_TRUE(segmentMode(segments[0]).value_or(0) & segmentMarkedForRemoval);
    EXPECT_EQ(stream.stopReportingError(), std::nullopt);
    EXPECT_TRUE(attachedSegments(QStringLiteral("self")).isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return !segmentMode(segments[0]); }, 20000));
    EXPECT_FALSE(endReason);
}

TEST_F(X11DisplayStreamTest, ReadsARectangleOfTheMonitorWhileStreaming) {
    QImage halves(200, 100, QImage::Format_RGB32);
    halves.fill(QColor(220, 20, 20));
    QPainter(&halves).fillRect(100, 0, 100, 100, QColor(20, 20, 220));
    const auto window = showWindow(QPixmap::fromImage(halves), {101, 101});
    X11DisplayStream stream;
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(stream.readArea({0, 0, 10, 10}, pixels).isEmpty()) << "not streaming yet";
    ASSERT_EQ(stream.start(callbacks(), 0.05), std::nullopt);
    probeAt = window->geometry().center();
    ASSERT_TRUE(waitFor([&] { return images >= 1 && probe != 0; }));

    const Frame area = stream.readArea(QRect(window->geometry().topLeft(), QSize(200, 100)), pixels);
    ASSERT_EQ(QSize(area.width, area.height), QSize(200, 100));
    const auto colourAt = [&](int x, int y) {
        const std::uint8_t* pixel = area.row(y) + x * 4;
        return qRgb(pixel[2], pixel[1], pixel[0]);
    };
    EXPECT_EQ(colourAt(99, 50), qRgb(220, 20, 20));
    EXPECT_EQ(colourAt(100, 50), qRgb(20, 20, 220));
    const QSize screen = stream.displaySize();
    EXPECT_TRUE(stream.readArea({screen.width() - 5, 0, 10, 10}, pixels).isEmpty()) << "beyond the monitor";
    stream.stop();
    EXPECT_TRUE(stream.readArea({0, 0, 10, 10}, pixels).isEmpty()) << "stopped";
}

TEST_F(X11DisplayStreamTest, DrawingAfterAStillSpellBringsAPictureBeforeTheNextTick) {
    using namespace std::chrono_literals;
    processEventsFor(500); // windows of the tests before are gone from the screen
    X11DisplayStream stream;
    ASSERT_EQ(stream.start(callbacks(), 5.0), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return images == 1; }));
    const auto firstPicture = std::chrono::steady_clock::now();
    // Still past the first tick: nothing to hand over then.
    processEventsUntil([&] { return std::chrono::steady_clock::now() > firstPicture + 6s; }, 10000);
    ASSERT_EQ(images, 1) << "the screen should be still";
    EXPECT_TRUE(waitFor([&] { return stills == 1; })) << stills;

    const auto window =
        showWindow(QPixmap::fromImage(composeFrame({200, 200}, {}, QColor(200, 10, 30))), {100, 100});
    probeAt = window->geometry().center();
    EXPECT_TRUE(waitFor([&] { return images == 2 && probe == qRgb(200, 10, 30); }))
        << images << " " << std::hex << probe;
    EXPECT_LT(std::chrono::steady_clock::now(), firstPicture + 9500ms) << "the next tick is at 10 s";

    // Yet no more than one picture per interval.
    const auto other = showWindow(QPixmap::fromImage(composeFrame({100, 100}, {}, Qt::blue)), {700, 500});
    processEventsFor(2000);
    EXPECT_EQ(images, 2);
    stream.stop();
}

// While the one frame the queue may hold is still being detected, the pictures of a change are skipped; once
// there is room again the change is delivered, even though the screen has stood still since.
TEST(X11CaptureTest, AChangeSkippedWhileTheQueueIsFullIsDeliveredOnceThereIsRoom) {
    std::mutex lock;
    std::condition_variable opened;
    bool gateOpen = false;
    int frames = 0;
    QRgb probe = 0;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ScreenCaptureManager manager({4, CaptureConfiguration::pixelFormatBGRA, 1, 1920},
                                 [] { return std::make_unique<X11DisplayStream>(); });
    manager.onFrame = [&](const CapturedFrame& captured) {
        const Frame& frame = captured.image;
        const int at = 300 * frame.width / screen.width(); // the middle of the window below
        const std::uint8_t* pixel = frame.row(at) + at * 4;
        std::unique_lock guard(lock);
        ++frames;
        probe = qRgb(pixel[2], pixel[1], pixel[0]);
        opened.wait(guard, [&] { return gateOpen; }); // the first frame holds the queue's only place
    };
    const auto locked = [&](const std::function<bool()>& condition) {
        return processEventsUntil(
            [&] {
                std::lock_guard guard(lock);
                return condition();
            },
            20000);
    };
    processEventsFor(500); // windows of the tests before are gone from the screen
    ASSERT_EQ(manager.start(), std::nullopt);
    ASSERT_TRUE(locked([&] { return frames == 1; }));

    const auto window =
        showWindow(QPixmap::fromImage(composeFrame({400, 400}, {}, QColor(20, 160, 90))), {100, 100});
    processEventsFor(1500); // drawn, and pictures of it skipped meanwhile
    {
        std::lock_guard guard(lock);
        gateOpen = true;
    }
    opened.notify_all();
    EXPECT_TRUE(locked([&] { return frames >= 2 && probe == qRgb(20, 160, 90); }))
        << frames << " " << std::hex << probe;
    manager.stop();
}

TEST_F(X11DisplayStreamTest, AServerThatGoesAwayEndsTheStreamWithTheReason) {
    QProcess server;
    const QString display =
        startServer(server, QStringLiteral("Xvfb"),
                    {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
    ASSERT_FALSE(display.isEmpty());

    X11DisplayStream stream(display);
    ASSERT_EQ(stream.start(callbacks(), 0.05), std::nullopt);
    EXPECT_EQ(stream.displaySize(), QSize(640, 480));
    server.kill();
    ASSERT_TRUE(waitFor([&] { return endReason.has_value(); }));
    EXPECT_TRUE(endReason->contains(display)) << qPrintable(*endReason);
    stream.stop();
    server.waitForFinished();
}

// RandR changing the screen's size is no end: pictures go on, at the new size. Xvfb's RandR cannot resize
// its screen; Xephyr's can (`xrandr -s`), so one runs nested in this desktop.
TEST_F(X11DisplayStreamTest, AScreenThatChangesSizeKeepsStreamingAtTheNewSize) {
    QProcess server;
    const QString display =
        startServer(server, QStringLiteral("Xephyr"),
                    {QStringLiteral("-resizeable"), QStringLiteral("-screen"), QStringLiteral("1280x800")});
    ASSERT_FALSE(display.isEmpty());
    auto onServer = [&](const QString& program, const QStringList& arguments) {
        return QProcess::execute(program, QStringList{QStringLiteral("-display"), display} + arguments);
    };

    X11DisplayStream stream(display);
    ASSERT_EQ(stream.start(callbacks(), 0.05), std::nullopt);
    EXPECT_EQ(stream.displaySize(), QSize(1280, 800));
    ASSERT_TRUE(waitFor([&] { return images >= 1; }));
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1200), QSize(1280, 800)}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        ASSERT_EQ(
            onServer(QStringLiteral("xrandr"),
                     {QStringLiteral("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}),
            0);
        EXPECT_TRUE(waitFor([&] { return imageSize == size; }))
            << imageSize.width() << "x" << imageSize.height();
        EXPECT_EQ(stream.displaySize(), size);
        // Frames of the new size keep coming as the screen changes.
        const int seen = images;
        onServer(QStringLiteral("xsetroot"),
                 {QStringLiteral("-solid"), QString::fromLatin1(seen % 2 ? "red" : "blue")});
        EXPECT_TRUE(waitFor([&] { return images > seen && imageSize == size; }));
    }
    EXPECT_FALSE(endReason) << qPrintable(endReason.value_or(QString()));
    stream.stop();
    server.kill();
    server.waitForFinished();
}

} // namespace
