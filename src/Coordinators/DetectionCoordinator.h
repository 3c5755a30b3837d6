#pragma once

#include "Models/DetectedCode.h"
#include "Models/WatchState.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CooldownTracker;
class FrameProducing;
class SerialQueue;
struct CapturedFrame;
struct Error;

// Owns the watching state, starts, pauses and stops the frame source, and turns each delivered frame into new
// codes: those the cooldown tracker admits, in reading order. Commands are called on the main thread, return
// at once, and are decided against the state that the commands before them asked for (`requestedState()`), so
// a command given while another is still being carried out counts as if that one had finished. Their capture
// work runs on one serial background queue, so at most one capture runs; commands that pile up behind the one
// under way are carried out together, by their last word. `state()` is published only once the last command
// given has been carried out. Stop and pause abandon the frame being searched: its codes are never reported.
// A start that fails leaves the state stopped and is told through `onStartFailed`; a capture that ends by
// itself makes the state stopped and is told through `onCaptureEnded`. Outcomes reach the main thread only
// by posting to it, and every task and posted block holds the coordinator weakly.
class DetectionCoordinator : public std::enable_shared_from_this<DetectionCoordinator> {
public:
    // Searches one frame, on the capture's delivery thread.
    using Detector = std::function<std::vector<DetectedCode>(const CapturedFrame&)>;

    static std::shared_ptr<DetectionCoordinator> create(std::shared_ptr<FrameProducing> capture,
                                                        Detector detector,
                                                        std::shared_ptr<CooldownTracker> cooldown,
                                                        std::shared_ptr<SerialQueue> tasks);

    std::function<void(const DetectedCode&)> onNewCode;
    std::function<void(WatchState)> onStateChange;
    // The capture could not start, for this reason; the state stays or becomes stopped.
    std::function<void(const Error&)> onStartFailed;
    // The capture ended without being asked to, for the reason given; the state has just become stopped.
    std::function<void(const QString& reason)> onCaptureEnded;

    // The state reached by the last command carried out (or by the capture's own end).
    WatchState state() const { return m_state; }
    // The state that the commands given so far ask for; equals state() once they have been carried out.
    WatchState requestedState() const { return m_requested; }

    void start();
    void stop();
    void pause();

private:
    DetectionCoordinator(std::shared_ptr<FrameProducing> capture, Detector detector,
                         std::shared_ptr<CooldownTracker> cooldown, std::shared_ptr<SerialQueue> tasks);

    void request(WatchState target);
    void note(WatchState target);
    void converge();
    void startSource();
    void stopSource();
    void pauseSource();
    void handleFrame(const CapturedFrame& frame);
    void handleEnded(std::uint64_t run, const QString& reason);
    void publish(WatchState state, std::uint64_t command,
                 const std::optional<QString>& endReason = std::nullopt);

    const std::shared_ptr<FrameProducing> m_capture;
    const Detector m_detect;
    const std::shared_ptr<CooldownTracker> m_cooldown;
    const std::shared_ptr<SerialQueue> m_tasks;

    // Main thread.
    WatchState m_state = WatchState::stopped;
    WatchState m_requested = WatchState::stopped;

    // Task queue.
    WatchState m_sourceState = WatchState::stopped;
    bool m_startFailed = false; // the last start failed, and no stop came since

    // Written on the main thread, read on the task queue: the state asked for last, how many commands were
    // given, and whether a round that will carry them out is queued and not yet begun.
    std::atomic<WatchState> m_target = WatchState::stopped;
    std::atomic<std::uint64_t> m_commands = 0;
    std::atomic<bool> m_convergeQueued = false;

    // Any thread: frames are searched only while watching is wanted, and a search is abandoned when the
    // epoch moves on while it runs (a stop or pause was given). `m_run` counts the starts of the source, so
    // the end of an earlier run is not taken for the end of the current one.
    std::atomic<bool> m_framesWanted = false;
    std::atomic<std::uint64_t> m_frameEpoch = 0;
    std::atomic<std::uint64_t> m_run = 0;
};
