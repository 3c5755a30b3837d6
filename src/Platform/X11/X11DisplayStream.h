#pragma once

#include "Services/ScreenCapture/DisplayStream.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class X11Connection;
class X11ScreenGrabber;

// The X11 display stream: a thread of its own hands over a picture of the first monitor once per interval,
// read strip by strip as the receiver asks for its rows (start() reads a first strip, so a screen that
// cannot be read fails the start); while the server reports that nothing was drawn, it hands over nothing,
// and the first drawing after such a still spell brings a picture at once rather than at the next tick.
// A change of the monitor's size, or of which monitor is first (also among monitors that clients set with
// RandR 1.5), is followed without a break. The connection breaking, or no monitor left, ends the stream with
// the reason. A rectangle of the monitor is read again over a connection of its own, so that it never waits
// for the picture being taken.
class X11DisplayStream final : public DisplayStream {
public:
    explicit X11DisplayStream(QString display = {}); // DISPLAY when empty
    ~X11DisplayStream() override;

    std::optional<Error> start(Callbacks callbacks, double minimumInterval) override;
    void stop() override;
    std::optional<Error> stopReportingError() override;
    QSize displaySize() const override;
    Frame readArea(const QRect& area, std::vector<std::uint8_t>& target) override;

private:
    void run(const Callbacks& callbacks, double minimumInterval);
    // Hands over a picture; tells whether the receiver read it, and in `error` what broke meanwhile.
    bool handOverPicture(const Callbacks& callbacks, std::optional<Error>& error);
    bool followGeometry();
    bool waitForNextPicture(std::chrono::steady_clock::time_point& next, double minimumInterval,
                            const Callbacks& callbacks);
    bool sleepUntil(std::chrono::steady_clock::time_point time) const;

    const QString m_display;
    std::unique_ptr<X11ScreenGrabber> m_grabber; // while streaming; used only by the thread meanwhile
    std::thread m_thread;
    mutable std::mutex m_lock;
    QRect m_monitor;         // under m_lock: the thread follows the monitor's place and size
    bool m_stopping = false; // under m_lock
    int m_stopEvent = -1;    // an eventfd, readable once stop() was called

    std::mutex m_areaLock;                           // held through a whole readArea()
    std::unique_ptr<X11Connection> m_areaConnection; // under m_areaLock: opened by the first readArea()
};
