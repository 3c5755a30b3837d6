/*
 * Tests the screen-capture manager against a fake display stream. Every manager built by the
 * fixture gets its streams from a factory that hands each new stream the same shared FakeDisplay,
 * so counters such as starts and running add up across restarts. The frame callback records each
 * delivered frame's top-left pixel, size and thread name under a mutex. A test pushes images with
 * display->show and then pumps the event loop until the expected last colour arrives, which relies
 * on frames coming out in order. Further tests cover the X11 stream with no server and the frame
 * hash.
 */
#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11ScreenRecordingPermission.h"
#include "Services/ScreenCapture/CaptureError.h"
#include "Services/ScreenCapture/FrameHash.h"
#include "Services/ScreenCapture/ScreenCaptureManager.h"
#include "support/EventLoop.h"
#include "support/FakeDisplayStream.h"
#include "support/LogCapture.h"
#include "support/QrImages.h"
#include "support/ResidentMemory.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Makes a solid image in QImage's 32-bit RGB format, used as the content the fake display shows.
QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ScreenCaptureManagerTest : public ::testing::Test {
protected:
    // At 3840x2160 against the 1920 in makeManager, frames come out halved (the start log reads
    // 3840x2160 with frames of 1920x1080). The same display backs every stream the factory
    // creates.
    std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>(QSize(3840, 2160));
    LogCapture log;
    std::mutex deliveredLock;
    std::vector<QRgb> delivered; // the top-left pixel of every delivered frame
    // Runs in step with delivered, one size per recorded frame.
    std::vector<QSize> deliveredSizes;
    // The name of the thread that delivered the most recent frame, overwritten on each record.
    std::string deliveryThread;

    // queueDepth defaults to 10. The 1920 matches the reduced frame width the tests expect. The
    // factory is called for each stream, and each stream shares this fixture's display.
    std::unique_ptr<ScreenCaptureManager> makeManager(std::int64_t queueDepth = 10) {
        auto manager = std::make_unique<ScreenCaptureManager>(
            CaptureConfiguration{1, CaptureConfiguration::pixelFormatBGRA, queueDepth, 1920},
            [this] { return std::make_unique<FakeDisplayStream>(display); });
        // This is the default callback; tests that need to block, measure or read pixels replace
        // onFrame before calling start.
        manager->onFrame = [this](const CapturedFrame& frame) {
            record(frame.image);
        };
        return manager;
    }

    // Runs on the delivery thread, so the lock is taken before touching the shared vectors.
    void record(const Frame& frame) {
        // Linux limits thread names to 15 characters plus the terminator, so 16 bytes hold the
        // full name; "capture.samples" is exactly 15.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard guard(deliveredLock);
        deliveryThread = name;
        const std::uint8_t* pixel = frame.row(0);
        // Frames are BGRA, so byte 2 is red, byte 1 green and byte 0 blue; they are reassembled
        // into a QRgb that can be compared with colour.rgb().
        delivered.push_back(qRgb(pixel[2], pixel[1], pixel[0]));
        deliveredSizes.emplace_back(frame.width, frame.height);
    }

    // Returns a copy taken under the lock, so the polling predicate never reads the vector while
    // the delivery thread appends to it.
    std::vector<QRgb> deliveredColours() {
        std::lock_guard guard(deliveredLock);
        return delivered;
    }

    // Frames are handed over in order: once `last` has arrived, every frame pushed before it has been
    // delivered or dropped.
    void waitForDelivery(QRgb last, std::size_t count) {
        // The ASSERT inside a void helper ends only this helper on timeout, not the calling test;
        // the streamed size shows how far delivery got.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                const auto colours = deliveredColours();
                // count is a lower bound and last must be the newest entry; for example, waiting
                // for green with count 4 passes only once red, blue, red, green are all in.
                return colours.size() >= count && colours.back() == last;
            },
            20000))
            << deliveredColours().size();
    }

    // Keeps only this manager's prefixed lines, so other log output cannot disturb the exact list
    // comparisons.
    QStringList captureLog() const { return log.lines().filter(QStringLiteral("ScreenCapture: ")); }
};

