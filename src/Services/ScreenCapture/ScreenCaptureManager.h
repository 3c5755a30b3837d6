#pragma once

#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/DisplayStream.h"
#include "Services/ScreenCapture/FrameMemory.h"
#include "Services/ScreenCapture/FrameProducing.h"
#include "Utilities/SerialQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The application's frame source. Runs one DisplayStream at a time, reduces its images to the configured
// size, drops idle frames (pixels equal to the last frame delivered; the first frame after each start is
// always delivered) and hands the others to `onFrame` on its serial sample thread, keeping at most
// `queueDepth` frames waiting (later images are skipped while the queue is full). Each frame's memory goes
// back to the system once the frame is handled; while the screen stands still, and once stopped, so does
// the free memory that the detection of frames leaves in the heap.
//
// Two states: idle and capturing. start() and stop() may be called from any threads, also at the same
// time: they run one after the other, so at most one stream ever runs. stop() does not wait for the frame
// being handed over; the next start() does. A stream that ends by itself makes the manager idle; that is
// logged and told through `onEnded`.
//
// Each frame is handed over with a reader of its parts at full resolution, read again from the stream.
class ScreenCaptureManager : public FrameProducing {
public:
    using StreamFactory = std::function<std::unique_ptr<DisplayStream>()>;

    // `makeStream` builds the platform's stream; each start() asks it for a fresh one.
    ScreenCaptureManager(CaptureConfiguration configuration, StreamFactory makeStream);
    ~ScreenCaptureManager() override;
    ScreenCaptureManager(const ScreenCaptureManager&) = delete;
    ScreenCaptureManager& operator=(const ScreenCaptureManager&) = delete;

    std::optional<Error> start() override;
    void stop() override;

    bool isCapturing() const;
    const QString& sampleQueueLabel() const { return m_samples.label(); }

private:
    struct Session;
    struct FrameBuffer {
        FrameMemory pixels; // given back to the system once the frame is handled
        int width = 0;
        int height = 0;
        QSize display; // the size of the image it was reduced from
    };
    std::shared_ptr<Session> sessionOf(std::uint64_t generation) const;

    DisplayStream::Callbacks callbacksFor(Session& session);
    std::optional<Error> finishStarting(Session& session);
    void handleImage(Session& session, ImageRows& image);
    void handleEnded(Session& session, const QString& reason);
    void deliver(std::uint64_t generation, const FrameBuffer& frame);
    std::shared_ptr<Session> takeCurrentSession();

    void giveBackIdleMemory();
    bool reserveSlot();
    void releaseSlot();

    const CaptureConfiguration m_configuration;
    const StreamFactory m_makeStream;

    std::mutex m_lifecycle;             // held through a whole start() or stop()
    mutable std::mutex m_sessionLock;   // guards m_current and every session's phase; held only briefly
    std::shared_ptr<Session> m_current; // present from the start of start() until stop() or the end
    std::uint64_t m_lastGeneration = 0; // under m_lifecycle
    std::atomic<std::uint64_t> m_deliveringGeneration = 0; // frames of other sessions are not delivered

    std::mutex m_slotLock;
    int m_framesWaiting = 0;

    SerialQueue m_samples; // last: stops before anything it uses goes away
};
