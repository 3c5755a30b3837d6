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
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class PortalCaptureTest : public ::testing::Test {
protected:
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
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().constFirst().toStringList();
}

TEST_F(PortalCaptureTest, DeliversFullImagesNoCloserThanTheMinimumInterval) {
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ChangingScreen changing(100ms);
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
    const auto setBackground = [](const char* colour) {
        return WaylandDesktop::swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                                        QStringLiteral("bg"), QString::fromLatin1(colour),
                                        QStringLiteral("solid_color")});
    };
    ASSERT_TRUE(setBackground("#404040"));
    std::atomic<QRgb> corner = 0;
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks([&](const Frame& frame) {
        const std::uint8_t* pixel = frame.row(10) + 10 * 4;
        corner = qRgb(pixel[2], pixel[1], pixel[0]);
    }),
                           2.0),
              std::nullopt);
    ASSERT_TRUE(recorder.waitForImages(1));
    // Two changes in quick succession: the first is delivered at once or held back, the second is held back
    // until the interval is over, and it is the picture that stays.
    ASSERT_TRUE(setBackground("#c00000"));
    ASSERT_TRUE(setBackground("#0000c0"));
    EXPECT_TRUE(processEventsUntil([&] { return corner == qRgb(0, 0, 0xc0); }, 20000)) << std::hex << corner;
    // Then the screen stands still.
    EXPECT_TRUE(processEventsUntil([&] { return recorder.stills() > 0; }, 20000));
    stream.stop();
}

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
    viewer.kill();
    viewer.waitForFinished();

    EXPECT_TRUE(found);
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
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store->filePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(storedPortalTokens().contains(*first));
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), "restore data available"), 0);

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
    permission.request([&](bool answer) { joined = answer; }); // joins the open dialog
    ASSERT_TRUE(processEventsUntil([&] { return granted.has_value() && joined.has_value(); }, 60000));
    EXPECT_TRUE(*granted);
    EXPECT_TRUE(*joined);
    EXPECT_TRUE(permission.isGranted());
    const std::optional<QString> token = store->load();
    ASSERT_TRUE(token);
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), sessionCreated), sessionsBefore + 1)
        << "one dialog for both requests";

    // Granted: no new dialog, the stored token stays.
    granted.reset();
    permission.request([&](bool answer) { granted = answer; });
    ASSERT_TRUE(processEventsUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    EXPECT_EQ(store->load(), token);
}

// Run each in a desktop of its own: they stop a part of it.
TEST_F(PortalCaptureTest, StreamEndsWhenTheScreenCastBackEndGoesAway) {
    PipeWireDisplayStream stream(tokens());
    StreamRecorder recorder;
    ASSERT_EQ(stream.start(recorder.callbacks(), 1.0), std::nullopt);
    const qint64 backEnd = WaylandDesktop::processId(QStringLiteral("xdg-desktop-portal-wlr"));
    ASSERT_GT(backEnd, 0);
    ASSERT_EQ(::kill(pid_t(backEnd), SIGTERM), 0);
    ASSERT_TRUE(recorder.waitForEnd());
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
    EXPECT_EQ(recorder.endReason(), QStringLiteral("Masaüstü ekran paylaşımını kapattı"));
    stream.stop();
}

} // namespace
