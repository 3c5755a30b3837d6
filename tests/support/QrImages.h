#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

// QR images made at test time by the `qrencode` command, an encoder independent of our decoder.
struct QrOptions {
    int moduleSize = 4; // pixels per module
    int margin = 4;     // quiet zone, in modules
    bool lightOnDark = false;
    bool eightBit = false;      // encode the bytes as they are (8-bit mode), for binary payloads
    char errorCorrection = 'L'; // L, M, Q or H
};

QImage makeQrImage(const QByteArray& payload, const QrOptions& options = {});
inline QImage makeQrImage(const QString& payload, const QrOptions& options = {}) {
    return makeQrImage(payload.toUtf8(), options);
}

// A code too small to read once a frame of a screen `screenWidth` pixels wide is reduced to 1920 pixels, as
// that screen shows it: 2 px modules on a 4K screen, 1.5 px on a smaller one (drawn at 3 and scaled down
// smoothly, as a fractional display scale shows it); error correction M. Placed off the reduction's grid (at
// odd coordinates), it is about a pixel per module in the reduced frame.
QImage makeTinyScreenCode(const QString& payload, int screenWidth);

// The image blurred as a soft rendering or a video blurs it: a box blur of `radius` pixels along rows and
// columns, twice (close to a Gaussian).
QImage boxBlurred(const QImage& image, int radius);

struct Placed {
    QImage image;
    QPoint position;
};

// A 32-bit BGRX canvas of the background colour with the images drawn at their positions.
QImage composeFrame(QSize size, const std::vector<Placed>& images, QColor background = Qt::white);

// The payloads the detector reads in `screen` reduced as a captured frame of its size is, without a second
// look at its own pixels.
QStringList readOnceReduced(const QImage& screen);

// A view of an RGB32/ARGB32 image's pixels (BGRA in memory), valid while the image lives unchanged.
Frame frameOf(const QImage& image);
