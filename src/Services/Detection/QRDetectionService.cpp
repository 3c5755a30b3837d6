#include "Services/Detection/QRDetectionService.h"

#include "Utilities/Log.h"
#include "Utilities/WallClock.h"

#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <exception>

namespace {

ZXing::DecodeHints decodeHints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return hints;
}

NormalizedRect normalizedBox(const ZXing::Position& position, const Frame& frame) {
    int minX = position[0].x, maxX = minX, minY = position[0].y, maxY = minY;
    for (const auto& point : position) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    const double width = frame.width, height = frame.height;
    // The decoder counts rows from the top; the box's origin is the lower-left corner.
    return {minX / width, 1.0 - maxY / height, (maxX - minX) / width, (maxY - minY) / height};
}

// Light codes on a dark background: search the negative image.
ZXing::Results readInverted(const Frame& frame) {
    std::vector<std::uint8_t> negative(size_t(frame.width) * size_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* pixel = frame.row(y);
        for (int x = 0; x < frame.width; ++x, pixel += 4)
            negative[size_t(y) * size_t(frame.width) + size_t(x)] =
                std::uint8_t(255 - (pixel[0] + 2 * pixel[1] + pixel[2]) / 4);
    }
    return ZXing::ReadBarcodes(
        ZXing::ImageView(negative.data(), frame.width, frame.height, ZXing::ImageFormat::Lum), decodeHints());
}

bool hasTextPayload(const ZXing::Result& result) {
    return result.isValid() && result.contentType() != ZXing::ContentType::Binary && !result.text().empty();
}

} // namespace

std::vector<DetectedCode> QRDetectionService::detect(const Frame& frame) const {
    if (frame.isEmpty())
        return {};
    ZXing::Results results;
    try {
        const ZXing::ImageView image(frame.pixels, frame.width, frame.height, ZXing::ImageFormat::BGRX,
                                     int(frame.bytesPerRow));
        results = ZXing::ReadBarcodes(image, decodeHints());
        if (results.empty())
            results = readInverted(frame);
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
