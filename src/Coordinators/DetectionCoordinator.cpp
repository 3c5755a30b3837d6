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
    std::shared_ptr<DetectionCoordinator> coordinator(new DetectionCoordinator(
        std::move(capture), std::move(detector), std::move(cooldown), std::move(tasks)));
    coordinator->m_capture->onFrame = [weak = coordinator->weak_from_this()](const Frame& frame) {
        if (const auto strong = weak.lock())
            strong->handleFrame(frame);
    };
    return coordinator;
}

DetectionCoordinator::DetectionCoordinator(std::shared_ptr<FrameProducing> capture,
                                           std::shared_ptr<QRDetectionService> detector,
                                           std::shared_ptr<CooldownTracker> cooldown,
                                           std::shared_ptr<SerialQueue> tasks)
    : m_capture(std::move(capture))
    , m_detector(std::move(detector))
    , m_cooldown(std::move(cooldown))
    , m_tasks(std::move(tasks)) {}

void DetectionCoordinator::start() {
    if (m_state == WatchState::watching)
        return;
    launch([](DetectionCoordinator& self) {
        if (const std::optional<Error> error = self.m_capture->start()) {
            qCCritical(Log::coordinator()).noquote()
                << QStringLiteral("Başlatma hatası: %1").arg(error->localizedDescription);
            self.setState(WatchState::stopped);
            return;
        }
        self.setState(WatchState::watching);
    });
}

void DetectionCoordinator::stop() {
    if (m_state == WatchState::stopped)
        return;
    launch([](DetectionCoordinator& self) {
        self.m_capture->stop();
        self.m_cooldown->reset();
        self.setState(WatchState::stopped);
    });
}

void DetectionCoordinator::pause() {
    if (m_state != WatchState::watching)
        return;
    launch([](DetectionCoordinator& self) {
        self.m_capture->stop();
        self.setState(WatchState::paused);
    });
}

void DetectionCoordinator::launch(std::function<void(DetectionCoordinator&)> task) {
    m_tasks->submit([weak = weak_from_this(), task = std::move(task)] {
        if (const auto strong = weak.lock())
            task(*strong);
    });
}

void DetectionCoordinator::handleFrame(const Frame& frame) {
    const std::vector<DetectedCode> codes = m_detector->detect(frame);
    for (const DetectedCode& code : codes) {
        if (!m_cooldown->shouldPresent(code.payload))
            continue;
        MainQueue::post(weak_from_this(), [code](DetectionCoordinator& self) {
            if (self.onNewCode)
                self.onNewCode(code);
        });
    }
}

void DetectionCoordinator::setState(WatchState state) {
    MainQueue::post(weak_from_this(), [state](DetectionCoordinator& self) {
        if (self.m_state == state)
            return;
        self.m_state = state;
        if (self.onStateChange)
            self.onStateChange(state);
    });
}
