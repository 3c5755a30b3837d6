#pragma once

#include <QByteArray>

// The scans of a JPEG stream. A progressive JPEG refines its picture in scans, and its decoder goes over
// the whole picture for each one; a picture with thousands of them costs minutes of work.
namespace JpegScans {

// How many scans (start-of-scan markers) the stream holds up to its end-of-image marker, read as libjpeg
// reads them: stray bytes between segments, stuffed 0xFF00 pairs among them, hide no scan.
int count(const QByteArray& jpeg);

} // namespace JpegScans
