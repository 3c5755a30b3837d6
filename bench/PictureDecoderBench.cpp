// The work `sorvane scan` spends on one JPEG picture: the most that a progressive picture within the limit
// on pixels times scans costs, and the refusal of one with thousands of scans, stray bytes before each.
#include "CommandLine/PictureDecoder.h"
#include "support/ProgressiveJpeg.h"
#include "support/QrImages.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void decode(benchmark::State& state, const QByteArray& jpeg) {
    if (jpeg.isEmpty()) {
        state.SkipWithError("the JPEG picture could not be written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureDecoder::decode(jpeg));
}

// A square picture of as many pixels as the limit allows at `scans` scans (from 32 on, within Qt's own
// allocation limit of 128 MB).
void decodeLargestAllowed(benchmark::State& state) {
    const int scans = int(state.range(0));
    const int side = int(std::sqrt(double(PictureDecoder::maxJpegScanPixels) / scans));
    const QImage picture = composeFrame({side, side}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}});
    decode(state, progressiveJpeg(picture, scans));
}
BENCHMARK(decodeLargestAllowed)->Arg(32)->Arg(PictureDecoder::maxJpegScans)->Unit(benchmark::kMillisecond);

void refuseStuffedScans(benchmark::State& state) {
    const QImage picture = composeFrame({400, 300}, {{makeQrImage(QStringLiteral("tel:42")), {40, 40}}});
    decode(state, progressiveJpeg(picture, 5000, QByteArrayLiteral("\xff\x00")));
}
BENCHMARK(refuseStuffedScans)->Unit(benchmark::kMillisecond);

} // namespace