TEST_F(ScreenCaptureManagerTest, EachFramesMemoryGoesBackOnceItIsHandled) {
    // 1920 * 1080 * 4 = 8,294,400 bytes. The check below needs more than three quarters of that,
    // 6,220,800 bytes, to have gone back after the handler returns.
    constexpr long frameBytes = 1920 * 1080 * 4; // what a 4K image is reduced into
    auto manager = makeManager();
    std::atomic<long> whileHandled = 0;
    manager->onFrame = [this, &whileHandled](const CapturedFrame& frame) {
        // Measured inside the handler while the frame is still alive, as the high point that later
        // readings are compared against.
        whileHandled = residentAnonymousBytes();
        record(frame.image);
    };
    ASSERT_EQ(manager->start(), std::nullopt);
    int count = 0;
    for (const QColor colour : {Qt::red, Qt::blue}) { // the same after a frame as after the first
        display->show(filled(display->size, colour));
        // count grows with each colour, so the blue round waits for two frames with blue last.
        waitForDelivery(colour.rgb(), ++count);
        EXPECT_TRUE(processEventsUntil(
            [&] { return whileHandled - residentAnonymousBytes() > frameBytes * 3 / 4; }, 20000))
            << (whileHandled - residentAnonymousBytes()) / 1024 << " KiB went back";
    }
}

TEST_F(ScreenCaptureManagerTest, DeliversReducedFramesOnTheSampleThreadAndDropsIdleOnes) {
    const QImage red = filled(display->size, Qt::red), blue = filled(display->size, Qt::blue),
                 green = filled(display->size, Qt::green);
    auto manager = makeManager();
    EXPECT_EQ(manager->sampleQueueLabel(), QStringLiteral("io.sorvane.capture.samples"));
    ASSERT_EQ(manager->start(), std::nullopt);
    // A start logs exactly one line, with the display size and the reduced frame size.
    EXPECT_EQ(captureLog(), QStringList{QStringLiteral(
                                "ScreenCapture: Ekran yakalama başladı (3840x2160, kare 1920x1080)")});

    // Of the six images, the second red and the second blue equal the image just before them and
    // are dropped. The red after blue differs from its predecessor and is delivered, leaving four
    // frames.
    for (const QImage* image : {&red, &red, &blue, &blue, &red, &green})
        display->show(*image);
    waitForDelivery(qRgb(0, 255, 0), 4);
    EXPECT_EQ(deliveredColours(),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0)}));
    // 3840x2160 halved on each side gives 1920x1080.
    EXPECT_EQ(deliveredSizes.front(), QSize(1920, 1080));
    EXPECT_EQ(deliveryThread, "capture.samples");

    // The first frame after a new start is delivered even though it equals the last one before the stop.
    manager->stop();
    ASSERT_EQ(manager->start(), std::nullopt);
    display->show(green);
    // A fifth frame means the green was not compared with the green delivered before the stop.
    waitForDelivery(qRgb(0, 255, 0), 5);
}

