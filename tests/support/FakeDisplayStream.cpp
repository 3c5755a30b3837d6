/*
 * FakeDisplay holds the running stream's callbacks and the last image, both under m_lock;
 * FakeDisplayStream's start installs the callbacks and its stop clears them, so show, still and
 * end reach a stream only between those two.
 */
#include "support/FakeDisplayStream.h"

#include "Services/ScreenCapture/PictureAreaReader.h"
#include "Services/ScreenCapture/WholeFrameRows.h"
#include "support/QrImages.h"

void FakeDisplay::show(const QImage& image) {
    std::lock_guard guard(m_lock);
    // With no stream running the image is not kept either.
    if (!m_callbacks.onImage)
        return;
    m_shown = image;
    WholeFrameRows rows(frameOf(image));
    m_callbacks.onImage(rows);
}

void FakeDisplay::still() {
    std::lock_guard guard(m_lock);
    if (m_callbacks.onStill)
        m_callbacks.onStill();
}

void FakeDisplay::end(const QString& reason) {
    std::lock_guard guard(m_lock);
    if (m_callbacks.onEnded)
        m_callbacks.onEnded(reason);
    // Cleared so later images go nowhere until a stream starts again.
    m_callbacks = {};
}

std::optional<Error> FakeDisplayStream::start(Callbacks callbacks, double) {
    m_display->startGate.wait();
    if (m_display->startError)
        return m_display->startError;
    ++m_display->starts;
    // Failed starts return before counting; maxRunning records the highest number of streams
    // running at once.
    m_display->maxRunning = std::max(m_display->maxRunning.load(), ++m_display->running);
    m_running = true;
    std::lock_guard guard(m_display->m_lock);
    m_display->m_callbacks = std::move(callbacks);
    return std::nullopt;
}

void FakeDisplayStream::stop() {
    stopReportingError();
}

std::optional<Error> FakeDisplayStream::stopReportingError() {
    // A second stop returns nothing and leaves `running` alone.
    if (!std::exchange(m_running, false))
        return std::nullopt;
    --m_display->running;
    std::lock_guard guard(m_display->m_lock);
    m_display->m_callbacks = {};
    return m_display->stopError;
}

Frame FakeDisplayStream::readArea(const QRect& area, std::vector<std::uint8_t>& target) {
    std::lock_guard guard(m_display->m_lock);
    // An empty Frame when nothing was shown yet or the area reaches outside the image.
    if (!m_display->m_shown.rect().contains(area))
        return {};
    return PictureAreaReader::copyArea(frameOf(m_display->m_shown), area, target);
}
