/*
 * Captures a Wayland display through the ScreenCast portal and a PipeWire stream. start() runs
 * openPortal, then connect, which builds a thread loop, context, core, registry watch, stream and
 * two timers. It then blocks in waitUntilStreaming until the PipeWire thread reports streaming or
 * an end. On that thread, handleProcess keeps only the newest buffer and delivers it or holds it
 * back until the interval is over, and a still timer reports a screen without changes. end(),
 * reachable from every listener and from the portal's thread, moves the state to ended. stop()
 * releases the portal and tears everything down. readArea shares the newest buffer with other
 * threads under m_newestMutex.
 */
#include "Platform/Portal/PipeWireDisplayStream.h"

#include "Platform/Portal/PipeWireImageArea.h"
#include "Platform/Portal/PipeWireImageRows.h"
#include "Platform/Portal/PipeWireMappedData.h"
#include "Utilities/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <pipewire/pipewire.h>
#include <spa/pod/builder.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// How long start() waits for the stream to reach STREAMING before failing with ETIMEDOUT.
constexpr auto streamingTimeout = std::chrono::seconds(20);

void initializePipeWire() {
    static std::once_flag once;
    // pw_init runs once per process, however many streams are constructed and from whichever
    // threads.
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

timespec toTimespec(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    // Splits into whole seconds and the remaining nanoseconds: 1.5 s gives {1, 500000000}. A
    // negative duration gives non-positive fields, which holdBack checks for.
    return {time_t(seconds.count()), long((duration - seconds).count())};
}

} // namespace

// Holds the event tables and the hooks registered with PipeWire. Its address is the data pointer
// every callback receives, so it must outlive the registrations; teardown resets it only after the
// loop is stopped and the objects are destroyed.
struct PipeWireDisplayStream::Listener {
    explicit Listener(PipeWireDisplayStream* owner)
        : owner(owner) {
        streamEvents.version = PW_VERSION_STREAM_EVENTS;
        // Only the new state is used; the old one is ignored.
        streamEvents.state_changed = [](void* data, pw_stream_state, pw_stream_state state,
                                        const char* error) {
            static_cast<Listener*>(data)->owner->handleStateChanged(state, error);
        };
        streamEvents.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
            if (id == SPA_PARAM_Format)
                static_cast<Listener*>(data)->owner->handleFormat(param);
        };
        streamEvents.process = [](void* data) {
            static_cast<Listener*>(data)->owner->handleProcess();
        };
        streamEvents.remove_buffer = [](void* data, pw_buffer* buffer) {
            static_cast<Listener*>(data)->owner->handleRemovedBuffer(buffer);
        };
        registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents.global_remove = [](void* data, uint32_t id) {
            auto* listener = static_cast<Listener*>(data);
            // The removal of any other global is ignored. Only the portal's node vanishing means
            // the sharing ended.
            if (id == listener->nodeId)
                listener->owner->end(QStringLiteral("Ekran paylaşımı sona erdi"));
        };
        coreEvents.version = PW_VERSION_CORE_EVENTS;
        coreEvents.error = [](void* data, uint32_t id, int, int result, const char* message) {
            // Only a broken pipe on the core itself ends the stream. Other core errors pass here
            // without effect.
            if (id == PW_ID_CORE && result == -EPIPE)
                static_cast<Listener*>(data)->owner->end(
                    QStringLiteral("PipeWire bağlantısı koptu: %1").arg(QString::fromUtf8(message)));
        };
    }

    PipeWireDisplayStream* owner;
    // Zero until connect sets the portal's node id.
    std::uint32_t nodeId = 0;
    pw_stream_events streamEvents{};
    pw_core_events coreEvents{};
    pw_registry_events registryEvents{};
    spa_hook streamHook{};
    spa_hook coreHook{};
    spa_hook registryHook{};
};

PipeWireDisplayStream::PipeWireDisplayStream(std::shared_ptr<RestoreTokenStore> tokens, int portalTimeoutMs,
                                             std::shared_ptr<KeptScreenCast> kept)
    : m_tokens(std::move(tokens))
    , m_portalTimeoutMs(portalTimeoutMs)
    , m_kept(kept ? std::move(kept) : std::make_shared<KeptScreenCast>()) {
    initializePipeWire();
}

PipeWireDisplayStream::~PipeWireDisplayStream() {
    // stop() returns at once when idle, so destroying a stream that never started is harmless.
    stop();
}

QSize PipeWireDisplayStream::displaySize() const {
    const std::lock_guard lock(m_newestMutex);
    return m_format.size();
}

