#include "Coordinators/DetectionCoordinator.h"

#include "Platform/MainQueue.h"
#include "Platform/SerialQueue.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameProducing.h"
#include "Utilities/Log.h"

std::shared_ptr<DetectionCoordinator>
DetectionCoordinator::create(std::shared_ptr<FrameProducing> capture,
                             std::shared_ptr<QRDetectionService> detector,
                             std::shared_ptr<CooldownTracker> cooldown, std::shared_ptr<SerialQueue> tasks) {
    Detector detect = [detector = std::move(detector)](const Frame& frame) {
        return detector->detect(frame);
    };
    return create(std::move(capture), std::move(detect), std::move(cooldown), std::move(tasks));
}

std::shared_ptr<DetectionCoordinator> DetectionCoordinator::create(std::shared_ptr<FrameProducing> capture,
                                                                   Detector detector,
                                                                   std::shared_ptr<CooldownTracker> cooldown,
                                                                   std::shared_ptr<SerialQueue> tasks) {
    std::shared_ptr<DetectionCoordinator> coordinator(new DetectionCoordinator(
        std::move(capture), std::move(detector), std::move(cooldown), std::move(tasks)));
    const std::weak_ptr<DetectionCoordinator> weak = coordinator;
    coordinator->m_capture->onFrame = [weak](const Frame& frame) {
        if (const auto strong = weak.lock())
            strong->handleFrame(frame);
    };
    coordinator->m_capture->onEnded = [weak](const QString&) {
        if (const auto strong = weak.lock())
            strong->handleEnded(strong->m_run);
    };
    return coordinator;
}

DetectionCoordinator::DetectionCoordinator(std::shared_ptr<FrameProducing> capture, Detector detector,
                                           std::shared_ptr<CooldownTracker> cooldown,
                                           std::shared_ptr<SerialQueue> tasks)
    : m_capture(std::move(capture))
    , m_detect(std::move(detector))
    , m_cooldown(std::move(cooldown))
    , m_tasks(std::move(tasks)) {}

void DetectionCoordinator::start() {
    if (m_requested == WatchState::watching)
        return;
    request(WatchState::watching);
    launch([](DetectionCoordinator& self) { return self.startSource(); });
}

void DetectionCoordinator::stop() {
    if (m_requested == WatchState::stopped)
        return;
    request(WatchState::stopped);
    launch([](DetectionCoordinator& self) { return self.stopSource(); });
}

void DetectionCoordinator::pause() {
    if (m_requested != WatchState::watching)
        return;
    request(WatchState::paused);
    launch([](DetectionCoordinator& self) { return self.pauseSource(); });
}

// Frames are wanted from the moment watching is asked for; asking for anything else abandons the search
// under way.
void DetectionCoordinator::request(WatchState target) {
    m_requested = target;
    m_framesWanted = target == WatchState::watching;
    if (target != WatchState::watching)
        ++m_frameEpoch;
}

void DetectionCoordinator::launch(std::function<WatchState(DetectionCoordinator&)> task) {
    ++m_tasksInFlight;
    m_tasks->submit([weak = weak_from_this(), task = std::move(task)] {
        if (const auto strong = weak.lock())
            strong->publish(task(*strong), false);
    });
}

// On the task queue, like stopSource() and pauseSource(): each returns the state the source is left in.
WatchState DetectionCoordinator::startSource() {
    if (m_sourceState == WatchState::watching)
        return m_sourceState;
    ++m_run;
    if (const std::optional<Error> error = m_capture->start()) {
        qCCritical(Log::coordinator()).noquote()
            << QStringLiteral("Başlatma hatası: %1").arg(error->localizedDescription);
        m_sourceState = WatchState::stopped;
    } else {
        m_sourceState = WatchState::watching;
    }
    return m_sourceState;
}

WatchState DetectionCoordinator::stopSource() {
    m_capture->stop(); // also when paused or already stopped: harmless
    m_cooldown->reset();
    m_sourceState = WatchState::stopped;
    return m_sourceState;
}

WatchState DetectionCoordinator::pauseSource() {
    if (m_sourceState == WatchState::watching) {
        m_capture->stop();
        m_sourceState = WatchState::paused;
    }
    return m_sourceState; // stopped when the start before it failed or the capture ended meanwhile
}

void DetectionCoordinator::handleFrame(const Frame& frame) {
    if (!m_framesWanted)
        return;
    const std::uint64_t epoch = m_frameEpoch;
    const std::vector<DetectedCode> codes = m_detect(frame);
    for (const DetectedCode& code : codes) {
        if (m_frameEpoch != epoch)
            return; // abandoned: nobody wants these codes any more
        if (!m_cooldown->shouldPresent(code.payload))
            continue;
        MainQueue::post(weak_from_this(), [code](DetectionCoordinator& self) {
            if (self.onNewCode)
                self.onNewCode(code);
        });
    }
}

// On the source's thread: the run that ended is handled in turn with the commands, and only if it is
// still the source's current run.
void DetectionCoordinator::handleEnded(std::uint64_t run) {
    m_tasks->submit([weak = weak_from_this(), run] {
        const auto self = weak.lock();
        if (!self || run != self->m_run || self->m_sourceState != WatchState::watching)
            return;
        self->m_capture->stop(); // tidies up what is left of it
        self->m_cooldown->reset();
        self->m_sourceState = WatchState::stopped;
        self->publish(WatchState::stopped, true);
    });
}

// Posts the outcome to the main thread. While later commands are still being carried out, they decide the
// state; the outcome of the last one (or the capture's end, when no command is under way) is published.
void DetectionCoordinator::publish(WatchState state, bool ended) {
    MainQueue::post(weak_from_this(), [state, ended](DetectionCoordinator& self) {
        if (!ended)
            --self.m_tasksInFlight;
        if (self.m_tasksInFlight > 0)
            return;
        if (self.m_requested != state) // a failed start, or the capture's end
            self.request(state);
        if (self.m_state != state) {
            self.m_state = state;
            if (self.onStateChange)
                self.onStateChange(state);
        }
        if (ended && self.onCaptureEnded)
            self.onCaptureEnded();
    });
}
