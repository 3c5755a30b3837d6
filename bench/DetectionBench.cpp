#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameReducer.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

QImage screenLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 245));
    return image;
}

Frame frameOf(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

void detectWithoutCodes(benchmark::State& state) {
    const QImage image = screenLike({1920, 1080});
    const QRDetectionService detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.detect(frameOf(image)));
}
BENCHMARK(detectWithoutCodes)->Unit(benchmark::kMillisecond);

void reduce4KTo1080p(benchmark::State& state) {
    const QImage image = screenLike({3840, 2160});
    FrameReducer reducer;
    for (auto _ : state)
        benchmark::DoNotOptimize(reducer.reduce(frameOf(image), 1920, 1080));
}
BENCHMARK(reduce4KTo1080p)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
