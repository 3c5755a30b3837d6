// End to end on a headless Wayland desktop (sway, PipeWire, xdg-desktop-portal-wlr without a chooser).
#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/PortalScreenCast.h"
#include "Platform/Portal/PortalScreenPermission.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "WaylandDesktop.h"
#include "support/EventLoop.h"
#include "support/QrImages.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each test gets a fresh temporary folder, so a restore token saved in one test never reaches the
// stream of another.
class PortalCaptureTest : public ::testing::Test {
protected:
    // Each call builds a new store over the same file in the fixture's folder. A test that
    // inspects what the stream saved keeps one store and hands that same object to the stream.
    std::shared_ptr<RestoreTokenStore> tokens() const {
        return std::make_shared<RestoreTokenStore>(m_folder.filePath(QStringLiteral("sorvane/token")));
    }

    QTemporaryDir m_folder;
};

// The tokens the portal keeps for screen casts (its permission store's "screencast" table).
QStringList storedPortalTokens() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("List"));
    call << QStringLiteral("screencast");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // An error reply or a reply without arguments gives an empty list, so the callers' contains()
    // checks fail instead of reading a missing argument.
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().constFirst().toStringList();
}

// The screen changes every 100 ms, far more often than the 0.5 s minimum interval, so the stream
// always has a newer picture waiting and the spacing of the images is set by the interval alone.
TEST_F(PortalCaptureTest, DeliversFullImagesNoCloserThanTheMinimumInterval) {
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ChangingScreen changing(100ms);
    // The second argument is the minimum interval in seconds; start returns nullopt on success and
    // an error otherwise.
    ASSERT_EQ(stream.start(recorder.callbacks(), 0.5), std::nullopt);
    ASSERT_TRUE(recorder.waitForImages(6));
    stream.stop();

    EXPECT_EQ(recorder.width(), 2560);
    EXPECT_EQ(recorder.height(), 1440);
    const auto times = recorder.imageTimes();
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 490ms) << "between images " << i - 1 << " and " << i;
}

TEST_F(PortalCaptureTest, TheLastChangeWithinAnIntervalIsDeliveredOnceItIsOver) {
    // Sets the headless output's solid background through sway; the result tells whether swaymsg
    // succeeded.
    const auto setBackground = [](const char* colour) {
        return WaylandDesktop::swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                                        QStringLiteral("bg"), QString::fromLatin1(colour),
                                        QStringLiteral("solid_color")});
    };
    ASSERT_TRUE(setBackground("#404040"));
    // Atomic because the frame callback writes it while processEventsUntil reads it, whatever
    // thread the callback runs on.
    std::atomic<QRgb> corner = 0;
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks([&](const Frame& frame) {
        // Frame rows hold 4 bytes per pixel in blue, green, red order, so pixel[2] is red; pixel
        // (10,10) is a corner spot that the background colour fills.
        const std::uint8_t* pixel = frame.row(10) + 10 * 4;
        corner = qRgb(pixel[2], pixel[1], pixel[0]);
    }),
                           2.0),
              std::nullopt);
    // The first image must show the grey background before the two changes start, so that those
    // changes fall inside a running interval.
    ASSERT_TRUE(recorder.waitForImages(1));
    // Two changes in quick succession: the first is delivered at once or held back, the second is held back
    // until the interval is over, and it is the picture that stays.
    ASSERT_TRUE(setBackground("#c00000"));
    ASSERT_TRUE(setBackground("#0000c0"));
    // The 2 s interval holds back the red picture; only the blue one (0x0000c0) may be the last
    // picture, delivered after the interval ends.
    EXPECT_TRUE(processEventsUntil([&] { return corner == qRgb(0, 0, 0xc0); }, 20000)) << std::hex << corner;
    // Then the screen stands still.
    EXPECT_TRUE(processEventsUntil([&] { return recorder.stills() > 0; }, 20000));
    stream.stop();
}

// The QR image uses 8-pixel modules, and the viewer shows it at its own size, with scaling "none",
// so the code survives the reduction to a smaller frame.
TEST_F(PortalCaptureTest, QrCodeShownOnScreenIsFoundInTheReducedImage) {
    const QString payload = QStringLiteral("https://sorvane.example/wayland?frame=pipewire");
    const QString imagePath = m_folder.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(makeQrImage(payload, {.moduleSize = 8}).save(imagePath));
    QProcess viewer;
    viewer.start(QStringLiteral("imv-wayland"),
                 {QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("none"), imagePath});
    ASSERT_TRUE(viewer.waitForStarted());

    const CaptureConfiguration configuration = CaptureConfiguration::standard();
    const QRDetectionService detector;
    FrameReducer reducer;
    std::atomic<bool> found = false;
    std::atomic<int> reducedWidth = 0;
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks([&](const Frame& frame) {
        // Each frame is reduced the way the application does it: the configuration picks the
        // target size, and the reducer scales the frame to it.
        const auto size = configuration.scaledSize(frame.width, frame.height);
        const Frame reduced = reducer.reduce(frame, int(size.width), int(size.height));
        reducedWidth = reduced.width;
        for (const DetectedCode& code : detector.detect(reduced))
            found = found || code.payload == payload;
    }),
                           configuration.minimumFrameInterval()),
              std::nullopt);
    // The viewer's window may appear before or after the stream starts: each change brings an image.
    for (std::size_t count = 1; !found && count < 30; ++count)
        ASSERT_TRUE(recorder.waitForImages(count));
    stream.stop();
    // Killing the viewer and waiting for it keeps its window from lasting into the next test's
    // screen.
    viewer.kill();
    viewer.waitForFinished();

    EXPECT_TRUE(found);
    // The reduced width that the standard configuration gives for this desktop's screen.
    EXPECT_EQ(reducedWidth, 1920);
}

