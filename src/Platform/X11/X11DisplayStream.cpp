#include "Platform/X11/X11DisplayStream.h"

#include "Platform/X11/X11ImageRows.h"
#include "Platform/X11/X11ScreenGrabber.h"
#include "Services/ScreenCapture/CaptureError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A picture taken on the first drawing after a still spell waits this long, for the drawing to finish.
constexpr auto settleTime = std::chrono::milliseconds(100);

} // namespace

X11DisplayStream::X11DisplayStream(QString display)
    : m_display(std::move(display)) {}

X11DisplayStream::~X11DisplayStream() {
    stop();
    if (m_stopEvent >= 0)
        close(m_stopEvent);
}

std::optional<Error> X11DisplayStream::start(Callbacks callbacks, double minimumInterval) {
    if (m_grabber)
        return std::nullopt;
    if (m_stopEvent < 0 && (m_stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0)
        return captureError(CaptureError::threadUnreachable,
                            QStringLiteral("Yakalama iş parçacığı uyandırılamıyor: %1")
                                .arg(QString::fromStdString(std::generic_category().message(errno))));
    Error error;
    std::unique_ptr<X11ScreenGrabber> grabber = X11ScreenGrabber::open(m_display, &error);
    if (!grabber)
        return error;
    X11ImageRows probe(*grabber);
    if (probe.rows(0, 1).isEmpty())
        return probe.error();
    m_grabber = std::move(grabber);
    {
        std::lock_guard lock(m_lock);
        m_size = m_grabber->area().size();
        m_stopping = false;
    }
    m_thread = std::thread(
        [this, callbacks = std::move(callbacks), minimumInterval] { run(callbacks, minimumInterval); });
    return std::nullopt;
}

void X11DisplayStream::stop() {
    stopReportingError();
}

std::optional<Error> X11DisplayStream::stopReportingError() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    std::uint64_t count = 1;
    if (m_thread.joinable()) {
        [[maybe_unused]] const ssize_t written = write(m_stopEvent, &count, sizeof count);
        m_thread.join();
        [[maybe_unused]] const ssize_t read = ::read(m_stopEvent, &count, sizeof count); // for a next start
    }
    if (!m_grabber)
        return std::nullopt;
    std::optional<Error> error = m_grabber->close();
    m_grabber.reset();
    return error;
}

QSize X11DisplayStream::displaySize() const {
    std::lock_guard lock(m_lock);
    return m_size;
}

void X11DisplayStream::run(const Callbacks& callbacks, double minimumInterval) {
    pthread_setname_np(pthread_self(), "capture.x11");
    auto next = std::chrono::steady_clock::now();
    std::optional<Error> error;
    bool pictureOwed = true; // the first one after the start, and one that was not read
    while (!error) {
        if (pictureOwed || m_grabber->hasChangedSinceLastGrab())
            pictureOwed = !handOverPicture(callbacks, error);
        if (!error && !waitForNextPicture(next, minimumInterval, callbacks))
            return;
    }
    std::lock_guard lock(m_lock);
    if (!m_stopping && callbacks.onEnded)
        callbacks.onEnded(error->localizedDescription);
}

// A monitor that changed size (or a new first monitor) is followed: the pictures take the new size. A read
// that failed because the screen changed under it is tried again at the new size.
bool X11DisplayStream::handOverPicture(const Callbacks& callbacks, std::optional<Error>& error) {
    followGeometry();
    X11ImageRows picture(*m_grabber);
    if (callbacks.onImage)
        callbacks.onImage(picture);
    error = picture.error() ? picture.error() : m_grabber->brokenConnection();
    if (error && !m_grabber->brokenConnection() && followGeometry()) {
        error.reset();
        return false;
    }
    return picture.wasRead();
}

bool X11DisplayStream::followGeometry() {
    if (!m_grabber->followGeometry())
        return false;
    std::lock_guard lock(m_lock);
    m_size = m_grabber->area().size();
    return true;
}

// Waits for the next tick (never catching up on missed ones) and, when nothing was drawn by then, on
// until something is: at most one picture per interval, yet a change after a still spell is seen at once.
// False when stop() came first.
bool X11DisplayStream::waitForNextPicture(Clock::time_point& next, double minimumInterval,
                                          const Callbacks& callbacks) {
    next = std::max(
        next + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minimumInterval)),
        Clock::now());
    if (!sleepUntil(next))
        return false;
    if (m_grabber->hasChangedSinceLastGrab())
        return true;
    if (callbacks.onStill)
        callbacks.onStill();
    if (!m_grabber->waitUntilDrawn(m_stopEvent))
        return false;
    next = Clock::now() + settleTime;
    return sleepUntil(next);
}

// False when stop() came first.
bool X11DisplayStream::sleepUntil(Clock::time_point time) const {
    pollfd stopEvent{m_stopEvent, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(time - Clock::now()).count();
        if (left <= 0)
            return true;
        if (poll(&stopEvent, 1, int(std::min<long long>(left, INT_MAX))) > 0)
            return false;
    }
}
