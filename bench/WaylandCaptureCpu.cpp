// CPU time of watching on Wayland: receives the portal's PipeWire images at one a second and reduces each
// as capture does, for a while, on a screen that changes ten times a second. Run it on a Wayland desktop
// (bench/wayland-capture-cpu.sh runs it on the headless one). Prints the process's CPU time.
#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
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
    running = false;
    changer.join();
    stream.stop();
    std::printf("%d s: %d images received and reduced, CPU %.3f s (%.2f %% of one core)\n", seconds, received,
                used, 100.0 * used / seconds);
    return 0;
}
