// Speed of the per-frame work while watching. Run pinned to one core: `taskset -c 0 sorvane-bench`.

#include "NativeImageReader.h"
#include "ScreenFrames.h"
#include "Services/Detection/FinderPatternScanner.h"
#include "Services/Detection/LuminanceImage.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/Detection/TinyCodeLeads.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "support/HostileFrames.h"
#include "support/QrImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <vector>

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

// What a frame reduced from a larger display costs beyond the search: the scan for codes too small to read
// in it, on a dark 4K desktop of text reduced to 1920 × 1080.
void tinyCodeLeadsOnReduced4KDesktop(benchmark::State& state) {
    const QImage desktop = ScreenFrames::desktop4K();
    FrameReducer reducer;
    const LuminanceImage image(reducer.reduce(frameOf(desktop), 1920, 1080));
    size_t leads = 0;
    for (auto _ : state)
        leads = TinyCodeLeads::find(image, 8).size();
    state.counters["leads"] = double(leads);
}
BENCHMARK(tinyCodeLeadsOnReduced4KDesktop)->Unit(benchmark::kMillisecond);

// The processor time the calling thread has used, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Frames made to be expensive: whatever a frame shows, its search must stay within a quarter of a second of
// processor time, so the slowest search fails the benchmark beyond that.
void detectOnHostileFrame(benchmark::State& state, QImage (*make)()) {
    const QImage image = make();
    const QRDetectionService detector;
    size_t found = 0;
    double slowest = 0;
    for (auto _ : state) {
        const double start = threadMilliseconds();
        found = detector.detect(frameOf(image)).size();
        slowest = std::max(slowest, threadMilliseconds() - start);
    }
    state.counters["codes"] = double(found);
    state.counters["slowest_ms"] = slowest;
    if (slowest > 250)
        state.SkipWithError("a search took longer than 250 ms");
}

// A 4K screen tiled with codes of 2 px modules off the reduction's grid: every one too small to read in the
// reduced frame, every one a lead for a look at the screen's own pixels. The looks per frame are bounded,
// so the search must stay within the same quarter of a second.
void detectWithSecondLooksOnTinyCodeGrid(benchmark::State& state) {
    const QImage code = makeQrImage(QStringLiteral("https://example.com/grid"), {.moduleSize = 2});
    std::vector<Placed> codes;
    for (int y = 1; y + code.height() < 2160; y += code.height() + 25)
        for (int x = 1; x + code.width() < 3840; x += code.width() + 25)
            codes.push_back({code, {x, y}});
    ScreenFrames::ScreenFrame frame;
    frame.native = composeFrame({3840, 2160}, codes);
    frame.nativeSize = frame.native.size();
    FrameReducer reducer;
    const Frame reduced = reducer.reduce(frameOf(frame.native), 1920, 1080);
    frame.image =
        QImage(reduced.pixels, reduced.width, reduced.height, int(reduced.bytesPerRow), QImage::Format_RGB32)
            .copy();
    const QRDetectionService detector;
    size_t found = 0;
    int looks = 0;
    double slowest = 0;
    for (auto _ : state) {
        NativeImageReader native(frame);
        const double start = threadMilliseconds();
        found = detector.detect(frameOf(frame.image), &native).size();
        slowest = std::max(slowest, threadMilliseconds() - start);
        looks = native.reads();
    }
    state.counters["codes"] = double(found);
    state.counters["looks"] = looks;
    state.counters["slowest_ms"] = slowest;
    if (slowest > 250)
        state.SkipWithError("a search took longer than 250 ms");
}
BENCHMARK(detectWithSecondLooksOnTinyCodeGrid)->Unit(benchmark::kMillisecond);
// Dark lines across the image every `period` rows, as a terminal leaves between its character cells.
QImage withSeams(QImage image, int period) {
    QPainter painter(&image);
    for (int y = period - 1; y < image.height(); y += period)
        painter.fillRect(0, y, image.width(), 1, Qt::black);
    return image;
}

