#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <variant>

// Decodes the picture in a file's bytes with a bounded amount of work: the format is told by the content,
// an SVG picture is rendered only when it draws nothing from elsewhere, and a JPEG picture is refused when
// it has more scans than any encoder writes or when its scans and pixels together cost more than a large
// photograph's. Pictures larger than Qt's allocation limit are refused by Qt.
namespace PictureDecoder {

inline constexpr int maxJpegScans = 100;
// The decoder of a progressive JPEG goes over every pixel once per scan: the most pixels times scans read.
inline constexpr qint64 maxJpegScanPixels = 1'000'000'000;

// The picture, or why it cannot be read.
std::variant<QImage, QString> decode(const QByteArray& bytes);

} // namespace PictureDecoder
