#include "Services/ScreenCapture/ScreenCaptureManager.h"

#include "Services/ScreenCapture/CaptureError.h"
#include "Services/ScreenCapture/DisplayAreaReader.h"
#include "Services/ScreenCapture/FrameHash.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "Utilities/Log.h"
#include "Utilities/ProcessMemory.h"

#include <algorithm>

struct ScreenCaptureManager::Session {
    enum class Phase { starting, running, ended };

    Session(std::unique_ptr<DisplayStream> displayStream, std::uint64_t sessionGeneration)
        : stream(std::move(displayStream))
        , generation(sessionGeneration) {}
    ~Session() { stream->stop(); } // harmless when stopped; no callback runs once it returns

    const std::unique_ptr<DisplayStream> stream;
    const std::uint64_t generation;
    Phase phase = Phase::starting; // under m_sessionLock
    QString endReason;             // under m_sessionLock: why it ended while starting

    // Used only on the stream's image thread.
    FrameReducer reducer;
    std::optional<std::uint64_t> lastAcceptedHash;
};

namespace {

// The organisation part of the application id ("io.sorvane") followed by "capture.samples".
QString sampleQueueName() {
    const QStringList parts = QString::fromLatin1(Log::subsystem).split(QLatin1Char('.'));
    return parts.mid(0, 2).join(QLatin1Char('.')) + QStringLiteral(".capture.samples");
}

} // namespace

ScreenCaptureManager::ScreenCaptureManager(CaptureConfiguration configuration, StreamFactory makeStream)
    : m_configuration(configuration)
    , m_makeStream(std::move(makeStream))
    , m_samples(sampleQueueName()) {}

ScreenCaptureManager::~ScreenCaptureManager() {
    std::lock_guard lifecycle(m_lifecycle);
    takeCurrentSession().reset(); // stops its stream
    m_deliveringGeneration = 0;
}

bool ScreenCaptureManager::isCapturing() const {
    std::lock_guard lock(m_sessionLock);
    return m_current && m_current->phase == Session::Phase::running;
}

std::optional<Error> ScreenCaptureManager::start() {
    std::lock_guard lifecycle(m_lifecycle);
    if (isCapturing())
        return std::nullopt;
    if (!m_samples.isCurrentThread())
        m_samples.drain(); // a frame that the last stop left being searched finishes first

    auto session = std::make_shared<Session>(m_makeStream(), ++m_lastGeneration);
    {
        std::lock_guard lock(m_sessionLock);
        m_current = session;
    }
    m_deliveringGeneration = session->generation;
    std::optional<Error> error =
        session->stream->start(callbacksFor(*session), m_configuration.minimumFrameInterval());
    if (!error)
        error = finishStarting(*session);
    if (error) {
        takeCurrentSession();
        m_deliveringGeneration = 0;
        return error;
    }

    const QSize display = session->stream->displaySize();
    const CaptureConfiguration::Size size = m_configuration.scaledSize(display.width(), display.height());
    qCInfo(Log::capture()).noquote() << QStringLiteral("Ekran yakalama başladı (%1x%2, kare %3x%4)")
                                            .arg(display.width())
                                            .arg(display.height())
                                            .arg(size.width)
                                            .arg(size.height);
    return std::nullopt;
}

void ScreenCaptureManager::stop() {
    std::lock_guard lifecycle(m_lifecycle);
    const std::shared_ptr<Session> session = takeCurrentSession();
    if (!session)
        return;
    const std::optional<Error> error = session->stream->stopReportingError();
    m_deliveringGeneration = 0; // frames still waiting are dropped; the one being handed over may finish
    m_samples.submit([this] { giveBackIdleMemory(); });
    if (error)
        qCCritical(Log::capture()).noquote()
            << QStringLiteral("Durdurma hatası: %1").arg(error->localizedDescription);
    qCInfo(Log::capture()).noquote() << QStringLiteral("Ekran yakalama durdu");
}

// Takes the current session away and marks it ended, so that its stream's own end goes unnoticed.
std::shared_ptr<ScreenCaptureManager::Session> ScreenCaptureManager::takeCurrentSession() {
    std::lock_guard lock(m_sessionLock);
    if (m_current)
        m_current->phase = Session::Phase::ended;
    return std::move(m_current);
}

