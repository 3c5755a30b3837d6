/*
 * Builds the same worst-case frames for a QR detector on every run. One is a flood of fake finder
 * patterns laid on a grid sized to the target area. Another is a mosaic of real codes made by
 * makeQrImage. The third is seeded block noise. Every frame is plain RGB32, drawn with QPainter or
 * written pixel by pixel.
 */
#include "support/HostileFrames.h"

#include "support/QrImages.h"

#include <QPainter>
#include <cmath>
#include <random>

namespace HostileFrames {
namespace {

// One finder pattern of 7×7 modules, each `module` wide, with its top-left corner at `origin`.
void paintFinderPattern(QPainter& painter, QPoint origin, QSize module, const FloodStyle& style) {
    // Three nested squares, dark 7, light 5 and dark 3 modules wide, give the 1:1:3:1:1 run across
    // the middle.
    for (int ring = 0; ring < 3; ++ring) {
        const QPoint corner(origin.x() + ring * module.width(), origin.y() + ring * module.height());
        const QSize side((7 - 2 * ring) * module.width(), (7 - 2 * ring) * module.height());
        painter.fillRect(QRect(corner, side), ring == 1 ? style.light : style.dark);
    }
}

} // namespace

QImage finderPatternFlood(QSize size, int count, QRect area, const FloodStyle& style) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(style.light);
    // A grid of about the area's shape with room for `count` cells; a pattern and a gap of 3 modules each.
    const double cellWidth = std::sqrt(double(area.width()) * area.height() / count / style.stretch);
    // At least one column, so an area narrower than one cell still gets a grid rather than a
    // division by zero below.
    const int columns = std::max(1, int(std::floor(area.width() / cellWidth)));
    const int rows = (count + columns - 1) / columns;
    // The height is divided by the stretch because each row is stretch times taller than a cell is
    // wide.
    const int cell = std::min(area.width() / columns, area.height() / rows / style.stretch);
    // The module is at least 1 px; a tenth of the cell leaves 7 modules of pattern and about 3 of
    // gap.
    const QSize module(std::max(1, cell / 10), std::max(1, cell / 10) * style.stretch);
    QPainter painter(&image);
    for (int i = 0; i < count; ++i) {
        // Offsets are measured from the area's corner; rows step cell × stretch pixels down.
        const QPoint at(i % columns * cell, i / columns * cell * style.stretch);
        paintFinderPattern(painter, area.topLeft() + at, module, style);
    }
    return image;
}

QImage codeGrid(int count, QStringList* payloads) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage sample = makeQrImage(QStringLiteral("grid 0"), {.moduleSize = 2, .margin = 2});
    // Columns come from the size of the "grid 0" code, so a code of another size would overlap its
    // neighbours or leave gaps.
    const int columns = 1920 / sample.width();
    QPainter painter(&image);
    for (int i = 0; i < count; ++i) {
        const QString payload = QStringLiteral("grid %1").arg(i);
        const QPoint at(i % columns * sample.width(), i / columns * sample.height());
        painter.drawImage(at, makeQrImage(payload, {.moduleSize = 2, .margin = 2}));
        // Payloads are listed in drawing order, row by row.
        if (payloads)
            *payloads << payload;
    }
    return image;
}

QImage noise(int blockSize, bool blackAndWhite) {
    // The seed comes from the arguments alone, so equal arguments give the same frame on every
    // run.
    std::mt19937 engine(unsigned(blockSize) * 31u + unsigned(blackAndWhite));
    std::uniform_int_distribution<int> value(0, 255);
    QImage image(1920, 1080, QImage::Format_RGB32);
    // Blocks at the right and bottom edges are cut to the image: with blockSize 7, the last column
    // of blocks is 1920 − 1918 = 2 px wide.
    for (int top = 0; top < image.height(); top += blockSize) {
        for (int left = 0; left < image.width(); left += blockSize) {
            // Black-and-white mode splits the same 0–255 draw at 128, so about half the blocks are
            // black.
            const int grey = blackAndWhite ? (value(engine) < 128 ? 0 : 255) : value(engine);
            const QRgb colour = qRgb(grey, grey, grey);
            for (int y = top; y < std::min(image.height(), top + blockSize); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = left; x < std::min(image.width(), left + blockSize); ++x)
                    line[x] = colour;
            }
        }
    }
    return image;
}

} // namespace HostileFrames
