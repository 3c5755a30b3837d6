#pragma once

#include "Services/ScreenCapture/DisplayStream.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The headless Wayland desktop that tools/headless-wayland/headless-wayland.sh started for this test.
namespace WaylandDesktop {

// A process the desktop started ("xdg-desktop-portal-wlr"), or 0.
qint64 processId(const QString& name);
// How often `text` occurs in one of the desktop's logs ("xdpw.log").
int countInLog(const QString& log, const QByteArray& text);
// Runs swaymsg with the arguments; true when it succeeded.
bool swaymsg(const QStringList& arguments);
// The size in pixels of the desktop's output (its current mode); empty when sway did not say.
QSize outputSize();

} // namespace WaylandDesktop

// Changes the background colour of the desktop's output every `period` on a thread of its own, so that the
// screen keeps changing.
class ChangingScreen {
public:
    explicit ChangingScreen(std::chrono::milliseconds period);
    ~ChangingScreen();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

// Collects what a display stream delivers, from whatever thread it delivers on.
class StreamRecorder {
public:
    using Clock = std::chrono::steady_clock;

    DisplayStream::Callbacks callbacks(std::function<void(const Frame&)> inspect = {});

    // Waits (up to `timeout`) until the recorder has seen `count` images, or the stream ended.
    bool waitForImages(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(60));

    std::vector<Clock::time_point> imageTimes() const;
    QString endReason() const;
    int stills() const; // still spells the stream reported
    int width() const;
    int height() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
    int m_width = 0, m_height = 0;
    bool m_ended = false;
    int m_stills = 0;
    QString m_endReason;
};
