#include "Services/Detection/QRDetectionService.h"

#include "Services/Detection/FinderPatternScanner.h"
#include "Services/Detection/LuminanceImage.h"
#include "Utilities/Log.h"
#include "Utilities/WallClock.h"

#include <QStringDecoder>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <exception>

namespace {

// Close looks per frame at most: enough for several missed codes, and a bound on the time a frame full
// of noise, where finder-like patterns appear by chance, can take.
constexpr int maxCloseLooks = 8;

// The whole frame: the fixed threshold suits screens (sharp edges, full contrast) and costs a fraction
// of the local-average binarizer; trying harder scans every row, which codes of 2 px modules need.
ZXing::DecodeHints frameHints() {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(ZXing::Binarizer::FixedThreshold)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(false);
}

// A small region that seems to hold a code the first look missed: the thorough settings are cheap there.
ZXing::DecodeHints regionHints() {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(ZXing::Binarizer::LocalAverage)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(true);
}

ZXing::Results read(const LuminanceImage& image, const ZXing::DecodeHints& hints) {
    return ZXing::ReadBarcodes({image.data(), image.width(), image.height(), ZXing::ImageFormat::Lum}, hints);
}

struct Box {
    int minX, minY, maxX, maxY;
    bool contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

Box boxOf(const ZXing::Position& position) {
    Box box{position[0].x, position[0].y, position[0].x, position[0].y};
    for (const auto& point : position) {
        box.minX = std::min(box.minX, point.x);
        box.maxX = std::max(box.maxX, point.x);
        box.minY = std::min(box.minY, point.y);
        box.maxY = std::max(box.maxY, point.y);
    }
    return box;
}

// Whether the codes already read explain every finder pattern of the region.
bool isExplained(const CandidateRegion& region, const ZXing::Results& results) {
    return std::all_of(region.patterns.begin(), region.patterns.end(), [&](const FinderPattern& pattern) {
        return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& result) {
            return boxOf(result.position()).contains(pattern.x, pattern.y);
        });
    });
}

bool isAlreadyRead(const ZXing::Result& candidate, const ZXing::Results& results) {
    const Box box = boxOf(candidate.position());
    const double centreX = (box.minX + box.maxX) / 2.0, centreY = (box.minY + box.maxY) / 2.0;
    return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& result) {
        return result.bytes() == candidate.bytes() && boxOf(result.position()).contains(centreX, centreY);
    });
}

// Reads the region closely (inverted if its code is light on dark) and adds what it finds, in frame
// coordinates.
void readRegion(const LuminanceImage& image, const CandidateRegion& region, ZXing::Results& results) {
    const LuminanceImage part =
        image.cropped(region.left, region.top, region.width, region.height, region.lightOnDark);
    for (ZXing::Result& result : read(part, regionHints())) {
        ZXing::Position position = result.position();
        for (auto& point : position)
            point += ZXing::PointI(region.left, region.top);
        result.setPosition(position);
        if (!isAlreadyRead(result, results))
            results.push_back(std::move(result));
    }
}

// One quick look at the whole frame, then a close look where finder patterns remain unexplained: this is
// how codes shown light on dark are found without a second pass over every frame.
ZXing::Results readCodes(const LuminanceImage& image) {
    ZXing::Results results = read(image, frameHints());
    int looks = 0;
    for (const CandidateRegion& region : FinderPatternScanner::candidateRegions(image)) {
        if (looks == maxCloseLooks)
            break;
        if (!isExplained(region, results)) {
            readRegion(image, region, results);
            ++looks;
        }
    }
    return results;
}

NormalizedRect normalizedBox(const ZXing::Position& position, const Frame& frame) {
    const Box box = boxOf(position);
    const double width = frame.width, height = frame.height;
    // The decoder counts rows from the top; the box's origin is the lower-left corner.
    return {box.minX / width, 1.0 - box.maxY / height, (box.maxX - box.minX) / width,
            (box.maxY - box.minY) / height};
}

// zxing calls content binary as soon as it holds a control character, tabs and carriage returns included;
// bytes that read as UTF-8 and hold no NUL are still text.
bool readsAsText(const ZXing::ByteArray& bytes) {
    const QByteArrayView view(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (view.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(view);
    return !utf8.hasError();
}

bool hasTextPayload(const ZXing::Result& result) {
    if (!result.isValid() || result.text().empty())
        return false;
    return result.contentType() != ZXing::ContentType::Binary || readsAsText(result.bytes());
}

} // namespace

std::vector<DetectedCode> QRDetectionService::detect(const Frame& frame) const {
    if (frame.isEmpty())
        return {};
    ZXing::Results results;
    try {
        results = readCodes(LuminanceImage(frame));
    } catch (const std::exception& error) {
        qCCritical(Log::detection()).noquote()
            << QStringLiteral("Vision perform hatası: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
    const double detectedAt = wallClockNow();
    std::vector<DetectedCode> codes;
    for (const ZXing::Result& result : results) {
        if (!hasTextPayload(result))
            continue;
        const QString payload = QString::fromStdString(result.text());
        codes.emplace_back(payload, CodeType::classify(payload), normalizedBox(result.position(), frame),
                           detectedAt);
    }
    return codes;
}
