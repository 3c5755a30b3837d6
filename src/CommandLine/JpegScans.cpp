#include "CommandLine/JpegScans.h"

#include <algorithm>

namespace JpegScans {
namespace {

constexpr uchar markerPrefix = 0xFF, stuffedZero = 0x00;
constexpr uchar endOfImage = 0xD9, startOfScan = 0xDA;

bool standsAlone(uchar marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); // TEM, RST0–7, SOI: no length
}

// The position of the code byte of the next marker at or after `at`, found as libjpeg finds it: any byte
// other than 0xFF is skipped, a run of 0xFF is one prefix, and a prefix followed by 0x00 is stuffed data and
// skipped too. The end of the stream when there is none.
qsizetype nextMarker(const QByteArray& jpeg, qsizetype at) {
    while (true) {
        at = jpeg.indexOf(char(markerPrefix), at);
        if (at < 0)
            return jpeg.size();
        while (at < jpeg.size() && uchar(jpeg.at(at)) == markerPrefix)
            ++at;
        if (at >= jpeg.size() || uchar(jpeg.at(at)) != stuffedZero)
            return at;
        ++at;
    }
}

} // namespace

// The entropy-coded data of a scan holds no marker but restarts, which stand alone, so that looking for the
// next marker steps over it just as the decoder does. A segment's length is taken as the decoder takes it:
// a length below 2 covers the length field alone.
int count(const QByteArray& jpeg) {
    int scans = 0;
    for (qsizetype at = nextMarker(jpeg, 0); at < jpeg.size(); at = nextMarker(jpeg, at)) {
        const uchar marker = uchar(jpeg.at(at));
        if (marker == endOfImage)
            break;
        ++at;
        if (standsAlone(marker))
            continue;
        if (at + 1 >= jpeg.size())
            break;
        const int length = (uchar(jpeg.at(at)) << 8) | uchar(jpeg.at(at + 1));
        at += std::max(length, 2);
        if (marker == startOfScan)
            ++scans;
    }
    return scans;
}

} // namespace JpegScans
