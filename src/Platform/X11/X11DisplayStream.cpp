#include "Platform/X11/X11DisplayStream.h"

#include "Platform/X11/X11ImageRows.h"
#include "Platform/X11/X11ScreenGrabber.h"

#include <algorithm>
#include <pthread.h>

X11DisplayStream::X11DisplayStream(QString display)
    : m_display(std::move(display)) {}

X11DisplayStream::~X11DisplayStream() {
    stop();
}

std::optional<Error> X11DisplayStream::start(Callbacks callbacks, double minimumInterval) {
    if (m_grabber)
        return std::nullopt;
    Error error;
    std::unique_ptr<X11ScreenGrabber> grabber = X11ScreenGrabber::open(m_display, &error);
    if (!grabber)
        return error;
    X11ImageRows probe(*grabber);
    if (probe.rows(0, 1).isEmpty())
        return probe.error();
    m_grabber = std::move(grabber);
    m_size = m_grabber->area().size();
    m_stopping = false;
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
    m_wakeUp.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (!m_grabber)
        return std::nullopt;
    std::optional<Error> error = m_grabber->close();
    m_grabber.reset();
    return error;
}

QSize X11DisplayStream::displaySize() const {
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
        if (!error && !waitUntilNextGrab(next, minimumInterval))
            return;
    }
    std::lock_guard lock(m_lock);
    if (!m_stopping && callbacks.onEnded)
        callbacks.onEnded(error->localizedDescription);
}

bool X11DisplayStream::handOverPicture(const Callbacks& callbacks, std::optional<Error>& error) {
    X11ImageRows picture(*m_grabber);
    if (callbacks.onImage)
        callbacks.onImage(picture);
    error = picture.error() ? picture.error() : m_grabber->brokenConnection();
    return picture.wasRead();
}

// Waits for the next tick (never catching up on missed ones); false when stop() came first.
bool X11DisplayStream::waitUntilNextGrab(std::chrono::steady_clock::time_point& next,
                                         double minimumInterval) {
    next = std::max(next + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(minimumInterval)),
                    std::chrono::steady_clock::now());
    std::unique_lock lock(m_lock);
    return !m_wakeUp.wait_until(lock, next, [this] { return m_stopping; });
}