TEST_F(PortalCaptureTest, EveryStartStoresItsRestoreTokenAndTheNextStartUsesIt) {
    const auto store = tokens();
    PipeWireDisplayStream stream(store);
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks(), 1.0), std::nullopt);
    stream.stop();
    const std::optional<QString> first = store->load();
    ASSERT_TRUE(first);
    // The token file must be readable and writable by its owner only (mode 0600).
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store->filePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The saved token must be one that the portal's permission store actually keeps.
    EXPECT_TRUE(storedPortalTokens().contains(*first));
    // The first start had no token to hand over, so the back end logged no restored data.
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), "restore data available"), 0);

    // The second start reads the token saved by the first, so exactly one restore line appears in
    // the back end's log.
    ASSERT_EQ(stream.start(recorder.callbacks(), 1.0), std::nullopt);
    stream.stop();
    // The back end received what the portal kept for the token (this portal hands the same token back).
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), "restore data available"), 1);
    const std::optional<QString> second = store->load();
    ASSERT_TRUE(second);
    EXPECT_TRUE(storedPortalTokens().contains(*second));
}

TEST_F(PortalCaptureTest, PermissionIsGrantedOnceTheDialogGaveAToken) {
    const auto store = tokens();
    PortalScreenPermission permission(store);
    EXPECT_FALSE(permission.isGranted());
    const QByteArray sessionCreated = "dbus: create session method invoked";
    const int sessionsBefore = WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), sessionCreated);
    std::optional<bool> granted, joined;
    permission.request([&](bool answer) { granted = answer; });
    // Asked while the first dialog is still open, this request joins it instead of opening a
    // second one.
    permission.request([&](bool answer) { joined = answer; }); // joins the open dialog
    ASSERT_TRUE(processEventsUntil([&] { return granted.has_value() && joined.has_value(); }, 60000));
    EXPECT_TRUE(*granted);
    EXPECT_TRUE(*joined);
    EXPECT_TRUE(permission.isGranted());
    const std::optional<QString> token = store->load();
    ASSERT_TRUE(token);
    // Both requests share a single portal session: the back end's count of created sessions rises
    // by exactly one.
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), sessionCreated), sessionsBefore + 1)
        << "one dialog for both requests";

    // Granted: no new dialog, the stored token stays.
    granted.reset();
    // Once granted, a request answers true without a dialog and leaves the stored token unchanged.
    permission.request([&](bool answer) { granted = answer; });
    ASSERT_TRUE(processEventsUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    EXPECT_EQ(store->load(), token);
}

// A picture of the whole 3840 × 2160 screen whose every pixel differs from its neighbours' and from the
// pixel at the same place in the inverted picture.
QImage screenPicture(bool inverted) {
    QImage picture(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Red is x mod 256 and green is y mod 256. Blue combines the high parts: x>>8 is at
            // most 14 and y>>8 at most 8, giving at most 232. For example, pixel (1000,1000) gives
            // (232, 232, 51), and the inverted picture gives (23, 23, 204). Because 255 is odd, no
            // channel equals its inverse.
            const int red = x & 0xff, green = y & 0xff, blue = ((x >> 8) * 16 + (y >> 8)) & 0xff;
            row[x] = inverted ? qRgb(255 - red, 255 - green, 255 - blue) : qRgb(red, green, blue);
        }
    }
    return picture;
}

// Which of the pictures `read` shows pixel for pixel at `area`; -1 when it shows neither entirely.
int pictureShown(const Frame& read, const QRect& area, const std::vector<QImage>& pictures) {
    // Tries each picture in order and returns the first that matches at every pixel of the area.
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        bool same = true;
        for (int y = 0; same && y < area.height(); ++y) {
            // read.row(y) is the read frame's own row y, which starts at the area's top-left. The
            // expected row is instead taken from the full picture at area.y() + y.
            const std::uint8_t* pixel = read.row(y);
            const auto* expected = reinterpret_cast<const QRgb*>(pictures[index].constScanLine(area.y() + y));
            for (int x = 0; same && x < area.width(); ++x, pixel += 4)
                same = qRgb(pixel[2], pixel[1], pixel[0]) == (expected[area.x() + x] | 0xff000000);
        }
        if (same)
            return int(index);
    }
    return -1;
}

