#include "Coordinators/DetectionCoordinator.h"

#include "Services/Dedup/CooldownTracker.h"
#include "Services/ScreenCapture/FrameProducing.h"
#include "Utilities/Log.h"
#include "Utilities/MainQueue.h"
#include "Utilities/SerialQueue.h"

#include <algorithm>

namespace {

// Top to bottom, then left to right. Codes whose tops lie less than half a code's height below the top of
// the highest code of a row share its row; the box's origin is its lower-left corner.
std::vector<DetectedCode> inReadingOrder(std::vector<DetectedCode> codes) {
    const auto top = [](const DetectedCode& code) {
        return code.boundingBox.y + code.boundingBox.height;
    };
    std::stable_sort(codes.begin(), codes.end(),
                     [&](const DetectedCode& a, const DetectedCode& b) { return top(a) > top(b); });
    for (auto row = codes.begin(); row != codes.end();) {
        const double rowBottom = top(*row) - row->boundingBox.height / 2;
        const auto rowEnd =
            std::find_if(row, codes.end(), [&](const DetectedCode& code) { return top(code) < rowBottom; });
        std::stable_sort(row, rowEnd, [](const DetectedCode& a, const DetectedCode& b) {
            return a.boundingBox.x < b.boundingBox.x;
        });
        row = rowEnd;
    }
    return codes;
}

} // namespace

std::shared_ptr<DetectionCoordinator> DetectionCoordinator::create(std::shared_ptr<FrameProducing> capture,
                                                                   Detector detector,
                                                                   std::shared_ptr<CooldownTracker> cooldown,
                                                                   std::shared_ptr<SerialQueue> tasks) {
    std::shared_ptr<DetectionCoordinator> coordinator(new DetectionCoordinator(
        std::move(capture), std::move(detector), std::move(cooldown), std::move(tasks)));
    const std::weak_ptr<DetectionCoordinator> weak = coordinator;
    coordinator->m_capture->onFrame = [weak](const CapturedFrame& frame) {
        if (const auto strong = weak.lock())
            strong->handleFrame(frame);
    };
    coordinator->m_capture->onEnded = [weak](const QString& reason) {
        if (const auto strong = weak.lock())
            strong->handleEnded(strong->m_run, reason);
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
    if (m_requested != WatchState::watching)
        request(WatchState::watching);
}

void DetectionCoordinator::stop() {
    if (m_requested != WatchState::stopped)
        request(WatchState::stopped);
}

void DetectionCoordinator::pause() {
    if (m_requested == WatchState::watching)
        request(WatchState::paused);
}

void DetectionCoordinator::request(WatchState target) {
    note(target);
    ++m_commands;
    if (!m_convergeQueued.exchange(true))
        m_tasks->submit([weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->converge();
        });
}

// Frames are wanted from the moment watching is asked for; asking for anything else abandons the search
// under way.
void DetectionCoordinator::note(WatchState target) {
    m_requested = target;
    m_target = target;
    m_framesWanted = target == WatchState::watching;
    if (target != WatchState::watching)
        ++m_frameEpoch;
}

// On the task queue: brings the source to the state asked for last. Commands given meanwhile queue one
// more round, which all those given while it waits share: only their last word is carried out.
void DetectionCoordinator::converge() {
    m_convergeQueued = false;
    const std::uint64_t command = m_commands;
    switch (m_target.load()) {
    case WatchState::watching:
        startSource();
        break;
    case WatchState::paused:
        pauseSource();
        break;
    case WatchState::stopped:
        stopSource();
        break;
    }
    publish(m_sourceState, command);
}

void DetectionCoordinator::startSource() {
    if (m_sourceState == WatchState::watching)
        return;
    ++m_run;
    m_startFailed = false;
    if (const std::optional<Error> error = m_capture->start()) {
        qCCritical(Log::coordinator()).noquote()
            << QStringLiteral("Başlatma hatası: %1").arg(error->localizedDescription);
        m_sourceState = WatchState::stopped;
        m_startFailed = true;
        MainQueue::post(weak_from_this(), [error = *error](DetectionCoordinator& self) {
            if (self.onStartFailed)
                self.onStartFailed(error);
        });
        return;
    }
    m_sourceState = WatchState::watching;
}

void DetectionCoordinator::stopSource() {
    if (m_sourceState != WatchState::stopped)
        m_capture->stop();
    m_cooldown->reset();
    m_sourceState = WatchState::stopped;
    m_startFailed = false;
}

// A pause that overtook the start it follows leaves nothing to stop; one after a failed start stays stopped.
void DetectionCoordinator::pauseSource() {
    if (m_sourceState == WatchState::watching)
        m_capture->stop();
    if (m_sourceState == WatchState::watching || !m_startFailed)
        m_sourceState = WatchState::paused;
}

// Every searched frame goes to the tracker, one without codes too: that is how it learns that a code left.
void DetectionCoordinator::handleFrame(const CapturedFrame& frame) {
    if (!m_framesWanted)
        return;
    const std::uint64_t epoch = m_frameEpoch;
    const std::vector<DetectedCode> codes = inReadingOrder(m_detect(frame));
    if (m_frameEpoch != epoch)
        return; // abandoned: nobody wants these codes any more
    for (const DetectedCode& code : m_cooldown->admit(codes)) {
        MainQueue::post(weak_from_this(), [code](DetectionCoordinator& self) {
            if (self.onNewCode)
                self.onNewCode(code);
        });
    }
}

// On the source's thread: the run that ended is handled in turn with the commands, and only if it is
// still the source's current run.
void DetectionCoordinator::handleEnded(std::uint64_t run, const QString& reason) {
    m_tasks->submit([weak = weak_from_this(), run, reason] {
        const auto self = weak.lock();
        if (!self || run != self->m_run || self->m_sourceState != WatchState::watching)
            return;
        const std::uint64_t command = self->m_commands;
        self->m_capture->stop(); // tidies up what is left of it
        self->m_cooldown->reset();
        self->m_sourceState = WatchState::stopped;
        self->publish(WatchState::stopped, command, reason);
    });
}

// Posts the outcome to the main thread, where it is published only if no command came after the ones it
// carried out (the round that carries out the later ones publishes then).
void DetectionCoordinator::publish(WatchState state, std::uint64_t command,
                                   const std::optional<QString>& endReason) {
    MainQueue::post(weak_from_this(), [state, command, endReason](DetectionCoordinator& self) {
        if (command != self.m_commands)
            return;
        if (self.m_requested != state) // a failed start, or the capture's end
            self.note(state);
        if (self.m_state != state) {
            self.m_state = state;
            if (self.onStateChange)
                self.onStateChange(state);
        }
        if (endReason && self.onCaptureEnded)
            self.onCaptureEnded(*endReason);
    });
}
