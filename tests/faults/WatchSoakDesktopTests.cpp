// 10 000 random start, stop, pause and toggle commands against the whole application on a headless X11
// desktop: the tray menu's callbacks and the hot key's path, with short random pauses, driving the real
// coordinator, capture manager and X11 stream. At no moment may two streams run; at the end the state the
// application shows is the coordinator's, and the stream runs exactly when it watches. A watchdog fails the
// test when nothing moves for 30 seconds.
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "Platform/SessionPlatformServices.h"
#include "StatusBar/StatusBarController.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// How many display streams run at once, and the most there ever were.
struct StreamCount {
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::atomic<int> starts = 0;
};

// The real stream, counted while it runs.
class CountedStream : public DisplayStream {
public:
    CountedStream(std::unique_ptr<DisplayStream> stream, std::shared_ptr<StreamCount> count)
        : m_stream(std::move(stream))
        , m_count(std::move(count)) {}
    ~CountedStream() override { stop(); }

    std::optional<Error> start(Callbacks callbacks, double minimumInterval) override {
        // Counted before the start, so that an overlapping start shows even if it fails.
        enter();
        std::optional<Error> error = m_stream->start(std::move(callbacks), minimumInterval);
        if (error)
            leave();
        return error;
    }
    void stop() override {
        m_stream->stop();
        leave();
    }
    std::optional<Error> stopReportingError() override {
        std::optional<Error> error = m_stream->stopReportingError();
        leave();
        return error;
    }
    QSize displaySize() const override { return m_stream->displaySize(); }

private:
    void enter() {
        m_running = true;
        const int now = ++m_count->running;
        ++m_count->starts;
        for (int most = m_count->most; now > most && !m_count->most.compare_exchange_weak(most, now);) {
        }
    }
    void leave() {
        if (m_running.exchange(false))
            --m_count->running;
    }

    const std::unique_ptr<DisplayStream> m_stream;
    const std::shared_ptr<StreamCount> m_count;
    std::atomic<bool> m_running = false;
};

// Ends the process when `progress` stands still for `limit`: a deadlock fails the run instead of hanging it.
class Watchdog {
public:
    Watchdog(const std::atomic<long>& progress, std::chrono::seconds limit)
        : m_thread([this, &progress, limit] {
            long last = progress;
            auto lastChange = std::chrono::steady_clock::now();
            std::unique_lock lock(m_lock);
            while (!m_done) {
                m_wake.wait_for(lock, std::chrono::milliseconds(500));
                if (progress != last) {
                    last = progress;
                    lastChange = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - lastChange > limit) {
                    std::fprintf(stderr, "watchdog: no progress for %lld s after step %ld; deadlock?\n",
                                 static_cast<long long>(limit.count()), last);
                    std::fflush(stderr);
                    std::_Exit(3);
                }
            }
        }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

TEST(WatchSoak, TenThousandRandomCommandsRunOneCaptureAtATimeAndEndInThePublishedState) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    auto count = std::make_shared<StreamCount>();
    AppDelegate delegate([count] {
        PlatformServices services = makeSessionPlatformServices();
        services.displayStreams = [makeStream = std::move(services.displayStreams), count] {
            return std::make_unique<CountedStream>(makeStream(), count);
        };
        return services;
    });
    delegate.applicationDidFinishLaunching();
    AppEnvironment& environment = *delegate.environment();
    StatusBarController& tray = environment.statusBar();

    const std::vector<std::function<void()>> commands = {[&] { tray.onStart(); },
                                                         [&] { tray.onStop(); },
                                                         [&] { tray.onPause(); },
                                                         [&] { environment.toggleWatching(); },
                                                         [&] { environment.startWatching(); },
                                                         [&] { environment.stopWatching(); },
                                                         [&] {
                                                             environment.pauseWatching();
                                                         }};
    constexpr int steps = 10000;
    std::mt19937 random(20240508);
    std::uniform_int_distribution<std::size_t> pickCommand(0, commands.size() - 1);
    std::uniform_int_distribution<int> pickDelayUs(0, 2000);

    std::atomic<long> progress = 0;
    {
        const Watchdog watchdog(progress, std::chrono::seconds(30));
        for (int step = 0; step < steps; ++step) {
            commands[pickCommand(random)]();
            QElapsedTimer delay;
            delay.start();
            const qint64 delayNs = qint64(pickDelayUs(random)) * 1000;
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            while (delay.nsecsElapsed() < delayNs);
            ASSERT_LE(count->running.load(), 1) << "two captures at step " << step;
            ++progress;
        }

        // Settled: the tray shows the coordinator's state, and the stream runs exactly while it watches.
        auto settled = [&] {
            ++progress;
            const WatchState state = environment.state();
            return tray.state() == state && count->running == (state == WatchState::watching ? 1 : 0);
        };
        EXPECT_TRUE(processEventsUntil(settled, 60000));
        processEventsFor(1000);
        EXPECT_TRUE(settled()) << "state " << int(environment.state()) << ", tray " << int(tray.state())
                               << ", running streams " << count->running;
    }
    EXPECT_LE(count->most.load(), 1);
    // About 150 with a few cores to spare, under 100 while other test desktops load every core (each start
    // takes longer while the commands keep coming). A few dozen still prove the start path was soaked.
    EXPECT_GT(count->starts.load(), 30) << "the commands hardly ever started watching";
    std::cout << count->starts << " stream starts over " << steps << " commands\n";

    // It still works: one more start watches with one stream, and a stop ends it.
    environment.startWatching();
    EXPECT_TRUE(processEventsUntil(
        [&] { return environment.state() == WatchState::watching && count->running == 1; }, 20000));
    environment.stopWatching();
    EXPECT_TRUE(processEventsUntil([&] { return tray.state() == WatchState::stopped && count->running == 0; },
                                   20000));
}

} // namespace
