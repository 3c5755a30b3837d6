/*
 * Drives DetectionCoordinator with a fake frame source, the real QR detector (which can be held
 * back) and a cooldown tracker on a hand-set clock. Commands are given from the test thread and
 * run on the tasks serial queue. State and new codes are posted back through callbacks on the main
 * queue. So tests either settle (drain the tasks, then pump events) or wait with reach for a
 * published state. The source's start gate and the detector's gate let a test hold a start or a
 * search in flight while it issues more commands.
 */
#include "Coordinators/DetectionCoordinator.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameProducing.h"
#include "Utilities/SerialQueue.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

// A frame source at the OS boundary: start and stop are counted and can be held in flight; frames are
// delivered on the source's own serial thread, as a real capture does.
class FakeFrameSource : public FrameProducing {
public:
    // When set, start still counts the attempt after the gate, but returns this error without
    // marking the source running.
    std::optional<Error> startError;
    // entered counts start calls that reached the gate, and starts counts those that passed it.
    // running is 0 or 1, and maxRunning keeps its peak so a test can show that no two captures
    // overlapped.
    std::atomic<int> entered = 0, starts = 0, stops = 0, running = 0, maxRunning = 0;
    // Starts open, so start returns at once. A test swaps in the future of an unfulfilled promise
    // to hold start until it sets the value.
    std::shared_future<void> startGate = readyGate();

    std::optional<Error> start() override {
        ++entered;
        startGate.wait();
        ++starts;
        if (startError)
            return startError;
        // A start while already running leaves running at 1, so maxRunning only exceeds 1 if start
        // raised it twice without a stop.
        if (running == 0)
            maxRunning = std::max(maxRunning.load(), ++running);
        return std::nullopt;
    }

    void stop() override {
        ++stops;
        running = 0;
    }

    void deliver(const QImage& image) {
        // drain returns only after the queued block has run, so onFrame has had this frame before
        // deliver returns.
        deliverWithoutWaiting(image);
        delivery.drain();
    }

    void deliverWithoutWaiting(const QImage& image) {
        // The image is captured by value, so it outlives the caller's copy. onFrame is read when
        // the block runs on the delivery thread, not when it is submitted.
        delivery.submit([this, image] {
            if (onFrame)
                onFrame({frameOf(image), nullptr});
        });
    }

    // Simulates a capture that ends without a stop call. running drops to 0 and onEnded is called
    // directly on the calling thread with the reason.
    void endByItself() {
        running = 0;
        if (onEnded)
            onEnded(QStringLiteral("ekran gitti"));
    }

    void finishDeliveries() { delivery.drain(); }

    // The promise is fulfilled before its future is returned, so wait returns at once. Sharing
    // lets several waiters call wait.
    static std::shared_future<void> readyGate() {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }

private:
    SerialQueue delivery{QStringLiteral("io.sorvane.test.delivery")};
};

// The real detector, held back while a test keeps `gate` closed, so that a frame's search takes as long as
// the test wants. `searching` tells whether a search is under way.
class SlowDetector {
public:
    // Open by default. When a test closes it, detect blocks before searching, with searching
    // already true.
    std::shared_future<void> gate = FakeFrameSource::readyGate();
    std::atomic<bool> searching = false;

    std::vector<DetectedCode> detect(const Frame& frame) {
        searching = true;
        gate.wait();
        std::vector<DetectedCode> codes = QRDetectionService().detect(frame);
        searching = false;
        return codes;
    }
};

// The hot key's choice: against the state the commands so far asked for.
void toggleWatching(DetectionCoordinator& coordinator) {
    // Uses requestedState, not state, so a toggle given while an earlier command is still in
    // flight acts on what was asked for. From stopped, two quick toggles give start and then stop.
    if (coordinator.requestedState() == WatchState::watching)
        coordinator.stop();
    else
        coordinator.start();
}

class DetectionCoordinatorTest : public ::testing::Test {
protected:
    double now = 1000;
    std::shared_ptr<FakeFrameSource> source = std::make_shared<FakeFrameSource>();
    std::shared_ptr<SlowDetector> detector = std::make_shared<SlowDetector>();
    std::shared_ptr<SerialQueue> tasks =
        std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.test.tasks"));
    // The detection closure captures its own copy of the detector pointer, not this. The tracker's
    // cooldown is 10 seconds on the fixture's now, which tests advance by hand.
    std::shared_ptr<DetectionCoordinator> coordinator = DetectionCoordinator::create(
        source, [detector = detector](const CapturedFrame& frame) { return detector->detect(frame.image); },
        std::make_shared<CooldownTracker>(10.0, [this] { return now; }), tasks);
    std::vector<QString> newCodes;
    std::vector<WatchState> stateChanges;
    int capturesEnded = 0;
    QString endReason;
    std::vector<QString> startFailures;

