/*
 * Encodes with Qt's progressive JPEG writer, then edits the bytes between markers. Copies of the
 * last scan go in before the end-of-image marker, and beforeEach goes in before every
 * start-of-scan marker, the copies' included.
 */
#include "support/ProgressiveJpeg.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

QByteArray progressiveJpeg(const QImage& image, int scans, const QByteArray& beforeEach) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return {};
    QByteArray jpeg = buffer.data();
    // From the last start-of-scan marker (FF DA) up to end of image (FF D9): the final scan
    // segment.
    const qsizetype lastScan = jpeg.lastIndexOf("\xff\xda");
    const qsizetype end = jpeg.lastIndexOf("\xff\xd9");
    const QByteArray repeated = jpeg.mid(lastScan, end - lastScan);
    const int written = int(jpeg.count("\xff\xda"));
    // With scans 20 and 10 written, 10 copies are added; asking for fewer than were written adds
    // none.
    jpeg = jpeg.left(end) + repeated.repeated(std::max(0, scans - written)) + jpeg.mid(end);
    return jpeg.replace("\xff\xda", beforeEach + "\xff\xda");
}
