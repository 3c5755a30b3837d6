#pragma once

#include "Platform/Portal/KeptScreenCast.h"
#include "Platform/Portal/PipeWireVideoFormat.h"
#include "Platform/Portal/PortalScreenCast.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Services/ScreenCapture/DisplayStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct pw_registry;
struct pw_buffer;
struct spa_source;

// The display of a Wayland session, through the desktop's ScreenCast portal and PipeWire. `start()` opens a
// portal session (resumed with the stored restore token, so the dialog appears only the first time), stores
// the new token (a session granted without one is kept open in `kept` when the stream stops, and the next
// start resumes it: the user is asked once per run), and consumes the portal's PipeWire stream on a PipeWire
// thread of its own, which is where images are delivered. Frames come only when the screen changes. Some
// compositors ignore the frame-rate limit: images closer together than `minimumInterval` are held back, and
// the latest held one is delivered when the interval is over, so the last change on screen is never lost.
// The newest image stays in its buffer, out of PipeWire's pool, until a newer one replaces it, so that
// `readArea` can read from it at any time without a copy of the whole screen.
class PipeWireDisplayStream final : public DisplayStream {
public:
    explicit PipeWireDisplayStream(std::shared_ptr<RestoreTokenStore> tokens,
                                   int portalTimeoutMs = PortalScreenCast::defaultTimeoutMs,
                                   std::shared_ptr<KeptScreenCast> kept = nullptr);
    ~PipeWireDisplayStream() override;

    // Never call stop() or destroy the stream from inside one of its callbacks.
    std::optional<Error> start(Callbacks callbacks, double minimumInterval) override;
    void stop() override;
    // The size of the images, as PipeWire negotiated it (the portal's logical size of the monitor).
    QSize displaySize() const override;
    // From the newest image's buffer (the one delivered last, or a newer one held back for delivery).
    Frame readArea(const QRect& area, std::vector<std::uint8_t>& target) override;

private:
    enum class State { idle, connecting, streaming, ended };
    struct Listener;

    PortalScreenCast::Outcome openPortal();
    void releasePortal();
    std::optional<Error> connect(const PortalScreenCast::Stream& stream);
    void teardown();
    std::optional<Error> waitUntilStreaming();

    // On the PipeWire thread.
    void handleStateChanged(int state, const char* error);
    void handleFormat(const struct spa_pod* format);
    void handleProcess();
    void handleHoldTimer();
    void handleStillTimer();
    void handleRemovedBuffer(struct pw_buffer* buffer);
    void keepNewest(struct pw_buffer* buffer);
    void releaseNewest();
    void deliverNewest();
    void holdBack();
    void end(const QString& reason);
    void handlePortalClosed();

    std::shared_ptr<RestoreTokenStore> m_tokens;
    const int m_portalTimeoutMs;
    const std::shared_ptr<KeptScreenCast> m_kept;
    std::unique_ptr<PortalScreenCast> m_portal; // from start() to stop()
    bool m_grantedWithoutToken = false;

    Callbacks m_callbacks;
    std::chrono::nanoseconds m_minimumInterval{};

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    pw_registry* m_registry = nullptr;
    spa_source* m_holdTimer = nullptr;
    spa_source* m_stillTimer = nullptr;
    std::unique_ptr<Listener> m_listener;

    std::mutex m_stateMutex; // guards m_endReason, m_portalClosed and the creation of m_loop
    std::condition_variable m_stateChanged;
    std::atomic<State> m_state = State::idle;
    QString m_endReason;
    bool m_portalClosed = false;

    // On the PipeWire thread only.
    std::chrono::steady_clock::time_point m_lastDelivery{};
    bool m_deliveryDue = false; // m_newest is held back until the interval is over

    // The negotiated format and the newest buffer, kept out of PipeWire's pool. Only the PipeWire thread
    // changes them, under the mutex, and reads them without it; readers on other threads hold it.
    mutable std::mutex m_newestMutex;
    PipeWireVideoFormat m_format;
    struct pw_buffer* m_newest = nullptr;
};