    void SetUp() override {
        coordinator->onNewCode = [this](const DetectedCode& code) {
            newCodes.push_back(code.payload);
        };
        coordinator->onStateChange = [this](WatchState state) {
            stateChanges.push_back(state);
        };
        coordinator->onCaptureEnded = [this](const QString& reason) {
            ++capturesEnded;
            endReason = reason;
        };
        coordinator->onStartFailed = [this](const Error& error) {
            startFailures.push_back(error.localizedDescription);
        };
    }

    // Waits for queued tasks, then for the main-queue blocks they posted.
    void settle() {
        tasks->drain();
        processEventsFor(20);
    }

    // Fails with the state's name if the published state does not reach state within
    // processEventsUntil's default wait.
    void reach(WatchState state) {
        ASSERT_TRUE(processEventsUntil([&] { return coordinator->state() == state; }))
            << qPrintable(watchStateName(state));
    }

    // Codes sit 300 pixels apart from x = 40, on a canvas 300 pixels per code plus 80 wide and 340
    // high. For two codes that is 680 by 340, with the codes at x 40 and 340.
    static QImage frameWith(const QStringList& payloads) {
        std::vector<Placed> placed;
        for (int i = 0; i < payloads.size(); ++i)
            placed.push_back({makeQrImage(payloads[i]), {40 + i * 300, 40}});
        return composeFrame({int(payloads.size()) * 300 + 80, 340}, placed);
    }
};

TEST_F(DetectionCoordinatorTest, StartStopAndPauseFollowTheStateTable) {
    // Stop and pause from stopped are no-ops: the source is not stopped and no state is published.
    coordinator->stop();
    coordinator->pause();
    settle();
    EXPECT_EQ(source->stops, 0);
    EXPECT_TRUE(stateChanges.empty());

    coordinator->start();
    EXPECT_EQ(coordinator->state(), WatchState::stopped) << "the state changes only through the main queue";
    reach(WatchState::watching);
    // A second start while watching does not start the source again.
    coordinator->start();
    settle();
    EXPECT_EQ(source->starts, 1);

    coordinator->pause();
    reach(WatchState::paused);
    // Likewise, a second pause while paused does not stop the source again.
    coordinator->pause();
    settle();
    EXPECT_EQ(source->stops, 1);

    coordinator->start();
    reach(WatchState::watching);
    coordinator->stop();
    reach(WatchState::stopped);
    // Each real transition is published once. The opening stop and pause published nothing.
    EXPECT_EQ(stateChanges, (std::vector{WatchState::watching, WatchState::paused, WatchState::watching,
                                         WatchState::stopped}));
}

TEST_F(DetectionCoordinatorTest, AFailedStartIsLoggedToldAndEndsStopped) {
    LogCapture log;
    source->startError = Error{1, QStringLiteral("ekran yok")};
    coordinator->start();
    settle();
    EXPECT_TRUE(log.contains(QStringLiteral("Coordinator: Başlatma hatası: ekran yok")));
    EXPECT_EQ(startFailures, std::vector{QStringLiteral("ekran yok")});
    // A failed start from stopped publishes nothing, because the state never leaves stopped.
    EXPECT_TRUE(stateChanges.empty());

    source->startError.reset();
    coordinator->start();
    reach(WatchState::watching);
    coordinator->pause();
    reach(WatchState::paused);
    // A failed start from paused leaves the coordinator stopped, and that change is published. It
    // counts as a start failure, not a capture end, so onCaptureEnded is not called.
    source->startError = Error{1, QStringLiteral("ekran kilitli")};
    coordinator->start();
    reach(WatchState::stopped);
    EXPECT_EQ(stateChanges.back(), WatchState::stopped);
    EXPECT_EQ(startFailures, (std::vector{QStringLiteral("ekran yok"), QStringLiteral("ekran kilitli")}));
    EXPECT_EQ(capturesEnded, 0);
}

