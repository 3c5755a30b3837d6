// Speed of the per-frame work while watching. Run pinned to one core: `taskset -c 0 sorvane-bench`.

#include "ScreenFrames.h"
#include "Services/Detection/FinderPatternScanner.h"
#include "Services/Detection/LuminanceImage.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "support/QrImages.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

void detectOnDesktop(benchmark::State& state) {
    const ScreenFrames::ScreenFrame frame = ScreenFrames::desktopWithCodes(int(state.range(0)));
    const QRDetectionService detector;
    size_t found = 0;
    for (auto _ : state) {
        const auto codes = detector.detect(frameOf(frame.image));
        found = codes.size();
        benchmark::DoNotOptimize(codes.data());
    }
    state.counters["codes"] = double(found);
    if (found != frame.codes.size())
        state.SkipWithError("not every code was found");
}
BENCHMARK(detectOnDesktop)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A dark theme full of light text: the finder scan meets more edges than on a light page.
void detectOnDarkDesktopWithoutCodes(benchmark::State& state) {
    const QImage image = ScreenFrames::desktopWithCodes(0, true).image;
    const QRDetectionService detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.detect(frameOf(image)).data());
}
BENCHMARK(detectOnDarkDesktopWithoutCodes)->Unit(benchmark::kMillisecond);

void luminanceOf1080p(benchmark::State& state) {
    const QImage image = ScreenFrames::desktopWithCodes(0).image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LuminanceImage(frameOf(image)).data());
}
BENCHMARK(luminanceOf1080p)->Unit(benchmark::kMillisecond);

void finderPatternScanOf1080p(benchmark::State& state) {
    const LuminanceImage image(frameOf(ScreenFrames::desktopWithCodes(0).image));
    for (auto _ : state)
        benchmark::DoNotOptimize(FinderPatternScanner::candidateRegions(image).data());
    state.counters["patterns"] = double(FinderPatternScanner::findPatterns(image).size());
    state.counters["regions"] = double(FinderPatternScanner::candidateRegions(image).size());
}
BENCHMARK(finderPatternScanOf1080p)->Unit(benchmark::kMillisecond);

void reduce4KTo1080p(benchmark::State& state) {
    const QImage image = ScreenFrames::desktop4K();
    FrameReducer reducer;
    for (auto _ : state)
        benchmark::DoNotOptimize(reducer.reduce(frameOf(image), 1920, 1080).pixels);
}
BENCHMARK(reduce4KTo1080p)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