DisplayStream::Callbacks ScreenCaptureManager::callbacksFor(Session& session) {
    // The session owns the stream and stops it before it goes away, so it outlives every callback.
    return {
        [this, &session](ImageRows& image) { handleImage(session, image); },
        [this, &session](const QString& reason) { handleEnded(session, reason); },
        [this] { m_samples.submit([this] { giveBackIdleMemory(); }); }, // after the frames waiting
    };
}

std::optional<Error> ScreenCaptureManager::finishStarting(Session& session) {
    std::lock_guard lock(m_sessionLock);
    if (session.phase == Session::Phase::ended)
        return endedWhileStartingError(session.endReason);
    session.phase = Session::Phase::running;
    return std::nullopt;
}

void ScreenCaptureManager::handleEnded(Session& session, const QString& reason) {
    std::shared_ptr<Session> ended;
    std::uint64_t generation = session.generation;
    {
        std::lock_guard lock(m_sessionLock);
        const Session::Phase phase = std::exchange(session.phase, Session::Phase::ended);
        if (phase == Session::Phase::starting)
            session.endReason = reason; // start() fails with it
        if (phase != Session::Phase::running || m_current.get() != &session)
            return;
        ended = std::move(m_current);
    }
    qCCritical(Log::capture()).noquote() << QStringLiteral("Akış hatayla durdu: %1").arg(reason);
    m_deliveringGeneration.compare_exchange_strong(generation, 0);
    // Torn down on the sample thread: a stream cannot be stopped from its own thread.
    m_samples.submit([ended] { ended->stream->stop(); });
    if (onEnded)
        onEnded(reason);
}

// Each frame is reduced into memory of its own, given back as soon as the frame is found idle or has been
// handled: between frames no frame-sized buffer stays resident.
void ScreenCaptureManager::handleImage(Session& session, ImageRows& image) {
    if (image.width() <= 0 || image.height() <= 0 || !reserveSlot())
        return;
    auto buffer = std::make_shared<FrameBuffer>();
    const CaptureConfiguration::Size size = m_configuration.scaledSize(image.width(), image.height());
    // Reduced straight into the buffer that waits for delivery: no second copy of the frame is kept.
    const Frame reduced =
        session.reducer.reduceInto(image, int(size.width), int(size.height), buffer->pixels);
    const std::uint64_t hash = reduced.isEmpty() ? 0 : frameHash(reduced);
    if (reduced.isEmpty() || session.lastAcceptedHash == hash) {
        releaseSlot(); // idle: the screen has not changed since the last frame
        return;
    }
    session.lastAcceptedHash = hash;
    buffer->width = reduced.width;
    buffer->height = reduced.height;
    buffer->display = QSize(image.width(), image.height());
    m_samples.submit([this, generation = session.generation, buffer] {
        deliver(generation, *buffer);
        buffer->pixels.release();
        releaseSlot();
    });
}

// The session is held while its frame is handled, so its stream stays there to be read even if a stop
// comes meanwhile (the stream then reads nothing).
void ScreenCaptureManager::deliver(std::uint64_t generation, const FrameBuffer& frame) {
    if (generation != m_deliveringGeneration || !onFrame)
        return;
    const Frame image{frame.pixels.data(), frame.width, frame.height, std::ptrdiff_t(frame.width) * 4};
    const std::shared_ptr<Session> session = sessionOf(generation);
    if (!session) {
        onFrame({image, nullptr});
        return;
    }
    DisplayAreaReader native(*session->stream, QSize(frame.width, frame.height), frame.display);
    onFrame({image, &native});
}

std::shared_ptr<ScreenCaptureManager::Session>
ScreenCaptureManager::sessionOf(std::uint64_t generation) const {
    std::lock_guard lock(m_sessionLock);
    return m_current && m_current->generation == generation ? m_current : nullptr;
}

// The detection needs its working memory only while the screen changes.
void ScreenCaptureManager::giveBackIdleMemory() {
    ProcessMemory::returnFreeMemory();
}

// A frame may wait for delivery only while fewer than `queueDepth` (at least one) are waiting.
bool ScreenCaptureManager::reserveSlot() {
    std::lock_guard lock(m_slotLock);
    if (m_framesWaiting >= std::max<std::int64_t>(m_configuration.queueDepth, 1))
        return false;
    ++m_framesWaiting;
    return true;
}

void ScreenCaptureManager::releaseSlot() {
    std::lock_guard lock(m_slotLock);
    --m_framesWaiting;
}