Frame PipeWireDisplayStream::readArea(const QRect& area, std::vector<std::uint8_t>& target) {
    const std::lock_guard lock(m_newestMutex); // the buffer goes back to PipeWire only under it
    // No image yet, or a buffer whose size does not match the negotiated format, gives an empty
    // Frame.
    if (!m_newest || !m_format.fits(*m_newest->buffer))
        return {};
    const spa_data& data = m_newest->buffer->datas[0];
    const std::optional<PipeWireImageArea> located = PipeWireImageArea::within(m_format, data, area);
    if (!located)
        return {};
    // A memory file is read rather than mapped: cheaper for a few rows, and none of it stays resident.
    if (data.data)
        return located->copy(static_cast<const std::uint8_t*>(data.data), target);
    return located->read(int(data.fd), data.mapoffset, target);
}

std::optional<Error> PipeWireDisplayStream::start(Callbacks callbacks, double minimumInterval) {
    // An ended stream still owns its PipeWire objects and its portal. stop() frees them and
    // returns the state to idle, so the checks below go on.
    if (m_state == State::ended)
        stop(); // the last stream ended by itself; begin afresh
    // A stream that is already connecting or streaming is left as it is, and the call reports
    // success.
    if (m_state != State::idle)
        return std::nullopt;
    m_callbacks = std::move(callbacks);
    // Seconds become nanoseconds, with negative values clamped to zero. For example, 0.1 gives
    // 100000000 ns.
    m_minimumInterval = std::chrono::nanoseconds(std::llround(std::max(minimumInterval, 0.0) * 1e9));
    {
        // Reset under the mutex, because end() and waitUntilStreaming read these under it.
        const std::lock_guard lock(m_stateMutex);
        m_state = State::connecting;
        m_portalClosed = false;
        m_endReason.clear();
    }

    const PortalScreenCast::Outcome outcome = openPortal();
    if (const auto* error = std::get_if<Error>(&outcome)) {
        // Nothing of PipeWire exists yet, so dropping the portal is all that is needed instead of
        // stop().
        m_state = State::idle;
        m_portal.reset();
        return *error;
    }
    const auto& stream = std::get<PortalScreenCast::Stream>(outcome);

    std::optional<Error> error = connect(stream);
    if (!error)
        error = waitUntilStreaming();
    // Any failure after the portal opened goes through stop(). The state is connecting or ended
    // then, so stop() releases the portal and tears down whatever connect built.
    if (error)
        stop();
    return error;
}

void PipeWireDisplayStream::stop() {
    if (m_state == State::idle)
        return;
    // end(), handleProcess and the timers all check m_state. Setting it to idle first keeps them
    // from calling out while teardown runs.
    m_state = State::idle; // from here on no callback is made
    releasePortal();       // afterwards the portal reports nothing more
    teardown();
    m_callbacks = {};
}

// The session kept from an earlier grant without a token, or a new one (resumed with the stored token).
PortalScreenCast::Outcome PipeWireDisplayStream::openPortal() {
    // If resuming the kept session fails, the code falls through. Assigning a new portal below
    // drops the kept one.
    if ((m_portal = m_kept->take())) {
        m_portal->setOnClosed([this] { handlePortalClosed(); });
        PortalScreenCast::Outcome resumed = m_portal->resume();
        m_grantedWithoutToken = true;
        if (std::holds_alternative<PortalScreenCast::Stream>(resumed))
            return resumed;
    }
    m_portal = std::make_unique<PortalScreenCast>(m_portalTimeoutMs);
    m_portal->setOnClosed([this] { handlePortalClosed(); });
    // When no token is stored, an empty one asks the user again.
    PortalScreenCast::Outcome outcome = m_portal->open(m_tokens->load().value_or(QString()));
    if (const auto* stream = std::get_if<PortalScreenCast::Stream>(&outcome)) {
        // An empty token means the portal keeps no grant, so releasePortal will keep the session
        // open instead. A received token is saved for later runs, and a failed save is only
        // logged.
        m_grantedWithoutToken = stream->restoreToken.isEmpty();
        if (m_grantedWithoutToken)
            m_kept->noteGranted();
        else if (!m_tokens->save(stream->restoreToken))
            qCCritical(Log::capture()).noquote()
                << QStringLiteral("Ekran paylaşımı izni kaydedilemedi: %1").arg(m_tokens->filePath());
    }
    return outcome;
}

