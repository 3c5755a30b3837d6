#pragma once

#include "Services/ScreenCapture/DisplayStream.h"

#include <QImage>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

// The platform's display at the OS boundary, shared by every stream a test hands out. It hands the images the
// test shows it to the running stream, on the showing thread, and counts the streams started and running (at
// most one should run at any time). show(), still(), end() and the counters may be used from any thread; set
// the errors and the gate before the streams start.
class FakeDisplay {
public:
    explicit FakeDisplay(QSize size = {1920, 1080})
        : size(size) {}

    const QSize size;
    std::optional<Error> startError, stopError; // what the streams' start and stop report
    std::shared_future<void> startGate = std::async(std::launch::deferred, [] {}).share(); // start waits
    std::atomic<int> starts = 0, running = 0, maxRunning = 0;

    // To the running stream, if any: a new image, the screen standing still, the stream ending by itself.
    void show(const QImage& image);
    void still();
    void end(const QString& reason);

private:
    friend class FakeDisplayStream;
    std::mutex m_lock;
    DisplayStream::Callbacks m_callbacks; // of the running stream
    QImage m_shown;                       // the image shown last
};

// A stream of a FakeDisplay: starts, stops and reports as the display is told to.
class FakeDisplayStream : public DisplayStream {
public:
    explicit FakeDisplayStream(std::shared_ptr<FakeDisplay> display)
        : m_display(std::move(display)) {}

    std::optional<Error> start(Callbacks callbacks, double minimumInterval) override;
    void stop() override;
    std::optional<Error> stopReportingError() override;
    QSize displaySize() const override { return m_display->size; }
    // Of the image shown last.
    Frame readArea(const QRect& area, std::vector<std::uint8_t>& target) override;

private:
    std::shared_ptr<FakeDisplay> m_display;
    bool m_running = false;
};