// A 4K display's frame comes with a reader of the display's own pixels: a frame pixel covers two by two of
// them, of the image that was reduced.
TEST_F(ScreenCaptureManagerTest, HandsEachFrameOverWithAReaderOfTheDisplaysOwnPixels) {
    // Only the pixel at (1001, 1000) is blue; the rest stays white, so the frame's top-left pixel,
    // and the colour waited for, is white.
    QImage image = filled(display->size, Qt::white);
    image.setPixel(1001, 1000, qRgb(0, 0, 255));
    auto manager = makeManager();
    std::optional<double> scale;
    std::vector<QRgb> read;
    QRectF inFrame;
    manager->onFrame = [&](const CapturedFrame& frame) {
        std::vector<std::uint8_t> pixels;
        // The rectangle is in frame coordinates. Frame pixel (500, 500) at scale 2 covers native
        // pixels 1000–1001 by 1000–1001, so area.image holds 2x2 pixels.
        const NativeArea area = frame.native->read(QRect(500, 500, 1, 1), pixels);
        for (int y = 0; y < area.image.height; ++y)
            for (int x = 0; x < area.image.width; ++x) {
                // Four bytes per BGRA pixel. row(y) accounts for the stride, so the pixels are
                // read row by row.
                const std::uint8_t* pixel = area.image.row(y) + x * 4;
                read.push_back(qRgb(pixel[2], pixel[1], pixel[0]));
            }
        inFrame = area.inFrame;
        scale = frame.native->scale();
        record(frame.image);
    };
    ASSERT_EQ(manager->start(), std::nullopt);
    display->show(image);
    waitForDelivery(qRgb(255, 255, 255), 1);
    EXPECT_EQ(scale, 2.0);
    // In row-major order: (1000,1000) white, (1001,1000) blue, (1000,1001) white, (1001,1001)
    // white.
    EXPECT_EQ(read, (std::vector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(255, 255, 255),
                                       qRgb(255, 255, 255)}));
    EXPECT_EQ(inFrame, QRectF(500, 500, 1, 1));
}

TEST_F(ScreenCaptureManagerTest, SkipsImagesWhileQueueDepthFramesAreWaiting) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A depth of 2 leaves room for only two unhandled frames.
    auto manager = makeManager(2);
    manager->onFrame = [&](const CapturedFrame& frame) {
        // All six images are shown while this blocks. Red and green are taken while still
        // unhandled, and blue, cyan, magenta and yellow arrive with no room left and are skipped,
        // so only red and green come out after the release.
        released.wait(); // detection is slower than the images arrive
        record(frame.image);
    };
    ASSERT_EQ(manager->start(), std::nullopt);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    for (const QColor& colour : colours)
        display->show(filled({640, 480}, colour));
    release.set_value();
    waitForDelivery(qRgb(0, 255, 0), 2);
    // Black differs from the last delivered green, so neither the queue limit nor the duplicate
    // check holds it back.
    display->show(filled({640, 480}, Qt::black)); // there is room again
    waitForDelivery(qRgb(0, 0, 0), 3);
    EXPECT_EQ(deliveredColours(), (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 0)}));
}

TEST_F(ScreenCaptureManagerTest, StartAndStopAreHarmlessWhenRepeated) {
    auto manager = makeManager();
    manager->stop(); // before any start: nothing happens
    EXPECT_EQ(captureLog(), QStringList{});
    ASSERT_EQ(manager->start(), std::nullopt);
    ASSERT_EQ(manager->start(), std::nullopt);
    // The second start is absorbed: no second stream is started.
    EXPECT_EQ(display->starts, 1);
    EXPECT_TRUE(manager->isCapturing());
    manager->stop();
    manager->stop();
    EXPECT_FALSE(manager->isCapturing());
    EXPECT_EQ(display->running, 0);
    // Two stops and one start give exactly one start line and one stop line; the stop before the
    // start logged nothing.
    EXPECT_EQ(
        captureLog(),
        (QStringList{QStringLiteral("ScreenCapture: Ekran yakalama başladı (3840x2160, kare 1920x1080)"),
                     QStringLiteral("ScreenCapture: Ekran yakalama durdu")}));
}

TEST_F(ScreenCaptureManagerTest, AFailedStartLeavesNothingRunningAndTheNextStartTriesAgain) {
    auto manager = makeManager();
    display->startError = noDisplayError();
    // The stream's own start error is returned unchanged, and nothing is logged because capture
    // never began.
    EXPECT_EQ(manager->start(), noDisplayError());
    EXPECT_FALSE(manager->isCapturing());
    EXPECT_EQ(captureLog(), QStringList{});

    display->startError.reset();
    // With the error cleared, the same manager starts normally; the failed attempt left nothing
    // that blocks it.
    EXPECT_EQ(manager->start(), std::nullopt);
    EXPECT_TRUE(manager->isCapturing());
}