// A session granted without a token stays open for the next start, unless the desktop closed it.
void PipeWireDisplayStream::releasePortal() {
    if (!m_portal)
        return;
    // The callback is cleared first, so a close reported while the session is released or kept no
    // longer reaches this stream.
    m_portal->setOnClosed({});
    bool closedByDesktop = false;
    {
        const std::lock_guard lock(m_stateMutex);
        closedByDesktop = m_portalClosed;
    }
    // A session is kept only if it was granted without a token and the desktop has not closed it.
    // Otherwise it is closed.
    if (m_grantedWithoutToken && !closedByDesktop)
        m_kept->keep(std::move(m_portal));
    else
        m_portal->close();
    m_portal.reset();
}

std::optional<Error> PipeWireDisplayStream::connect(const PortalScreenCast::Stream& stream) {
    // Duplicated at 3 or above with close-on-exec, because pw_context_connect_fd takes ownership
    // of what it is given. The portal's own descriptor stays with the portal.
    const int fd = fcntl(stream.pipeWireRemote.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return Error{EIO, QStringLiteral("PipeWire bağlantısı kopyalanamadı")};
    m_listener = std::make_unique<Listener>(this);
    {
        const std::lock_guard lock(m_stateMutex);
        // Created under the mutex, because handlePortalClosed reads m_loop under the same mutex
        // from the portal's thread.
        m_loop = pw_thread_loop_new("sorvane-capture", nullptr);
    }
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    // On failure the loop and context are left in place. start()'s error path calls stop(), whose
    // teardown destroys them.
    if (!m_context || pw_thread_loop_start(m_loop) < 0) {
        ::close(fd);
        return Error{EIO, QStringLiteral("PipeWire başlatılamadı")};
    }

    // The loop lock keeps the running thread from dispatching events while the listeners and
    // objects are only half built.
    pw_thread_loop_lock(m_loop);
    m_core = pw_context_connect_fd(m_context, fd, nullptr, 0); // takes the descriptor, also on failure
    if (!m_core) {
        const int failure = errno; // before unlocking, which may change it
        pw_thread_loop_unlock(m_loop);
        return Error{failure,
                     QStringLiteral("PipeWire'a bağlanılamadı: %1")
                         .arg(QString::fromLocal8Bit(std::generic_category().message(failure).c_str()))};
    }
    pw_core_add_listener(m_core, &m_listener->coreHook, &m_listener->coreEvents, m_listener.get());
    // The portal's node disappears when the desktop stops sharing; the stream itself only pauses then.
    m_listener->nodeId = stream.nodeId;
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(m_registry, &m_listener->registryHook, &m_listener->registryEvents,
                             m_listener.get());
    m_stream = pw_stream_new(m_core, "Sorvane",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(m_stream, &m_listener->streamHook, &m_listener->streamEvents, m_listener.get());
    // Both timers start disarmed. holdBack and deliverNewest arm them with pw_loop_update_timer.
    m_holdTimer = pw_loop_add_timer(
        pw_thread_loop_get_loop(m_loop),
        [](void* data, uint64_t) { static_cast<PipeWireDisplayStream*>(data)->handleHoldTimer(); }, this);
    m_stillTimer = pw_loop_add_timer(
        pw_thread_loop_get_loop(m_loop),
        [](void* data, uint64_t) { static_cast<PipeWireDisplayStream*>(data)->handleStillTimer(); }, this);

    const double interval = std::chrono::duration<double>(m_minimumInterval).count();
    // The frame rate offered follows the interval. An interval of 0.1 s gives 10, 3 s gives max(1,
    // 0) = 1, and zero gives 1000.
    const int rate = interval > 0 ? std::max(1, int(std::lround(1.0 / interval))) : 1000;
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[] = {PipeWireVideoFormat::offer(&builder, rate)};
    // An input stream, so this side consumes, linked automatically to the portal's node.
    const int result = pw_stream_connect(m_stream, PW_DIRECTION_INPUT, stream.nodeId,
                                         pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT), params, 1);
    pw_thread_loop_unlock(m_loop);
    // A negative result is a negated errno value.
    if (result < 0)
        return Error{-result,
                     QStringLiteral("PipeWire akışı bağlanamadı: %1")
                         .arg(QString::fromLocal8Bit(std::generic_category().message(-result).c_str()))};
    const std::lock_guard lock(m_stateMutex);
    // The portal may have closed while the stream was set up, even before m_loop existed to pass
    // the close on.
    if (m_portalClosed)
        return Error{EPIPE, QStringLiteral("Masaüstü ekran paylaşımını kapattı")};
    return std::nullopt;
}

std::optional<Error> PipeWireDisplayStream::waitUntilStreaming() {
    std::unique_lock lock(m_stateMutex);
    // The predicate wakes on streaming or ended. Anything still connecting after 20 s fails.
    if (!m_stateChanged.wait_for(lock, streamingTimeout, [this] { return m_state != State::connecting; }))
        return Error{ETIMEDOUT, QStringLiteral("Ekran görüntüsü gelmedi: PipeWire akışı başlamadı")};
    // The stream ended before it streamed. m_endReason holds what end() was given.
    if (m_state == State::ended)
        return Error{EPIPE, m_endReason};
    return std::nullopt;
}

void PipeWireDisplayStream::teardown() {
    if (m_loop)
        pw_thread_loop_stop(m_loop); // joins the thread: no callback runs any more
    if (m_stream) {
        // The held buffer goes back to the stream before the stream is destroyed.
        releaseNewest();
        pw_stream_destroy(m_stream);
    }
    if (m_registry)
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
    if (m_holdTimer)
        pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_holdTimer);
    if (m_stillTimer)
        pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_stillTimer);
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    {
        const std::lock_guard lock(m_stateMutex);
        // Destroyed and nulled in the same lock, so handlePortalClosed never invokes on a freed
        // loop.
        if (m_loop)
            pw_thread_loop_destroy(m_loop);
        m_loop = nullptr;
    }
    m_stream = nullptr;
    m_registry = nullptr;
    m_holdTimer = nullptr;
    m_stillTimer = nullptr;
    m_core = nullptr;
    m_context = nullptr;
    m_listener.reset();
    // A zero time point lets the first image of the next start be delivered at once.
    m_lastDelivery = {};
}

