// Detection rate on the screen-like reference set: for our detector and for plain zxing-cpp settings to
// compare with, the share of codes found, misread or invented payloads, and the time per reduced frame.
// Run pinned to one core: `taskset -c 0 sorvane-detection-report [--missed]`.
// `--gate` checks our detector alone against the least each part of the set must give (a ctest entry).

#include "NativeImageReader.h"
#include "ScreenFrames.h"
#include "Services/Detection/QRDetectionService.h"
#include "support/QrImages.h"

#include <QGuiApplication>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Detector = std::function<QStringList(const ScreenFrames::ScreenFrame&)>;

struct Tally {
    int codes = 0, found = 0, misread = 0, duplicates = 0;
    int traitCodes[ScreenFrames::traitCount] = {}, traitFound[ScreenFrames::traitCount] = {};
    std::vector<double> milliseconds;
    // Per frame kind, [reduced from a larger screen][holds codes]: frames of one size compared.
    std::vector<double> kindMilliseconds[2][2];
    QStringList missed;
};

bool isReduced(const ScreenFrames::ScreenFrame& frame) {
    return frame.nativeSize.width() > frame.image.width();
}

// Our detector, with a second look at the native screen where the frame was reduced (and `withNative`).
QStringList sorvanePayloads(const ScreenFrames::ScreenFrame& frame, bool withNative,
                            const QRDetectionService& detector = QRDetectionService()) {
    QStringList payloads;
    std::optional<NativeImageReader> native;
    if (withNative && isReduced(frame))
        native.emplace(frame);
    for (const DetectedCode& code : detector.detect(frameOf(frame.image), native ? &*native : nullptr))
        payloads << code.payload;
    return payloads;
}

QStringList zxingPayloads(const ZXing::ImageView& view, const ZXing::DecodeHints& hints) {
    QStringList payloads;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid() && result.contentType() != ZXing::ContentType::Binary && !result.text().empty())
            payloads << QString::fromStdString(result.text());
    }
    return payloads;
}

Detector zxingDetector(ZXing::DecodeHints hints, bool invertedPass) {
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return [hints, invertedPass](const ScreenFrames::ScreenFrame& frame) {
        const QImage& image = frame.image;
        const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                    ZXing::ImageFormat::BGRX, int(image.bytesPerLine()));
        QStringList payloads = zxingPayloads(view, hints);
        if (invertedPass) {
            QImage inverted = image;
            inverted.invertPixels();
            payloads += zxingPayloads({inverted.constBits(), inverted.width(), inverted.height(),
                                       ZXing::ImageFormat::BGRX, int(inverted.bytesPerLine())},
                                      hints);
        }
        return payloads;
    };
}

// The value below which `fraction` of the values lie: 0.5 gives the median.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

double timedRun(const Detector& detector, const ScreenFrames::ScreenFrame& image, QStringList& payloads) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        payloads = detector(image);
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void score(const ScreenFrames::ScreenFrame& frame, QStringList payloads, Tally& tally) {
    for (const ScreenFrames::PlacedCode& code : frame.codes) {
        ++tally.codes;
        const bool found = payloads.removeOne(code.payload);
        tally.found += found;
        for (unsigned t = 0; t < ScreenFrames::traitCount; ++t) {
            if (code.traits & (1u << t)) {
                ++tally.traitCodes[t];
                tally.traitFound[t] += found;
            }
        }
        if (!found)
            tally.missed << QStringLiteral("%1 traits=%2").arg(frame.name).arg(code.traits, 0, 16);
    }
    for (const QString& extra : payloads) {
        const bool placed =
            std::any_of(frame.codes.begin(), frame.codes.end(),
                        [&](const ScreenFrames::PlacedCode& code) { return code.payload == extra; });
        placed ? ++tally.duplicates : ++tally.misread;
    }
}

Tally measure(const Detector& detector, const std::vector<ScreenFrames::ScreenFrame>& frames) {
    Tally tally;
    for (const ScreenFrames::ScreenFrame& frame : frames) {
        QStringList payloads;
        const double ms = timedRun(detector, frame, payloads);
        tally.milliseconds.push_back(ms);
        const bool reduced = frame.nativeSize.width() > frame.image.width();
        tally.kindMilliseconds[reduced][!frame.codes.empty()].push_back(ms);
        score(frame, payloads, tally);
    }
    return tally;
}

// How often reduced frames had their native screen read (or would have, where it was not kept), with codes
// on them and without.
void printSecondLooks(const std::vector<ScreenFrames::ScreenFrame>& frames) {
    int frameCount[2] = {}, looks[2] = {}, framesLooked[2] = {};
    for (const ScreenFrames::ScreenFrame& frame : frames) {
        if (!isReduced(frame))
            continue;
        NativeImageReader native(frame);
        QRDetectionService().detect(frameOf(frame.image), &native);
        const int withCodes = frame.codes.empty() ? 0 : 1;
        ++frameCount[withCodes];
        looks[withCodes] += native.reads();
        framesLooked[withCodes] += native.reads() > 0;
    }
    std::printf("Second looks in reduced frames: %d in %d of %d frames with codes, %d in %d of %d frames "
                "without\n",
                looks[1], framesLooked[1], frameCount[1], looks[0], framesLooked[0], frameCount[0]);
}

