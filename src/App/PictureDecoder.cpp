/*
 * Decodes picture bytes in two steps: refusal() inspects the format that QImageReader detects from
 * the content, along with the raw bytes. Only when it returns an empty string does decode() let
 * the reader read the picture.
 */
#include "App/PictureDecoder.h"

#include "App/JpegScans.h"
#include "App/SvgReferences.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureDecoder {
namespace {

// Why a picture of this format and content is not decoded, or nothing.
QString refusal(const QByteArray& format, const QByteArray& bytes) {
    if (format == "svgz")
        return QStringLiteral("compressed SVG pictures are not read");
    if (format == "svg" && SvgReferences::reachesOutside(bytes))
        return QStringLiteral("the SVG picture refers to other files or pictures");
    if (format == "jpeg") {
        const int scans = JpegScans::count(bytes);
        // A JPEG picture with exactly maxJpegScans scans still passes; one more, such as 101, is
        // refused before any decoding.
        if (scans > maxJpegScans)
            return QStringLiteral("the JPEG picture has %1 scans, more than %2").arg(scans).arg(maxJpegScans);
    }
    return {};
}

} // namespace

std::variant<QImage, QString> decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (const QString why = refusal(reader.format(), bytes); !why.isEmpty())
        return why;
    QImage image = reader.read();
    if (image.isNull())
        return reader.errorString();
    return image;
}

} // namespace PictureDecoder
