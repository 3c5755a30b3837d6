#include "support/QrImages.h"

#include "support/ChildProcess.h"

#include <QPainter>
#include <stdexcept>

QImage makeQrImage(const QByteArray& payload, const QrOptions& options) {
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("-"),
                          QStringLiteral("-t"), QStringLiteral("PNG"),
                          QStringLiteral("-s"), QString::number(options.moduleSize),
                          QStringLiteral("-m"), QString::number(options.margin),
                          QStringLiteral("-l"), QString(QChar::fromLatin1(options.errorCorrection))};
    if (options.lightOnDark)
        arguments << QStringLiteral("--foreground=FFFFFF") << QStringLiteral("--background=000000");
    if (options.eightBit)
        arguments << QStringLiteral("-8");
    const ProcessResult qrencode = runProcess(QStringLiteral("qrencode"), arguments, payload);
    if (qrencode.exitCode != 0)
        throw std::runtime_error("qrencode failed: " + qrencode.standardError.toStdString());
    QImage image = QImage::fromData(qrencode.standardOutput, "PNG");
    if (image.isNull())
        throw std::runtime_error("qrencode gave no image");
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage composeFrame(QSize size, const std::vector<Placed>& images, QColor background) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(background);
    QPainter painter(&frame);
    for (const Placed& placed : images)
        painter.drawImage(placed.position, placed.image);
    return frame;
}

Frame frameOf(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}
