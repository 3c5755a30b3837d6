#pragma once

#include <QByteArray>
#include <QImage>

// A progressive JPEG of the image whose last scan is repeated until it has `scans` scans, with `beforeEach`
// in front of every scan (stray bytes that the decoder skips, say); empty when the image cannot be written.
QByteArray progressiveJpeg(const QImage& image, int scans, const QByteArray& beforeEach = {});