TEST_F(PortalCaptureTest, ReadsARectangleAtFullResolutionFromTheNewestImageWhileImagesFlow) {
    // A viewer shows two full-screen pictures in turn, each for a second, so images keep coming.
    const std::vector<QImage> pictures{screenPicture(false), screenPicture(true)};
    // With -t 1, the viewer switches between the listed pictures every second.
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("none"),
                          QStringLiteral("-t"), QStringLiteral("1")};
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        arguments << m_folder.filePath(QStringLiteral("picture%1.png").arg(index));
        ASSERT_TRUE(pictures[index].save(arguments.back()));
    }
    QProcess viewer;
    viewer.start(QStringLiteral("imv-wayland"), arguments);
    ASSERT_TRUE(viewer.waitForStarted());

    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    std::atomic<bool> pictureOnScreen = false;
    const QRect probe(1000, 1000, 8, 8);
    ASSERT_EQ(stream.start(recorder.callbacks([&](const Frame& image) {
        // A Frame over the probe's corner of the image that keeps the image's row stride, so
        // row(y) steps through full image rows without copying.
        const Frame area{image.row(probe.y()) + probe.x() * 4, probe.width(), probe.height(),
                         image.bytesPerRow};
        pictureOnScreen = pictureOnScreen || pictureShown(area, probe, pictures) >= 0;
    }),
                           0.5),
              std::nullopt);
    ASSERT_EQ(stream.displaySize(), QSize(3840, 2160));
    // Waits until the probe sees one of the pictures, so the reads below start on the viewer's
    // content rather than on the bare desktop.
    for (std::size_t count = 1; !pictureOnScreen; ++count)
        ASSERT_TRUE(recorder.waitForImages(count)) << "the viewer's pictures never showed";

    // The middle, the corners and the edges; each read shows one picture whole, and both are seen.
    const QRect areas[] = {{1620, 780, 600, 600},
                           {0, 0, 600, 600},
                           {3240, 1560, 600, 600},
                           {3839, 0, 1, 2160},
                           {0, 2159, 3840, 1}};
    std::vector<std::uint8_t> target;
    std::set<int> seen;
    const std::size_t imagesBefore = recorder.imageTimes().size();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The loop runs until both pictures have been read and at least six more images have arrived,
    // so reads overlap the delivery of new images. The deadline is 60 s.
    while (seen.size() < pictures.size() || recorder.imageTimes().size() < imagesBefore + 6) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "images seen: " << recorder.imageTimes().size();
        for (const QRect& area : areas) {
            // target is reused as the read buffer, and the returned Frame describes the area's
            // pixels.
            const Frame read = stream.readArea(area, target);
            ASSERT_EQ(read.width, area.width());
            ASSERT_EQ(read.height, area.height());
            const int shown = pictureShown(read, area, pictures);
            // Each read must match one picture entirely, with no mix of an older and a newer
            // image.
            ASSERT_GE(shown, 0) << "at " << area.x() << "," << area.y();
            seen.insert(shown);
        }
        std::this_thread::sleep_for(20ms);
    }

    // Beyond the screen nothing is read, nor after the stream stopped.
    EXPECT_TRUE(stream.readArea({3500, 2000, 600, 600}, target).isEmpty());
    EXPECT_TRUE(stream.readArea({-1, 0, 10, 10}, target).isEmpty());
    stream.stop();
    // After stop there is no image to read from.
    EXPECT_TRUE(stream.readArea({0, 0, 600, 600}, target).isEmpty());
    viewer.kill();
    viewer.waitForFinished();
}

// Run each in a desktop of its own: they stop a part of it.
TEST_F(PortalCaptureTest, StreamEndsWhenTheScreenCastBackEndGoesAway) {
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks(), 1.0), std::nullopt);
    const qint64 backEnd = WaylandDesktop::processId(QStringLiteral("xdg-desktop-portal-wlr"));
    ASSERT_GT(backEnd, 0);
    // SIGTERM to the back end ends the screen cast from the desktop's side while the stream is
    // running.
    ASSERT_EQ(::kill(pid_t(backEnd), SIGTERM), 0);
    ASSERT_TRUE(recorder.waitForEnd());
    // The reason text is only checked for being non-empty here, unlike the portal case below.
    EXPECT_FALSE(recorder.endReason().isEmpty());
    stream.stop();
}

TEST_F(PortalCaptureTest, StreamEndsWhenThePortalGoesAway) {
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks(), 1.0), std::nullopt);
    const qint64 portal = WaylandDesktop::processId(QStringLiteral("xdg-desktop-portal"));
    ASSERT_GT(portal, 0);
    ASSERT_EQ(::kill(pid_t(portal), SIGTERM), 0);
    ASSERT_TRUE(recorder.waitForEnd());
    // Losing the portal itself yields this exact localized message.
    EXPECT_EQ(recorder.endReason(), QStringLiteral("Masaüstü ekran paylaşımını kapattı"));
    stream.stop();
}

} // namespace
