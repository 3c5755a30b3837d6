#include "support/QrImages.h"

#include <QPainter>
#include <QProcess>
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
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), arguments);
    qrencode.write(payload);
    qrencode.closeWriteChannel();
    if (!qrencode.waitForFinished(10000) || qrencode.exitCode() != 0)
        throw std::runtime_error("qrencode failed: " + qrencode.readAllStandardError().toStdString());
    QImage image = QImage::fromData(qrencode.readAllStandardOutput(), "PNG");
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