TEST_F(ScreenCaptureManagerTest, AFailingStopIsLoggedAndStillStops) {
    auto manager = makeManager();
    ASSERT_EQ(manager->start(), std::nullopt);
    display->stopError = Error{7, QStringLiteral("bağlantı koptu")};
    manager->stop();
    EXPECT_FALSE(manager->isCapturing());
    // mid(1) skips the start line. The stop error is logged first, and the usual stop line still
    // follows.
    EXPECT_EQ(captureLog().mid(1),
              (QStringList{QStringLiteral("ScreenCapture: Durdurma hatası: bağlantı koptu"),
                           QStringLiteral("ScreenCapture: Ekran yakalama durdu")}));
}

TEST_F(ScreenCaptureManagerTest, AStreamThatEndsByItselfLeavesTheManagerIdleAndSaysWhy) {
    auto manager = makeManager();
    std::vector<QString> endings;
    manager->onEnded = [&](const QString& reason) {
        endings.push_back(reason);
    };
    ASSERT_EQ(manager->start(), std::nullopt);
    display->end(QStringLiteral("ekran gitti"));
    // Already idle as soon as end returns, and onEnded has been called once with the stream's
    // reason.
    EXPECT_FALSE(manager->isCapturing());
    EXPECT_EQ(endings, std::vector{QStringLiteral("ekran gitti")});
    // The stream's teardown finishes later, so the test pumps events until the display reports
    // nothing running.
    EXPECT_TRUE(processEventsUntil([&] { return display->running == 0; }, 20000)); // torn down
    manager->stop();                                                               // finds nothing to stop
    // Only the ended-with-error line follows the start line. The later stop found nothing and
    // added no stop line.
    EXPECT_EQ(captureLog().mid(1),
              QStringList{QStringLiteral("ScreenCapture: Akış hatayla durdu: ekran gitti")});

    ASSERT_EQ(manager->start(), std::nullopt);
    // The count of 2 covers both starts, because every stream shares the fixture's display.
    EXPECT_EQ(display->starts, 2);
    display->show(filled({64, 64}, Qt::red));
    waitForDelivery(qRgb(255, 0, 0), 1);
    manager->stop();
    // The stop after the restart did not call onEnded; only the stream ending by itself did.
    EXPECT_EQ(endings.size(), 1u) << "a stop is no end by itself";
}

