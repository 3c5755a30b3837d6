#include "Coordinators/DetectionCoordinator.h"
#include "Platform/SerialQueue.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameProducing.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/QrImages.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

// A frame source at the OS boundary: start and stop are counted and can be held in flight; frames are
// delivered on the source's own serial thread, as a real capture does.
class FakeFrameSource : public FrameProducing {
public:
    std::optional<Error> startError;
    std::atomic<int> starts = 0, stops = 0, running = 0, maxRunning = 0;
    std::shared_future<void> startGate = readyGate();

    std::optional<Error> start() override {
        startGate.wait();
        ++starts;
        if (startError)
            return startError;
        if (running == 0)
            maxRunning = std::max(maxRunning.load(), ++running);
        return std::nullopt;
    }

    void stop() override {
        ++stops;
        running = 0;
    }

    void deliver(const QImage& image) {
        delivery.submit([this, image] {
            if (onFrame)
                onFrame(frameOf(image));
        });
        delivery.drain();
    }

    static std::shared_future<void> readyGate() {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }

private:
    SerialQueue delivery{QStringLiteral("io.sorvane.test.delivery")};
};

class DetectionCoordinatorTest : public ::testing::Test {
protected:
    double now = 1000;
    std::shared_ptr<FakeFrameSource> source = std::make_shared<FakeFrameSource>();
    std::shared_ptr<SerialQueue> tasks =
        std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.test.tasks"));
    std::shared_ptr<DetectionCoordinator> coordinator =
        DetectionCoordinator::create(source, std::make_shared<QRDetectionService>(),
                                     std::make_shared<CooldownTracker>(10.0, [this] { return now; }), tasks);
    std::vector<QString> newCodes;
    std::vector<WatchState> stateChanges;

    void SetUp() override {
        coordinator->onNewCode = [this](const DetectedCode& code) {
            newCodes.push_back(code.payload);
        };
        coordinator->onStateChange = [this](WatchState state) {
            stateChanges.push_back(state);
        };
    }

    // Waits for queued tasks, then for the main-queue blocks they posted.
    void settle() {
        tasks->drain();
        processEventsFor(20);
    }

    void reach(WatchState state) {
        ASSERT_TRUE(processEventsUntil([&] { return coordinator->state() == state; }))
            << qPrintable(watchStateName(state));
    }

    static QImage frameWith(const QStringList& payloads) {
        std::vector<Placed> placed;
        for (int i = 0; i < payloads.size(); ++i)
            placed.push_back({makeQrImage(payloads[i]), {40 + i * 300, 40}});
        return composeFrame({int(payloads.size()) * 300 + 80, 340}, placed);
    }
};

TEST_F(DetectionCoordinatorTest, StartStopAndPauseFollowTheStateTable) {
    coordinator->stop();
    coordinator->pause();
    settle();
    EXPECT_EQ(source->stops, 0);
    EXPECT_TRUE(stateChanges.empty());

    coordinator->start();
    EXPECT_EQ(coordinator->state(), WatchState::stopped) << "the state changes only through the main queue";
    reach(WatchState::watching);
    coordinator->start();
    settle();
    EXPECT_EQ(source->starts, 1);

    coordinator->pause();
    reach(WatchState::paused);
    coordinator->pause();
    settle();
    EXPECT_EQ(source->stops, 1);

    coordinator->start();
    reach(WatchState::watching);
    coordinator->stop();
    reach(WatchState::stopped);
    EXPECT_EQ(stateChanges, (std::vector{WatchState::watching, WatchState::paused, WatchState::watching,
                                         WatchState::stopped}));
}

TEST_F(DetectionCoordinatorTest, AFailedStartIsLoggedAndEndsStopped) {
    LogCapture log;
    source->startError = Error{1, QStringLiteral("ekran yok")};
    coordinator->start();
    settle();
    EXPECT_TRUE(log.contains(QStringLiteral("Coordinator: Başlatma hatası: ekran yok")));
    EXPECT_TRUE(stateChanges.empty());

    source->startError.reset();
    coordinator->start();
    reach(WatchState::watching);
    coordinator->pause();
    reach(WatchState::paused);
    source->startError = Error{1, QStringLiteral("ekran yok")};
    coordinator->start();
    reach(WatchState::stopped);
    EXPECT_EQ(stateChanges.back(), WatchState::stopped);
}

TEST_F(DetectionCoordinatorTest, ReportsAdmittedCodesInTheDetectorsOrder) {
    const QImage three =
        frameWith({QStringLiteral("tel:1"), QStringLiteral("tel:2"), QStringLiteral("tel:3")});
    std::vector<QString> expected{QStringLiteral("tel:2")};
    for (const DetectedCode& code : QRDetectionService().detect(frameOf(three))) {
        if (code.payload != QStringLiteral("tel:2"))
            expected.push_back(code.payload);
    }
    expected.push_back(QStringLiteral("tel:4"));

    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frameWith({QStringLiteral("tel:2")}));
    now += 4;
    source->deliver(three);
    source->deliver(frameWith({QStringLiteral("tel:4"), QStringLiteral("tel:4")}));
    processEventsFor(50);
    EXPECT_EQ(newCodes, expected);
}

TEST_F(DetectionCoordinatorTest, AFrameWithoutCodesPostsNothing) {
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(composeFrame({640, 480}, {}));
    processEventsFor(30);
    EXPECT_TRUE(newCodes.empty());
}

TEST_F(DetectionCoordinatorTest, PauseKeepsTheCooldownAndStopClearsIt) {
    const QImage frame = frameWith({QStringLiteral("kalıcı")});
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frame);
    now += 3;
    coordinator->pause();
    reach(WatchState::paused);
    now += 2;
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frame);
    now += 4.9;
    source->deliver(frame);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 1u);
    now += 0.1;
    source->deliver(frame);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 2u);

    coordinator->stop();
    reach(WatchState::stopped);
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frame);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 3u);
}

TEST_F(DetectionCoordinatorTest, StopDuringAStartFromStoppedIsIgnored) {
    std::promise<void> gate;
    source->startGate = gate.get_future().share();
    coordinator->start();
    coordinator->stop();
    coordinator->start();
    gate.set_value();
    reach(WatchState::watching);
    settle();
    EXPECT_EQ(source->stops, 0);
    EXPECT_EQ(source->maxRunning, 1) << "overlapping starts must never run two captures";
}

TEST_F(DetectionCoordinatorTest, AFrameBetweenPauseAndTheSourceStoppingIsStillSearched) {
    coordinator->start();
    reach(WatchState::watching);
    coordinator->pause();
    source->deliver(frameWith({QStringLiteral("son kare")}));
    reach(WatchState::paused);
    processEventsFor(20);
    EXPECT_EQ(newCodes, std::vector<QString>{QStringLiteral("son kare")});
}

TEST_F(DetectionCoordinatorTest, AReleasedCoordinatorCallsNothing) {
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frameWith({QStringLiteral("geç")}));
    coordinator->stop();
    coordinator.reset();
    settle();
    source->deliver(frameWith({QStringLiteral("daha geç")}));
    processEventsFor(30);
    EXPECT_TRUE(newCodes.empty());
    EXPECT_EQ(stateChanges, std::vector{WatchState::watching});
}

} // namespace