// The light-on-dark code at the top left is found last, by a closer look; the tops of a row's codes differ
// by a few pixels.
TEST_F(DetectionCoordinatorTest, ReportsTheCodesOfAFrameInReadingOrder) {
    const auto code = [](const char* payload, bool lightOnDark = false) {
        return makeQrImage(QString::fromUtf8(payload), {.lightOnDark = lightOnDark});
    };
    // Placed out of order. Tops of 40, 44 and 46 count as one row and 380 and 384 as the next, and
    // each row is read by x, so the top row gives tel:1, tel:2, tel:3.
    const QImage grid = composeFrame({980, 720}, {{code("tel:5"), {340, 380}},
                                                  {code("tel:3"), {640, 46}},
                                                  {code("tel:4"), {40, 384}},
                                                  {code("tel:2"), {340, 40}},
                                                  {code("tel:1", true), {40, 44}}});
    coordinator->start();
    reach(WatchState::watching);
    // tel:3 is reported first from a frame of its own. Four seconds later the grid's tel:3 is
    // still within the 10-second cooldown, so the grid adds only tel:1, tel:2, tel:4 and tel:5.
    source->deliver(frameWith({QStringLiteral("tel:3")}));
    now += 4;
    source->deliver(grid);
    // The same payload twice in one frame is reported once.
    source->deliver(frameWith({QStringLiteral("tel:6"), QStringLiteral("tel:6")}));
    processEventsFor(50);
    EXPECT_EQ(newCodes, (std::vector<QString>{"tel:3", "tel:1", "tel:2", "tel:4", "tel:5", "tel:6"}));
}

// Nothing is posted for it, but the tracker learns that the codes left.
TEST_F(DetectionCoordinatorTest, AFrameWithoutCodesPostsNothingAndEndsTheCodesStay) {
    const QImage frame = frameWith({QStringLiteral("gidip gelen")});
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frame);
    // At 11 seconds the cooldown has passed, yet the same code in the same place is not reported
    // again while it stays on screen.
    now += 11;
    source->deliver(frame);
    // The empty frame tells the tracker that the code left, but posts nothing.
    source->deliver(composeFrame({640, 480}, {}));
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 1u) << "shown once while it stayed in place";
    now += 1;
    // 12 seconds after the first report, and after it was seen gone, the code counts as new.
    source->deliver(frame);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 2u) << "shown again when it came back";
}

TEST_F(DetectionCoordinatorTest, PauseKeepsTheCooldownAndStopClearsIt) {
    const QImage frame = frameWith({QStringLiteral("kalıcı")});
    const QImage moved = composeFrame({380, 340}, {{makeQrImage(QStringLiteral("kalıcı")), {140, 100}}});
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frame);
    now += 3;
    coordinator->pause();
    reach(WatchState::paused);
    // The cooldown keeps running across the pause, counted from the report at 1000. The moved code
    // at 1005 and the original at 1009.9 are both held back.
    now += 2;
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(moved);
    now += 4.9;
    source->deliver(frame);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 1u);
    // At exactly 10 seconds after the first report the code is shown again, here at its moved
    // position.
    now += 0.1;
    source->deliver(moved);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 2u);

    coordinator->stop();
    reach(WatchState::stopped);
    // now is still 1010, no time since the last report, yet the code is shown at once, so stop has
    // cleared the cooldown.
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(moved);
    processEventsFor(30);
    EXPECT_EQ(newCodes.size(), 3u);
}

