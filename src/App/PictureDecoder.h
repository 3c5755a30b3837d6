#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <variant>

// Decodes the picture in a file's bytes with a bounded amount of work: the format is told by the content,
// an SVG picture is rendered only when it draws nothing from elsewhere, and a JPEG picture with more scans
// than any encoder writes is refused. Pictures larger than Qt's allocation limit are refused by Qt.
namespace PictureDecoder {

inline constexpr int maxJpegScans = 100;

// The picture, or why it cannot be read.
std::variant<QImage, QString> decode(const QByteArray& bytes);

} // namespace PictureDecoder
