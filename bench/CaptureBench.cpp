#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11ImageRows.h"
#include "Platform/X11/X11ScreenGrabber.h"
#include "Services/Detection/NativeLook.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/DisplayAreaReader.h"
#include "Services/ScreenCapture/FrameHash.h"
#include "Services/ScreenCapture/FrameReducer.h"

#include <benchmark/benchmark.h>

namespace {

// One frame as the capture manager makes it: read the monitor of DISPLAY strip by strip while reducing it
// to the configured size, fingerprint it for the idle test. bench/capture-bench.sh runs it on desktops of
// several sizes.
void captureReduceAndIdleTest(benchmark::State& state) {
    Error error;
    const auto grabber = X11ScreenGrabber::open({}, &error);
    if (!grabber) {
        state.SkipWithError(error.localizedDescription.toUtf8().constData());
        return;
    }
    const CaptureConfiguration configuration = CaptureConfiguration::standard();
    const auto size = configuration.scaledSize(grabber->area().width(), grabber->area().height());
    FrameReducer reducer;
    std::vector<std::uint8_t> reduced;
    for (auto _ : state) {
        X11ImageRows image(*grabber);
        benchmark::DoNotOptimize(
            frameHash(reducer.reduceInto(image, int(size.width), int(size.height), reduced)));
    }
    state.SetLabel(
        QStringLiteral("%1x%2 -> %3x%4%5")
            .arg(grabber->area().width())
            .arg(grabber->area().height())
            .arg(size.width)
            .arg(size.height)
            .arg(grabber->usesSharedMemory() ? QStringLiteral(", MIT-SHM") : QStringLiteral(", no SHM"))
            .toStdString());
}
BENCHMARK(captureReduceAndIdleTest)->Unit(benchmark::kMillisecond);

// The size the configuration reduces the display's images to.
QSize frameSize(QSize display) {
    const auto size = CaptureConfiguration::standard().scaledSize(display.width(), display.height());
    return {int(size.width), int(size.height)};
}

// One look at the display's own pixels under a 100 × 100 px part of the reduced frame (a lead as large as
// a version 10 code's): the rectangle grabbed again and searched. A code shown there (from 800, 600 on on a
// 4K desktop, as bench/capture-bench.sh does) is counted.
void secondLook(benchmark::State& state) {
    X11DisplayStream stream;
    if (const auto error = stream.start({}, 1.0)) {
        state.SkipWithError(error->localizedDescription.toUtf8().constData());
        return;
    }
    DisplayAreaReader reader(stream, frameSize(stream.displaySize()), stream.displaySize());
    std::vector<std::uint8_t> pixels;
    size_t codes = 0;
    for (auto _ : state)
        codes = NativeLook::read(reader, QRect(400, 300, 100, 100), pixels).size();
    state.counters["codes"] = double(codes);
    state.SetLabel(QStringLiteral("%1x%2")
                       .arg(stream.displaySize().width())
                       .arg(stream.displaySize().height())
                       .toStdString());
    stream.stop();
}
BENCHMARK(secondLook)->Unit(benchmark::kMillisecond);

void idleTestOf1080p(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(1920 * 1080 * 4, 0x7f);
    for (auto _ : state)
        benchmark::DoNotOptimize(frameHash(Frame{pixels.data(), 1920, 1080, 1920 * 4}));
}
BENCHMARK(idleTestOf1080p)->Unit(benchmark::kMillisecond);

} // namespace