void PipeWireDisplayStream::handleStateChanged(int state, const char* error) {
    switch (pw_stream_state(state)) {
    case PW_STREAM_STATE_STREAMING: {
        State expected = State::connecting;
        // Only a connecting stream becomes streaming, so an ended one stays ended. Notifying under
        // the mutex keeps the waiter from missing the change between its predicate check and its
        // wait.
        if (m_state.compare_exchange_strong(expected, State::streaming)) {
            const std::lock_guard lock(m_stateMutex);
            m_stateChanged.notify_all();
        }
        break;
    }
    case PW_STREAM_STATE_ERROR:
        end(QStringLiteral("PipeWire akış hatası: %1").arg(QString::fromUtf8(error ? error : "")));
        break;
    case PW_STREAM_STATE_UNCONNECTED:
        end(QStringLiteral("PipeWire akışı kapandı"));
        break;
    default:
        break;
    }
}

void PipeWireDisplayStream::handleFormat(const spa_pod* format) {
    // A format the code cannot use is ignored, and the previous one stays.
    const std::optional<PipeWireVideoFormat> negotiated = PipeWireVideoFormat::negotiated(format);
    if (!negotiated)
        return;
    {
        const std::lock_guard lock(m_newestMutex);
        m_format = *negotiated;
    }
    std::uint8_t buffer[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    // The buffer requirements are answered once a format is accepted.
    const spa_pod* params[] = {PipeWireVideoFormat::bufferRequirements(&builder)};
    pw_stream_update_params(m_stream, params, 1);
}

void PipeWireDisplayStream::handleProcess() {
    // Take the newest buffer and hand every other one back.
    pw_buffer* newest = nullptr;
    // Every queued buffer is drained. With A, B and C waiting, A goes back when B is taken, B goes
    // back when C is taken, and C is kept.
    while (pw_buffer* next = pw_stream_dequeue_buffer(m_stream)) {
        if (newest)
            pw_stream_queue_buffer(m_stream, newest);
        newest = next;
    }
    if (!newest)
        return;
    // While still connecting, or for a buffer that does not fit the format, the image is returned
    // at once.
    if (m_state != State::streaming || !m_format.fits(*newest->buffer)) {
        pw_stream_queue_buffer(m_stream, newest);
        return;
    }
    keepNewest(newest);
    // With a 100 ms interval and the last delivery 40 ms ago, holdBack arms the hold timer for the
    // remaining 60 ms.
    if (std::chrono::steady_clock::now() - m_lastDelivery < m_minimumInterval)
        holdBack();
    else
        deliverNewest();
}

void PipeWireDisplayStream::handleHoldTimer() {
    // The flag is checked because a delivery may have run since the timer was armed, or the buffer
    // may have been removed.
    if (m_deliveryDue && m_newest && m_state == State::streaming)
        deliverNewest();
}

void PipeWireDisplayStream::handleRemovedBuffer(pw_buffer* buffer) {
    // Reading m_newest without the mutex is sound here, since only this thread changes it. Other
    // buffers are already back with PipeWire.
    if (buffer != m_newest)
        return;
    const std::lock_guard lock(m_newestMutex);
    m_newest = nullptr;
    m_deliveryDue = false;
}

void PipeWireDisplayStream::handleStillTimer() {
    // Reported only when no image is waiting for delivery. Each delivery re-arms this timer, so it
    // fires only after a quiet period.
    if (!m_deliveryDue && m_state == State::streaming && m_callbacks.onStill)
        m_callbacks.onStill();
}

// The newest image replaces the one kept before, which goes back to PipeWire once no reader can reach it. The
// compositor draws into the other buffers meanwhile, and nothing is copied.
void PipeWireDisplayStream::keepNewest(pw_buffer* buffer) {
    pw_buffer* previous = nullptr;
    {
        const std::lock_guard lock(m_newestMutex);
        // Swapped under the mutex, so readArea never reaches the previous buffer after it is
        // returned. The queueing happens outside the lock.
        previous = std::exchange(m_newest, buffer);
    }
    if (previous)
        pw_stream_queue_buffer(m_stream, previous);
}

void PipeWireDisplayStream::releaseNewest() {
    // The due flag is cleared first, so the hold timer cannot deliver a null buffer.
    m_deliveryDue = false;
    keepNewest(nullptr);
}

void PipeWireDisplayStream::deliverNewest() {
    m_deliveryDue = false;
    // Frames come only when the screen changes: without one for two intervals, it stands still.
    timespec stillAfter =
        toTimespec(std::max<std::chrono::nanoseconds>(2 * m_minimumInterval, std::chrono::seconds(1)));
    // A one-shot relative timeout, pushed back by each delivery.
    pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_stillTimer, &stillAfter, nullptr, false);
    if (!m_callbacks.onImage)
        return;
    const spa_data& data = m_newest->buffer->datas[0];
    const PipeWireMappedData memory(data);
    // An image whose memory cannot be reached is skipped, and m_lastDelivery stays unchanged.
    if (!memory.start())
        return;
    PipeWireImageRows image(m_format.imageIn(data, memory.start()), m_format.isRedFirst());
    // The interval counts from the call itself: mapping a large image takes a varying while before it.
    m_lastDelivery = std::chrono::steady_clock::now();
    m_callbacks.onImage(image);
}

