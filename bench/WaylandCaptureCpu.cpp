// CPU time of watching on Wayland: receives the portal's PipeWire images at one a second and reduces each
// as capture does, for a while, on a screen that changes ten times a second. Run it on a Wayland desktop
// (bench/wayland-capture-cpu.sh runs it on the headless one). Prints the process's CPU time, and then
// what reading a 600 × 600 rectangle of the screen at full resolution from the stream costs.
#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Milliseconds that each of `count` reads of a 600 × 600 rectangle in the middle of the screen took.
std::vector<double> areaReadTimes(DisplayStream& stream, int count) {
    const QSize size = stream.displaySize();
    const QRect area(size.width() / 2 - 300, size.height() / 2 - 300, 600, 600);
    std::vector<std::uint8_t> target;
    std::vector<double> times;
    for (int turn = 0; turn < count; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        const bool read = !stream.readArea(area, target).isEmpty();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (read)
            times.push_back(took.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    QTemporaryDir folder;
    const CaptureConfiguration configuration = CaptureConfiguration::standard();
    FrameReducer reducer;
    std::atomic<int> images = 0;
    PipeWireDisplayStream stream(
        std::make_shared<RestoreTokenStore>(folder.filePath(QStringLiteral("token"))));
    DisplayStream::Callbacks callbacks;
    std::vector<std::uint8_t> reduced;
    callbacks.onImage = [&](ImageRows& image) {
        const auto size = configuration.scaledSize(image.width(), image.height());
        reducer.reduceInto(image, int(size.width), int(size.height), reduced);
        ++images;
    };
    if (const auto error = stream.start(callbacks, configuration.minimumFrameInterval())) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(error->localizedDescription));
        return 1;
    }
    std::atomic<bool> running = true;
    std::thread changer([&] {
        const char* colours[] = {"#205080", "#802050", "#508020"};
        for (int turn = 0; running; ++turn) {
            QProcess swaymsg;
            swaymsg.start(QStringLiteral("swaymsg"),
                          {QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("bg"),
                           QLatin1String(colours[turn % 3]), QStringLiteral("solid_color")});
            swaymsg.waitForFinished();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = cpuSeconds() - before;
    const int received = images;
    const std::vector<double> reads = areaReadTimes(stream, 200);
    running = false;
    changer.join();
    stream.stop();
    std::printf("%d s: %d images received and reduced, CPU %.3f s (%.2f %% of one core)\n", seconds, received,
                used, 100.0 * used / seconds);
    if (reads.empty()) {
        std::fprintf(stderr, "no 600 × 600 rectangle could be read\n");
        return 1;
    }
    std::printf("600 × 600 rectangle read at full resolution (%zu reads): median %.3f ms, max %.3f ms\n",
                reads.size(), reads[reads.size() / 2], reads.back());
    return 0;
}