void print(const char* name, const Tally& tally, bool details) {
    const auto median = [&](bool reduced, bool codes) {
        return percentile(tally.kindMilliseconds[reduced][codes], 0.5);
    };
    std::printf("%-34s found %4d/%d = %5.1f %%  misread %d  duplicates %d  median %5.1f ms  (90th percentile "
                "%5.1f ms; median without/with codes: screens of 1920 px or less %.1f/%.1f ms, reduced "
                "screens %.1f/%.1f ms)\n",
                name, tally.found, tally.codes, 100.0 * tally.found / std::max(1, tally.codes), tally.misread,
                tally.duplicates, percentile(tally.milliseconds, 0.5), percentile(tally.milliseconds, 0.9),
                median(false, false), median(false, true), median(true, false), median(true, true));
    for (unsigned t = 0; details && t < ScreenFrames::traitCount; ++t)
        std::printf("    %-22s %4d/%-4d = %5.1f %%\n", ScreenFrames::traitName(t), tally.traitFound[t],
                    tally.traitCodes[t], 100.0 * tally.traitFound[t] / std::max(1, tally.traitCodes[t]));
}

// The codes each part of the reference set must give our detector at least: today's counts. A change that
// finds more should raise its count here, so that the gain is kept.
struct GateThreshold {
    const char* set;
    int found;
};
constexpr GateThreshold gateThresholds[] = {
    {"desktops", 227}, {"tiny codes", 35}, {"terminals", 40}, {"awkward codes", 55}};

int leastFound(const char* set) {
    for (const GateThreshold& threshold : gateThresholds) {
        if (qstrcmp(threshold.set, set) == 0)
            return threshold.found;
    }
    return std::numeric_limits<int>::max(); // a part without a count fails until it is given one
}

// Whether one part of the set passes: at least its count found, nothing misread, nothing read where there
// is no code. Prints the part's line.
bool passesGate(const ScreenFrames::FrameSet& set) {
    // A search bounded by its count of work alone, so that what it finds does not depend on the machine.
    const QRDetectionService detector(std::chrono::hours(1));
    Tally tally;
    int codeFree = 0, readOnCodeFree = 0;
    for (const ScreenFrames::ScreenFrame& frame : set.frames) {
        const QStringList payloads = sorvanePayloads(frame, true, detector);
        if (frame.codes.empty()) {
            ++codeFree;
            readOnCodeFree += int(payloads.size());
        }
        score(frame, payloads, tally);
    }
    const int least = leastFound(set.name);
    const bool passed = tally.found >= least && tally.misread == 0 && readOnCodeFree == 0;
    std::printf("%-14s found %d/%d (at least %d), misread %d, read in %d code-free frames %d: %s\n", set.name,
                tally.found, tally.codes, least, tally.misread, codeFree, readOnCodeFree,
                passed ? "passed" : "FAILED");
    if (tally.found > least)
        std::printf("    finds more than its count: raise it to %d in %s\n", tally.found, __FILE__);
    for (const QString& missed : passed ? QStringList() : tally.missed)
        std::printf("    missed %s\n", qPrintable(missed));
    return passed;
}

// Checks every part of the reference set; the exit status for `--gate`.
int gate() {
    bool passed = true;
    for (const ScreenFrames::FrameSet& set : ScreenFrames::referenceSets())
        passed = passesGate(set) && passed;
    return passed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (application.arguments().contains(QStringLiteral("--gate")))
        return gate();
    const bool listMissed = application.arguments().contains(QStringLiteral("--missed"));

    const std::vector<ScreenFrames::ScreenFrame> frames = ScreenFrames::referenceSet();
    int codes = 0, empty = 0;
    for (const auto& frame : frames) {
        codes += int(frame.codes.size());
        empty += frame.codes.empty();
    }
    std::printf("Reference set: %zu frames (%d without codes), %d codes\n", frames.size(), empty, codes);

    const Tally ours = measure([](const auto& frame) { return sorvanePayloads(frame, true); }, frames);
    print("QRDetectionService", ours, true);
    if (listMissed)
        std::printf("  missed:\n    %s\n", qPrintable(ours.missed.join(QStringLiteral("\n    "))));
    printSecondLooks(frames);
    print("ours, reduced frame only",
          measure([](const auto& frame) { return sorvanePayloads(frame, false); }, frames), true);

    if (application.arguments().contains(QStringLiteral("--ours-only")))
        return 0;

    using ZXing::Binarizer;
    using ZXing::DecodeHints;
    print("zxing defaults", measure(zxingDetector({}, false), frames), true);
    print("zxing defaults + inverted pass", measure(zxingDetector({}, true), frames), false);
    print("zxing fixed threshold",
          measure(zxingDetector(DecodeHints().setBinarizer(Binarizer::FixedThreshold), false), frames),
          false);
    // Our first look alone, without the close look at unexplained finder patterns.
    print("fixed threshold, no downscaling",
          measure(zxingDetector(DecodeHints().setBinarizer(Binarizer::FixedThreshold).setTryDownscale(false),
                                false),
                  frames),
          true);
    print("fixed threshold + inverted pass",
          measure(zxingDetector(DecodeHints().setBinarizer(Binarizer::FixedThreshold), true), frames), false);
    return 0;
}
