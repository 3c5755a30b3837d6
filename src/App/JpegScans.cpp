#include "App/JpegScans.h"

namespace JpegScans {
namespace {

constexpr uchar markerPrefix = 0xFF;
constexpr uchar startOfImage = 0xD8, endOfImage = 0xD9, startOfScan = 0xDA;

bool standsAlone(uchar marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); // TEM, RST0–7, SOI: no length
}

// The position after the entropy-coded data that starts at `at`: at the next marker that is neither a
// stuffed 0xFF00 nor a restart marker.
qsizetype skipEntropyCodedData(const QByteArray& jpeg, qsizetype at) {
    while (at + 1 < jpeg.size()) {
        at = jpeg.indexOf(char(markerPrefix), at);
        if (at < 0 || at + 1 >= jpeg.size())
            return jpeg.size();
        const uchar next = uchar(jpeg.at(at + 1));
        if (next != 0x00 && next != markerPrefix && !(next >= 0xD0 && next <= 0xD7))
            return at;
        at += next == markerPrefix ? 1 : 2;
    }
    return jpeg.size();
}

} // namespace

int count(const QByteArray& jpeg) {
    int scans = 0;
    qsizetype at = 0;
    while (at + 1 < jpeg.size()) {
        if (uchar(jpeg.at(at)) != markerPrefix) {
            ++at;
            continue;
        }
        const uchar marker = uchar(jpeg.at(at + 1));
        if (marker == markerPrefix) { // fill byte
            ++at;
            continue;
        }
        if (marker == endOfImage)
            break;
        if (standsAlone(marker) || marker == startOfImage) {
            at += 2;
            continue;
        }
        if (at + 3 >= jpeg.size())
            break;
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        at += 2 + length;
        if (marker == startOfScan) {
            ++scans;
            at = skipEntropyCodedData(jpeg, at);
        }
    }
    return scans;
}

} // namespace JpegScans
