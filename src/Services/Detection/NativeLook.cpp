#include "Services/Detection/NativeLook.h"

#include "Services/Detection/LuminanceImage.h"

#include <ZXing/ReadBarcode.h>
#include <cmath>

namespace {

// A small sharp part of the screen: the thorough settings are cheap there, and no downscaling, since the
// code's modules may be as small as a pixel and a half. The fixed threshold reads sharp codes, the local
// average those whose modules a fractional scale has smeared.
ZXing::DecodeHints nativeHints(ZXing::Binarizer binarizer) {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(binarizer)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(false);
}

ZXing::PointI inFrame(const ZXing::PointI& point, const NativeArea& area) {
    const double scaleX = area.inFrame.width() / area.image.width;
    const double scaleY = area.inFrame.height() / area.image.height;
    return {int(std::lround(area.inFrame.x() + point.x * scaleX)),
            int(std::lround(area.inFrame.y() + point.y * scaleY))};
}

} // namespace

ZXing::Results NativeLook::read(NativeAreaReader& reader, const QRect& frameArea,
                                std::vector<std::uint8_t>& pixels) {
    const NativeArea area = reader.read(frameArea, pixels);
    if (area.image.isEmpty())
        return {};
    const LuminanceImage image(area.image);
    const ZXing::ImageView view(image.data(), image.width(), image.height(), ZXing::ImageFormat::Lum);
    ZXing::Results results = ZXing::ReadBarcodes(view, nativeHints(ZXing::Binarizer::FixedThreshold));
    if (results.empty())
        results = ZXing::ReadBarcodes(view, nativeHints(ZXing::Binarizer::LocalAverage));
    for (ZXing::Result& result : results) {
        ZXing::Position position = result.position();
        for (auto& point : position)
            point = inFrame(point, area);
        result.setPosition(position);
    }
    return results;
}