// The newest image is delivered once the interval is over, unless a newer one replaces it before.
void PipeWireDisplayStream::holdBack() {
    if (!m_deliveryDue) {
        // Only the first held image arms the timer; later ones just replace m_newest, which the
        // pending timer then delivers. A delay already due comes out zero or negative, and the 1
        // ns timeout makes it fire at once.
        timespec delay = toTimespec(m_lastDelivery + m_minimumInterval - std::chrono::steady_clock::now());
        timespec soon{0, 1};
        pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_holdTimer,
                             delay.tv_sec > 0 || delay.tv_nsec > 0 ? &delay : &soon, nullptr, false);
    }
    m_deliveryDue = true;
}

void PipeWireDisplayStream::handlePortalClosed() {
    // On the portal's thread: pass it to the PipeWire thread, which alone ends the stream.
    const std::lock_guard lock(m_stateMutex);
    // Set even before a loop exists. connect checks the flag after setup, and releasePortal uses
    // it to avoid keeping a closed session.
    m_portalClosed = true;
    if (!m_loop)
        return;
    // Queued without blocking, so the portal's thread does not wait. end() then runs on the loop's
    // thread.
    pw_loop_invoke(
        pw_thread_loop_get_loop(m_loop),
        [](spa_loop*, bool, uint32_t, const void*, size_t, void* data) {
            static_cast<PipeWireDisplayStream*>(data)->end(
                QStringLiteral("Masaüstü ekran paylaşımını kapattı"));
            return 0;
        },
        0, nullptr, 0, false, this);
}

void PipeWireDisplayStream::end(const QString& reason) {
    State previous;
    {
        const std::lock_guard lock(m_stateMutex);
        previous = m_state;
        // Only a connecting or streaming stream can end. A second report, such as a node removal
        // followed by UNCONNECTED, is ignored.
        if (previous != State::connecting && previous != State::streaming)
            return;
        m_state = State::ended;
        m_endReason = reason;
        m_stateChanged.notify_all();
    }
    releaseNewest();
    // onEnded is called only for a stream that had reached streaming. A failure while connecting
    // reaches the caller through start()'s return value instead.
    if (previous == State::streaming && m_callbacks.onEnded)
        m_callbacks.onEnded(reason);
}
