/*
 * Test images for the QR detector. makeQrImage runs the external qrencode tool and decodes its
 * PNG. The other helpers shrink, blur or place such codes on a canvas. readOnceReduced sends a
 * whole screen once through the application's FrameReducer and QRDetectionService. Encoding
 * failures throw, so a missing tool fails the test loudly instead of giving an empty image.
 */
#include "support/QrImages.h"

#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "support/ChildProcess.h"

#include <QPainter>
#include <stdexcept>

QImage makeQrImage(const QByteArray& payload, const QrOptions& options) {
    // qrencode writes the PNG to standard output (-o -), with the module size in pixels, the
    // margin in modules and the error-correction level.
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("-"),
                          QStringLiteral("-t"), QStringLiteral("PNG"),
                          QStringLiteral("-s"), QString::number(options.moduleSize),
                          QStringLiteral("-m"), QString::number(options.margin),
                          QStringLiteral("-l"), QString(QChar::fromLatin1(options.errorCorrection))};
    if (options.lightOnDark)
        arguments << QStringLiteral("--foreground=FFFFFF") << QStringLiteral("--background=000000");
    if (options.eightBit)
        arguments << QStringLiteral("-8");
    // The payload goes in on standard input, so binary bytes need no quoting as an argument.
    const ProcessResult qrencode = runProcess(QStringLiteral("qrencode"), arguments, payload);
    if (qrencode.exitCode != 0)
        throw std::runtime_error("qrencode failed: " + qrencode.standardError.toStdString());
    QImage image = QImage::fromData(qrencode.standardOutput, "PNG");
    if (image.isNull())
        throw std::runtime_error("qrencode gave no image");
    // RGB32, so frameOf and the blur can read the pixels as QRgb.
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage makeTinyScreenCode(const QString& payload, int screenWidth) {
    // Any width of 3840 or more counts as 4K.
    const bool fourK = screenWidth >= 3840;
    const QImage code = makeQrImage(payload, {.moduleSize = fourK ? 2 : 3, .errorCorrection = 'M'});
    // On smaller screens, 3 px modules scaled to half size become 1.5 px modules with smoothed
    // edges.
    return fourK ? code : code.scaled(code.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage boxBlurred(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Passes 0 and 2 run along rows, 1 and 3 along columns: two horizontal and two vertical box
    // passes.
    for (int pass = 0; pass < 4; ++pass) {
        // Reads come from a copy of the previous pass, so pixels already blurred in this pass do
        // not feed back.
        const QImage input = image.copy();
        const bool alongRows = pass % 2 == 0;
        for (int y = 0; y < image.height(); ++y) {
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                int red = 0, green = 0, blue = 0, count = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sourceX = alongRows ? x + k : x, sourceY = alongRows ? y : y + k;
                    // Near edges fewer pixels are averaged: at x = 0 with radius 2, only x = 0, 1
                    // and 2 count. The count never reaches zero, because k = 0 is always inside.
                    if (!input.rect().contains(sourceX, sourceY))
                        continue;
                    const QRgb pixel = input.pixel(sourceX, sourceY);
                    red += qRed(pixel), green += qGreen(pixel), blue += qBlue(pixel), ++count;
                }
                // Integer division truncates each channel.
                target[x] = qRgb(red / count, green / count, blue / count);
            }
        }
    }
    return image;
}

QImage composeFrame(QSize size, const std::vector<Placed>& images, QColor background) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(background);
    QPainter painter(&frame);
    // Later images are drawn over earlier ones where they overlap.
    for (const Placed& placed : images)
        painter.drawImage(placed.position, placed.image);
    return frame;
}

Frame frameOf(const QImage& image) {
    // Borrows the image's bits, so the image must outlive the Frame.
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

QStringList readOnceReduced(const QImage& screen) {
    // The target size is the one the standard capture configuration scales a screen of this size
    // to.
    const auto size = CaptureConfiguration::standard().scaledSize(screen.width(), screen.height());
    FrameReducer reducer;
    QStringList payloads;
    // The converted copy is held in a named variable, so the Frame's pixels stay valid through
    // reduce.
    const QImage pixels = screen.convertToFormat(QImage::Format_RGB32);
    for (const DetectedCode& code :
         QRDetectionService().detect(reducer.reduce(frameOf(pixels), int(size.width), int(size.height))))
        payloads << code.payload;
    return payloads;
}
