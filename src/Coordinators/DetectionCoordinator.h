#pragma once

#include "Models/DetectedCode.h"
#include "Models/WatchState.h"

#include <functional>
#include <memory>

class CooldownTracker;
class FrameProducing;
class QRDetectionService;
class SerialQueue;
struct Frame;

// Owns the watching state, starts, pauses and stops the frame source, and turns each delivered frame into
// new codes. Commands are called on the main thread and return at once; their capture work runs as tasks
// on one serial background queue, so overlapping commands reach the source one after the other. Outcomes
// reach the main thread only by posting to it, and every task and posted block holds the coordinator weakly.
class DetectionCoordinator : public std::enable_shared_from_this<DetectionCoordinator> {
public:
    static std::shared_ptr<DetectionCoordinator> create(std::shared_ptr<FrameProducing> capture,
                                                        std::shared_ptr<QRDetectionService> detector,
                                                        std::shared_ptr<CooldownTracker> cooldown,
                                                        std::shared_ptr<SerialQueue> tasks);

    std::function<void(const DetectedCode&)> onNewCode;
    std::function<void(WatchState)> onStateChange;

    WatchState state() const { return m_state; }

    void start();
    void stop();
    void pause();

private:
    DetectionCoordinator(std::shared_ptr<FrameProducing> capture,
                         std::shared_ptr<QRDetectionService> detector,
                         std::shared_ptr<CooldownTracker> cooldown, std::shared_ptr<SerialQueue> tasks);

    void launch(std::function<void(DetectionCoordinator&)> task);
    void handleFrame(const Frame& frame);
    void setState(WatchState state);

    const std::shared_ptr<FrameProducing> m_capture;
    const std::shared_ptr<QRDetectionService> m_detector;
    const std::shared_ptr<CooldownTracker> m_cooldown;
    const std::shared_ptr<SerialQueue> m_tasks;
    WatchState m_state = WatchState::stopped;
};
