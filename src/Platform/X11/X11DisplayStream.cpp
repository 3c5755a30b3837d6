#include "Platform/X11/X11DisplayStream.h"

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11ImageRows.h"
#include "Platform/X11/X11ScreenGrabber.h"
#include "Services/ScreenCapture/CaptureError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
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
        m_monitor = m_grabber->area();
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
    {
        std::lock_guard areaLock(m_areaLock);
        m_areaConnection.reset();
    }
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
    return m_monitor.size();
}

// Nothing while stopping or stopped, nor for an area beyond the monitor.
Frame X11DisplayStream::readArea(const QRect& area, std::vector<std::uint8_t>& target) {
    QRect onScreen;
    {
        std::lock_guard lock(m_lock);
        if (m_stopping || !QRect(QPoint(0, 0), m_monitor.size()).contains(area))
            return {};
        onScreen = area.translated(m_monitor.topLeft());
    }
    std::lock_guard areaLock(m_areaLock);
    Error error;
    if (!m_areaConnection && !(m_areaConnection = X11Connection::open(m_display, &error)))
        return {};
    xcb_connection_t* c = m_areaConnection->get();
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_areaConnection->root(),
                                          std::int16_t(onScreen.x()), std::int16_t(onScreen.y()),
                                          std::uint16_t(onScreen.width()), std::uint16_t(onScreen.height()),
                                          ~0u),
                            nullptr),
        &std::free);
    const std::size_t bytes = std::size_t(area.width()) * std::size_t(area.height()) * 4;
    if (!image || std::size_t(xcb_get_image_data_length(image.get())) < bytes)
        return {};
    target.assign(xcb_get_image_data(image.get()), xcb_get_image_data(image.get()) + bytes);
    return {target.data(), area.width(), area.height(), std::ptrdiff_t(area.width()) * 4};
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
// that failed because the screen changed under it is tried again at the new size. No monitor left, like a
// broken connection, ends the stream.
bool X11DisplayStream::handOverPicture(const Callbacks& callbacks, std::optional<Error>& error) {
    followGeometry();
    if ((error = m_grabber->unusable()))
        return false;
    X11ImageRows picture(*m_grabber);
    if (callbacks.onImage)
        callbacks.onImage(picture);
    error = picture.error() ? picture.error() : m_grabber->unusable();
    if (error && !m_grabber->unusable() && followGeometry()) {
        error = m_grabber->unusable(); // none when it is tried again
        return false;
    }
    return picture.wasRead();
}

bool X11DisplayStream::followGeometry() {
    if (!m_grabber->followGeometry())
        return false;
    std::lock_guard lock(m_lock);
    m_monitor = m_grabber->area();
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
