/*
 * Decodes a file's bytes through a QImageReader over an in-memory buffer, but first asks refusal
 * whether the picture should be turned down before any costly decoding. refusal picks its check by
 * the format the reader reports: compressed SVG is always refused, SVG is refused when
 * SvgReferences finds anything outside it, and JPEG is checked by jpegRefusal. The caller gets
 * either the image, the refusal reason or the reader's own error string.
 */
#include "CommandLine/PictureDecoder.h"

#include "CommandLine/JpegScans.h"
#include "CommandLine/SvgReferences.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureDecoder {
namespace {

// The scan count is checked on its own first, then multiplied by the pixels, in qint64 so the
// product cannot overflow int. For example, 4000×3000 is 12,000,000 pixels; 84 scans give
// 1,008,000,000, which is refused, while 80 scans give 960,000,000, which passes.
QString jpegRefusal(QImageReader& reader, const QByteArray& bytes) {
    const int scans = JpegScans::count(bytes);
    if (scans > maxJpegScans)
        return QStringLiteral("the JPEG picture has %1 scans, more than %2").arg(scans).arg(maxJpegScans);
    const QSize size = reader.size();
    if (qint64(size.width()) * size.height() * scans > maxJpegScanPixels)
        return QStringLiteral("the JPEG picture has %1 scans of %2×%3 pixels, more work than allowed")
            .arg(scans)
            .arg(size.width())
            .arg(size.height());
    return {};
}

// Why the picture the reader is at, whose file holds `bytes`, is not decoded, or nothing.
QString refusal(QImageReader& reader, const QByteArray& bytes) {
    // The buffer has no file name, so the format comes from the bytes themselves.
    const QByteArray format = reader.format();
    if (format == "svgz")
        return QStringLiteral("compressed SVG pictures are not read");
    if (format == "svg" && SvgReferences::reachesOutside(bytes))
        return QStringLiteral("the SVG picture refers to other files or pictures");
    if (format == "jpeg")
        return jpegRefusal(reader, bytes);
    return {};
}

} // namespace

// The buffer must be open before the reader uses it. refusal runs before read(), because read() is
// where the bounded work would be spent.
std::variant<QImage, QString> decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (const QString why = refusal(reader, bytes); !why.isEmpty())
        return why;
    QImage image = reader.read();
    if (image.isNull())
        return reader.errorString();
    return image;
}

} // namespace PictureDecoder
