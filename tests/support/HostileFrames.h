#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

// Frames made to cost a QR detector as much as possible: the shapes a page, a video or a picture can put on
// the screen on purpose. Each is the same on every run.
namespace HostileFrames {

struct FloodStyle {
    QColor dark = Qt::black, light = Qt::white; // the light colour is also the background
    int stretch = 1;                            // how many times taller than wide
};

// `count` squares that look like QR finder patterns (1:1:3:1:1), all of one size, spread evenly over `area`
// of a frame of `size`.
QImage finderPatternFlood(QSize size, int count, QRect area, const FloodStyle& style = {});
inline QImage finderPatternFlood(int count, const FloodStyle& style = {}) {
    return finderPatternFlood({1920, 1080}, count, {0, 0, 1920, 1080}, style);
}

// A 1920×1080 frame tiled with `count` small real codes (version 1, 2 px modules), each with its own
// payload; the payloads in `payloads` if given.
QImage codeGrid(int count, QStringList* payloads = nullptr);

// A 1920×1080 frame of grey noise, one random value for every block of `blockSize` pixels (1: every pixel);
// black-and-white blocks of module size look like the data of a QR code.
QImage noise(int blockSize, bool blackAndWhite);

} // namespace HostileFrames