void registerHostileFrames() {
    const auto add = [](const std::string& name, QImage (*make)()) {
        benchmark::RegisterBenchmark(("detectOnHostileFrame/" + name).c_str(), detectOnHostileFrame, make)
            ->Unit(benchmark::kMillisecond);
    };
    add("finderPatterns170", [] { return HostileFrames::finderPatternFlood(170); });
    add("finderPatterns448", [] { return HostileFrames::finderPatternFlood(448); });
    add("finderPatterns880", [] { return HostileFrames::finderPatternFlood(880); });
    add("finderPatterns1856", [] { return HostileFrames::finderPatternFlood(1856); });
    add("finderPatterns4263", [] { return HostileFrames::finderPatternFlood(4263); });
    // Grey on grey across the decoder's threshold, and stretched to three times their width.
    add("finderPatterns880Grey", [] {
        return HostileFrames::finderPatternFlood(880, {"#787878", "#888888"});
    });
    add("finderPatterns880Stretched", [] { return HostileFrames::finderPatternFlood(880, {.stretch = 3}); });
    // Large patterns cut by seams and merging with dark lines: each group gets the look through seams too.
    add("finderPatterns170Seamed", [] { return withSeams(HostileFrames::finderPatternFlood(170), 17); });
    add("finderPatterns448Seamed", [] { return withSeams(HostileFrames::finderPatternFlood(448), 11); });
    add("smallCodes576", [] { return HostileFrames::codeGrid(576); });
    add("smallCodes144", [] { return HostileFrames::codeGrid(144); });
    add("greyNoise", [] { return HostileFrames::noise(1, false); });
    add("moduleNoise2px", [] { return HostileFrames::noise(2, true); });
    add("moduleNoise3px", [] { return HostileFrames::noise(3, true); });
}

void luminanceOf1080p(benchmark::State& state) {
    const QImage image = ScreenFrames::desktopWithCodes(0).image;
    for (auto _ : state)
        benchmark::DoNotOptimize(LuminanceImage(frameOf(image)).data());
}
BENCHMARK(luminanceOf1080p)->Unit(benchmark::kMillisecond);

void finderPatternScanOf1080p(benchmark::State& state) {
    const LuminanceImage image(frameOf(ScreenFrames::desktopWithCodes(0).image));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FinderPatternScanner::candidateRegions(image, FinderPatternScanner::findPatterns(image)).data());
    state.counters["patterns"] = double(FinderPatternScanner::findPatterns(image).size());
    state.counters["regions"] = double(
        FinderPatternScanner::candidateRegions(image, FinderPatternScanner::findPatterns(image)).size());
}
BENCHMARK(finderPatternScanOf1080p)->Unit(benchmark::kMillisecond);

// The scan that tells how many finder patterns the decoder's first look would meet.
void thresholdPatternScanOf1080p(benchmark::State& state) {
    const LuminanceImage image(frameOf(ScreenFrames::desktopWithCodes(0).image));
    for (auto _ : state)
        benchmark::DoNotOptimize(FinderPatternScanner::findPatterns(image, Edges::threshold).data());
    state.counters["patterns"] = double(FinderPatternScanner::findPatterns(image, Edges::threshold).size());
}
BENCHMARK(thresholdPatternScanOf1080p)->Unit(benchmark::kMillisecond);

// The reductions a watched screen goes through, by the exact paths and by the general filter, beside one
// plain pass over the same source pixels (the least any reduction has to spend reading them).
void reduceTo1080p(benchmark::State& state, int width, int height, FrameReducer::Paths paths) {
    const QImage image = ScreenFrames::desktop4K().scaled(width, height);
    FrameReducer reducer(paths);
    for (auto _ : state)
        benchmark::DoNotOptimize(reducer.reduce(frameOf(image), 1920, 1080).pixels);
}
BENCHMARK_CAPTURE(reduceTo1080p, from4K, 3840, 2160, FrameReducer::Paths::fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reduceTo1080p, from1440p, 2560, 1440, FrameReducer::Paths::fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reduceTo1080p, from4KGeneral, 3840, 2160, FrameReducer::Paths::generalOnly)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reduceTo1080p, from1440pGeneral, 2560, 1440, FrameReducer::Paths::generalOnly)
    ->Unit(benchmark::kMillisecond);

// Adds up the frame's pixels once, as 64-bit words in four independent sums.
void sumOnce(benchmark::State& state, int width, int height) {
    const QImage image = ScreenFrames::desktop4K().scaled(width, height);
    const auto* words = reinterpret_cast<const std::uint64_t*>(image.constBits());
    const std::size_t count = std::size_t(image.sizeInBytes()) / 8;
    for (auto _ : state) {
        std::uint64_t a = 0, b = 0, c = 0, d = 0;
        for (std::size_t i = 0; i + 4 <= count; i += 4) {
            a += words[i];
            b += words[i + 1];
            c += words[i + 2];
            d += words[i + 3];
        }
        benchmark::DoNotOptimize(a + b + c + d);
    }
}
BENCHMARK_CAPTURE(sumOnce, 4K, 3840, 2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sumOnce, 1440p, 2560, 1440)->Unit(benchmark::kMillisecond);

void copyOnce4K(benchmark::State& state) {
    const QImage image = ScreenFrames::desktop4K();
    std::vector<std::uint8_t> copy(image.sizeInBytes());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.constBits(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(copyOnce4K)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    registerHostileFrames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