// Stop does not wait for the frame being handed over (its receiver abandons it); the next start waits,
// so that no capture runs beside the frame of the last one.
TEST_F(ScreenCaptureManagerTest, StopLeavesTheFrameBeingHandedOverAndTheNextStartWaitsForIt) {
    auto manager = makeManager();
    std::promise<void> frameDone;
    std::shared_future<void> frameGate = frameDone.get_future().share();
    std::atomic<bool> inFrame = false, frameFinished = false;
    // Blocks the delivery thread on the gate so that the stop happens while this frame is still
    // being handed over.
    manager->onFrame = [&](const CapturedFrame&) {
        inFrame = true;
        frameGate.wait();
        frameFinished = true;
    };
    ASSERT_EQ(manager->start(), std::nullopt);
    display->show(filled({64, 64}, Qt::red));
    // Blue must be shown only after red is inside the handler, so that blue is the frame left
    // waiting.
    ASSERT_TRUE(processEventsUntil([&] { return inFrame.load(); }));
    display->show(filled({64, 64}, Qt::blue)); // waits behind it: dropped by the stop

    manager->stop(); // returns although the frame is still being handed over
    EXPECT_FALSE(frameFinished);
    EXPECT_EQ(display->running, 0);

    // Cleared so that any later hand-over, such as blue's, would set it again and fail the final
    // check.
    inFrame = false;
    // Run on another thread because start blocks until the abandoned handler returns.
    auto restarted = std::async(std::launch::async, [&] { return manager->start(); });
    // Still waiting after 200 ms shows that start is held back by the blocked frame.
    EXPECT_EQ(restarted.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(display->starts, 1) << "no new capture beside the abandoned frame";
    // Opening the gate lets the old handler finish, and only then does the waiting start open a
    // second stream.
    frameDone.set_value();
    EXPECT_EQ(restarted.get(), std::nullopt);
    EXPECT_EQ(display->starts, 2);
    EXPECT_FALSE(inFrame) << "the frame that waited behind it was never handed over";
}

TEST_F(ScreenCaptureManagerTest, OverlappingStartsFromManyThreadsRunOneStream) {
    std::promise<void> open;
    // The gate holds the stream's start open, so all six manager starts overlap while the first is
    // in progress.
    display->startGate = open.get_future().share();
    auto manager = makeManager();
    std::vector<std::future<std::optional<Error>>> starts;
    for (int i = 0; i < 6; ++i)
        starts.push_back(std::async(std::launch::async, [&] { return manager->start(); }));
    // Yielding only makes it likely that the threads reach start before the gate opens; it does
    // not guarantee it.
    std::this_thread::yield();
    open.set_value();
    for (auto& start : starts)
        EXPECT_EQ(start.get(), std::nullopt);
    EXPECT_EQ(display->starts, 1);
    // maxRunning stays at 1, so two streams never ran at once, and the single log line shows only
    // one start took effect.
    EXPECT_EQ(display->maxRunning, 1);
    EXPECT_EQ(captureLog().size(), 1);
}

TEST(X11CaptureWithoutServerTest, AnUnreachableDisplayFailsTheStartAndNamesIt) {
    ScreenCaptureManager manager(CaptureConfiguration::standard(),
                                 [] { return std::make_unique<X11DisplayStream>(QStringLiteral(":987")); });
    const std::optional<Error> error = manager.start();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->localizedDescription.contains(QStringLiteral(":987")))
        << qPrintable(error->localizedDescription);
    EXPECT_FALSE(manager.isCapturing());
    // Permission for the same unreachable display is reported as not granted.
    EXPECT_FALSE(X11ScreenRecordingPermission(QStringLiteral(":987")).isGranted());
    std::optional<bool> granted;
    X11ScreenRecordingPermission(QStringLiteral(":987")).request([&](bool answer) { granted = answer; });
    // The answer comes through the callback, possibly after request returns, so events are pumped
    // until it arrives.
    EXPECT_TRUE(processEventsUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, false);
}

TEST(FrameHashTest, SeesEveryVisiblePixelAndIgnoresRowPadding) {
    QImage image = filled({33, 7}, Qt::white); // odd width: rows end in the hash's tail handling
    const std::uint64_t original = frameHash(frameOf(image));
    // The first pixel, the last pixel and one in the middle; each changed pixel must change the
    // hash.
    for (const QPoint& point : {QPoint(0, 0), QPoint(32, 6), QPoint(17, 3)}) {
        QImage changed = image;
        // This differs from white only in the lowest bit of one channel, so a single bit of
        // visible data must affect the hash.
        changed.setPixel(point, qRgb(255, 255, 254));
        EXPECT_NE(frameHash(frameOf(changed)), original) << point.x() << "," << point.y();
    }
    // Each row is 33 * 4 = 132 bytes of pixels plus 12 bytes of 0xAB padding, a stride of 144. The
    // hash must ignore the padding and match the unpadded image.
    std::vector<std::uint8_t> padded(std::size_t(33 * 4 + 12) * 7, 0xAB);
    for (int y = 0; y < 7; ++y)
        std::memcpy(padded.data() + y * (33 * 4 + 12), image.constScanLine(y), 33 * 4);
    EXPECT_EQ(frameHash(Frame{padded.data(), 33, 7, 33 * 4 + 12}), original);
    // 7 * 4 * 33 = 924 bytes, the same as 33 * 4 * 7, so only the width, height and stride differ
    // from the original.
    EXPECT_NE(frameHash(Frame{image.constBits(), 7, 33, 7 * 4}), original); // same bytes, other shape
}

} // namespace