// Commands given back to back, while the first start is still in flight (the source holds it until the
// gate opens), are carried out in the order given, each against the state the ones before it asked for;
// those that pile up behind the start are carried out together, by their last word.
TEST_F(DetectionCoordinatorTest, CommandsGivenDuringAStartAreCarriedOutInOrder) {
    using Command = void (*)(DetectionCoordinator&);
    const Command start = [](DetectionCoordinator& c) {
        c.start();
    };
    const Command stop = [](DetectionCoordinator& c) {
        c.stop();
    };
    const Command pause = [](DetectionCoordinator& c) {
        c.pause();
    };
    const Command toggle = [](DetectionCoordinator& c) {
        toggleWatching(c);
    };
    // capturesStarted counts source starts that passed the gate.
    struct Case {
        const char* name;
        std::vector<Command> commands;
        WatchState finalState;
        int capturesStarted;
    };
    // Toggle x3: the toggles request start, stop and start in turn. They pile up behind the one
    // held start and are carried out by their last word, so the case ends watching with a single
    // start. Pause after a requested stop is ignored, as pause from stopped is.
    const Case cases[] = {
        {"Stop during a slow start", {start, stop}, WatchState::stopped, 1},
        {"Toggle/Toggle", {toggle, toggle}, WatchState::stopped, 1},
        {"Start/Pause", {start, pause}, WatchState::paused, 1},
        {"Start/Pause/Stop", {start, pause, stop}, WatchState::stopped, 1},
        {"Toggle x3", {toggle, toggle, toggle}, WatchState::watching, 1},
        {"Start/Start (joins)", {start, start}, WatchState::watching, 1},
        {"Start/Stop/Pause (ignored)", {start, stop, pause}, WatchState::stopped, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh source and coordinator but reuses the fixture's tasks queue, and
        // its tracker is built without the fixture clock.
        source = std::make_shared<FakeFrameSource>();
        coordinator = DetectionCoordinator::create(
            source, [](const CapturedFrame& frame) { return QRDetectionService().detect(frame.image); },
            std::make_shared<CooldownTracker>(10.0), tasks);
        // SetUp attaches the recording callbacks to the new coordinator. Only stateChanges is
        // cleared, because it is the only record compared case by case.
        SetUp();
        stateChanges.clear();
        std::promise<void> gate;
        // The unfulfilled promise holds the first start inside source->start until set_value
        // below.
        source->startGate = gate.get_future().share();

        c.commands.front()(*coordinator);
        // Waiting for entered == 1 makes sure the later commands arrive while the start is
        // blocked, not before it began.
        ASSERT_TRUE(processEventsUntil([&] { return source->entered == 1; })) << "the start is under way";
        for (std::size_t i = 1; i < c.commands.size(); ++i)
            c.commands[i](*coordinator);
        gate.set_value();
        settle();
        EXPECT_EQ(coordinator->state(), c.finalState);
        EXPECT_EQ(coordinator->requestedState(), c.finalState);
        EXPECT_EQ(source->starts, c.capturesStarted);
        EXPECT_EQ(source->running, c.finalState == WatchState::watching ? 1 : 0);
        EXPECT_EQ(source->maxRunning, 1) << "never two captures at once";
        // Only the outcome of the last command is published: no flash of "watching" on the way.
        EXPECT_EQ(stateChanges, c.finalState == WatchState::stopped ? std::vector<WatchState>{}
                                                                    : std::vector{c.finalState});
    }
}

TEST_F(DetectionCoordinatorTest, StopDuringASlowFrameStopsAtOnceAndDropsItsCodes) {
    coordinator->start();
    reach(WatchState::watching);
    std::promise<void> searchEnds;
    // Closing the detector gate makes the next search block with searching set.
    detector->gate = searchEnds.get_future().share();
    // deliver would drain the delivery queue and so block behind the held search. This call
    // returns at once instead.
    source->deliverWithoutWaiting(frameWith({QStringLiteral("eski kare")}));
    ASSERT_TRUE(processEventsUntil([&] { return detector->searching.load(); }));

    coordinator->stop();
    ASSERT_TRUE(processEventsUntil([&] { return coordinator->state() == WatchState::stopped; }, 1000))
        << "stop waits for nobody's search";
    EXPECT_TRUE(detector->searching) << "the search is still under way";
    searchEnds.set_value();
    // Opening the gate lets the abandoned search finish. finishDeliveries then waits for its
    // delivery block to end.
    source->finishDeliveries();
    processEventsFor(50);
    EXPECT_TRUE(newCodes.empty()) << "the abandoned frame's codes are never shown";

    // Frames that arrive after a pause was given are not searched at all.
    coordinator->start();
    reach(WatchState::watching);
    coordinator->pause();
    // The frame arrives after pause was given but before paused is published, and it is still
    // dropped.
    source->deliver(frameWith({QStringLiteral("son kare")}));
    reach(WatchState::paused);
    processEventsFor(20);
    EXPECT_TRUE(newCodes.empty());
}

TEST_F(DetectionCoordinatorTest, ACaptureThatEndsByItselfStopsWatchingAndSaysSo) {
    coordinator->start();
    reach(WatchState::watching);
    // The end is reported on the test thread, outside any command.
    source->endByItself();
    reach(WatchState::stopped);
    EXPECT_EQ(capturesEnded, 1);
    EXPECT_EQ(endReason, QStringLiteral("ekran gitti"));
    EXPECT_TRUE(startFailures.empty());
    // An end by itself also resets the requested state, so a later toggle would start.
    EXPECT_EQ(coordinator->requestedState(), WatchState::stopped);
    coordinator->start();
    reach(WatchState::watching);
    EXPECT_EQ(source->starts, 2);

    // An end that the user's stop overtook is no news, and neither is the end of an earlier run.
    coordinator->stop();
    // The stop was given first, so this end belongs to a run already stopped, and capturesEnded
    // stays 1.
    source->endByItself();
    reach(WatchState::stopped);
    processEventsFor(30);
    EXPECT_EQ(capturesEnded, 1);
}

TEST_F(DetectionCoordinatorTest, AReleasedCoordinatorCallsNothing) {
    coordinator->start();
    reach(WatchState::watching);
    source->deliver(frameWith({QStringLiteral("geç")}));
    coordinator->stop();
    // Released right after stop, the coordinator posts neither the code from the frame just
    // delivered nor the stopped state. Only the first watching is recorded.
    coordinator.reset();
    settle();
    source->deliver(frameWith({QStringLiteral("daha geç")}));
    processEventsFor(30);
    EXPECT_TRUE(newCodes.empty());
    EXPECT_EQ(stateChanges, std::vector{WatchState::watching});
}

} // namespace
