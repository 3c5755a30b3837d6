#include "Services/Detection/QRDetectionService.h"

#include "Services/Detection/CodeOutline.h"
#include "Services/Detection/FinderPatternScanner.h"
#include "Services/Detection/LuminanceImage.h"
#include "Services/Detection/NativeLook.h"
#include "Services/Detection/SeamCloser.h"
#include "Services/Detection/TinyCodeLeads.h"
#include "Utilities/Log.h"
#include "Utilities/WallClock.h"

#include <QPointF>
#include <QRectF>
#include <QStringDecoder>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// The most finder patterns one look of the decoder may meet. The decoder tries every triple of patterns of
// about one size as the corners of a code, so its work grows with the cube of this number.
constexpr size_t maxPatternsPerLook = 64;

// The patterns the first look's scan gathers at most; on a frame flooded with smaller ones it stops early.
constexpr size_t patternsInView = 4096;

// The patterns the close looks choose among at most: groups of them become regions, at a cost that grows
// with the square of their number.
constexpr size_t patternsInRegions = 512;

// How often the first look is split into four overlapping parts while it holds too many patterns: the
// smallest part is about a quarter of the frame's width and height.
constexpr int maxSplits = 3;

// Close looks per frame at most: enough for several missed codes. Each reads its region again at smaller
// scales when the first reading finds nothing, which may double its cost.
constexpr int maxCloseLooks = 8;
constexpr int closeLookPasses = 2;

// Looks at the display's own pixels per frame at most, and the display pixels each may read: a few codes
// too small to read once reduced, each up to version 10 or so at two pixels per module with its quiet zone.
// Frames reduced by less than `nativeScaleAtLeast` show such codes at 1.5 px per module, readable as
// they are.
constexpr int maxNativeLooks = 4;
constexpr long long maxNativePixels = 250'000;
constexpr double nativeScaleAtLeast = 1.2;

// Modules narrower than this, in pixels, the close look reads at twice the size.
constexpr double smallModule = 2;

// The most unread finder patterns among which a region's code is outlined: every triple of them is tried,
// and a region crowded with more holds no code alone.
constexpr size_t maxPatternsToOutline = 12;

// The decoder work one frame may cost, counted in pixels read: each triple of finder patterns the decoder
// compares costs about as much as `pixelsPerTriple` pixels, each of the 256 likeliest triples it then
// tries to sample as a code about as much as `pixelsPerAttempt`. The whole is about twenty times a plain
// frame's first look.
constexpr long long pixelsPerTriple = 32;
constexpr long long pixelsPerAttempt = 2700;
constexpr long long attemptsPerLook = 256;
constexpr long long workPerFrame = 40'000'000;

// The processor time the calling thread has used, in milliseconds: unlike the wall clock, it does not
// grow while other work holds the processor.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The whole frame: the fixed threshold suits screens (sharp edges, full contrast) and costs a fraction
// of the local-average binarizer; trying harder scans every row, which codes of 2 px modules need.
ZXing::DecodeHints frameHints() {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(ZXing::Binarizer::FixedThreshold)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(false);
}

// A small region that seems to hold a code the first look missed: the thorough settings are cheap there.
ZXing::DecodeHints regionHints() {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(ZXing::Binarizer::LocalAverage)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(true);
}

struct Area {
    int left, top, width, height;
};

// The four quarters of the area, each grown towards the others by an eighth of the area's size, so that a
// code up to a quarter of the area's size lies whole in one of them wherever it stands.
std::array<Area, 4> quarters(const Area& area) {
    const int halfWidth = area.width / 2, halfHeight = area.height / 2;
    const int overlapX = area.width / 8, overlapY = area.height / 8;
    const int width = halfWidth + overlapX, height = halfHeight + overlapY;
    const int rightLeft = area.left + area.width - width, bottomTop = area.top + area.height - height;
    return {Area{area.left, area.top, width, height}, Area{rightLeft, area.top, width, height},
            Area{area.left, bottomTop, width, height}, Area{rightLeft, bottomTop, width, height}};
}

// The decoder work left for one frame. Each look is paid for before it is taken, from its size and the
// finder patterns in it; a look that no longer fits, one that would begin after `lastLookAfter` of the
// thread's processor time, or a search the caller has abandoned, is not taken.
class WorkBudget {
public:
    WorkBudget(std::stop_token stop, std::chrono::milliseconds lastLookAfter)
        : m_stop(std::move(stop))
        , m_lastLookAfterMilliseconds(double(lastLookAfter.count()))
        , m_start(threadMilliseconds()) {}

    bool take(const Area& area, size_t patterns, int passes = 1) {
        const long long triples = (long long)patterns * (long long)patterns * (long long)patterns / 6;
        const long long cost = (long long)area.width * area.height + pixelsPerTriple * triples +
                               pixelsPerAttempt * std::min(triples, attemptsPerLook);
        if (m_stop.stop_requested() || passes * cost > m_left ||
            threadMilliseconds() - m_start > m_lastLookAfterMilliseconds)
            return false;
        m_left -= passes * cost;
        return true;
    }

private:
    std::stop_token m_stop;
    double m_lastLookAfterMilliseconds;
    double m_start;
    long long m_left = workPerFrame;
};

struct Box {
    int minX, minY, maxX, maxY;
    bool contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

Box boxOf(const ZXing::Position& position) {
    Box box{position[0].x, position[0].y, position[0].x, position[0].y};
    for (const auto& point : position) {
        box.minX = std::min(box.minX, point.x);
        box.maxX = std::max(box.maxX, point.x);
        box.minY = std::min(box.minY, point.y);
        box.maxY = std::max(box.maxY, point.y);
    }
    return box;
}

// Whether a code already read holds the finder pattern.
bool isExplained(const FinderPattern& pattern, const ZXing::Results& results) {
    return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& result) {
        return boxOf(result.position()).contains(pattern.x, pattern.y);
    });
}

// Whether the codes already read explain every finder pattern of the region.
bool isExplained(const CandidateRegion& region, const ZXing::Results& results) {
    return std::all_of(region.patterns.begin(), region.patterns.end(),
                       [&](const FinderPattern& pattern) { return isExplained(pattern, results); });
}

bool isAlreadyRead(const ZXing::Result& candidate, const ZXing::Results& results) {
    const Box box = boxOf(candidate.position());
    const double centreX = (box.minX + box.maxX) / 2.0, centreY = (box.minY + box.maxY) / 2.0;
    return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& result) {
        return result.bytes() == candidate.bytes() && boxOf(result.position()).contains(centreX, centreY);
    });
}

// Adds the codes found that were not read before, their corners moved into the frame by `toFrame`; tells
// whether there were any.
template <typename ToFrame> bool addNew(ZXing::Results found, ToFrame toFrame, ZXing::Results& results) {
    bool added = false;
    for (ZXing::Result& result : found) {
        ZXing::Position position = result.position();
        for (auto& point : position)
            point = toFrame(point);
        result.setPosition(position);
        if (!isAlreadyRead(result, results)) {
            results.push_back(std::move(result));
            added = true;
        }
    }
    return added;
}

// Reads an area of the frame as the first look does and adds the codes not read before.
void readArea(const LuminanceImage& frame, const Area& area, ZXing::Results& results) {
    const ZXing::ImageView view(frame.row(area.top) + area.left, area.width, area.height,
                                ZXing::ImageFormat::Lum, frame.width());
    const ZXing::PointI offset(area.left, area.top);
    const auto toFrame = [&](ZXing::PointI point) {
        return point + offset;
    };
    addNew(ZXing::ReadBarcodes(view, frameHints()), toFrame, results);
}

// Reads a part cut out of the frame closely and adds what it finds; `toFrame` tells where its points lie
// in the frame.
template <typename ToFrame>
bool readClosely(const LuminanceImage& part, ToFrame toFrame, ZXing::Results& results) {
    const ZXing::ImageView view(part.data(), part.width(), part.height(), ZXing::ImageFormat::Lum);
    return addNew(ZXing::ReadBarcodes(view, regionHints()), toFrame, results);
}

// Whether the region's modules are narrower than `smallModule`: such a region is read at twice its size,
// where the local-average binarizer separates modules it would otherwise blend.
bool readsDoubled(const CandidateRegion& region) {
    return std::any_of(region.patterns.begin(), region.patterns.end(),
                       [](const FinderPattern& pattern) { return pattern.moduleSize < smallModule; });
}

// Reads the region closely (inverted if its code is light on dark) and adds what it finds.
void readRegion(const LuminanceImage& image, const CandidateRegion& region, ZXing::Results& results) {
    const LuminanceImage part =
        image.cropped(region.left, region.top, region.width, region.height, region.lightOnDark);
    const ZXing::PointI origin(region.left, region.top);
    const auto fromDoubled = [&](ZXing::PointI point) {
        return origin + point / 2;
    };
    const auto fromPart = [&](ZXing::PointI point) {
        return origin + point;
    };
    if (readsDoubled(region))
        readClosely(part.doubled(), fromDoubled, results);
    else
        readClosely(part, fromPart, results);
}

// A region the close look leaves unexplained, where three finder patterns stand as a code's do, may hold a
// code printed without a quiet zone, against other content, or one seen in a mirror: the code is cut out
// alone, with light around it, and read as it stands and then turned over.
void readAlone(const LuminanceImage& image, const CandidateRegion& region, WorkBudget& budget,
               ZXing::Results& results) {
    std::vector<FinderPattern> unread;
    std::copy_if(region.patterns.begin(), region.patterns.end(), std::back_inserter(unread),
                 [&](const FinderPattern& pattern) { return !isExplained(pattern, results); });
    if (unread.size() > maxPatternsToOutline)
        return;
    const std::optional<CodeOutline> outline = CodeOutline::fromPatterns(unread);
    if (!outline)
        return;
    for (const bool mirrored : {false, true}) {
        const CodeOutline::Isolated isolated = outline->isolate(image, region.lightOnDark, mirrored);
        const auto toFrame = [&](ZXing::PointI point) {
            const CodeOutline::Point inFrame = isolated.toImage(point.x, point.y);
            return ZXing::PointI(int(std::lround(inFrame.x)), int(std::lround(inFrame.y)));
        };
        if (!budget.take({0, 0, isolated.image.width(), isolated.image.height()}, 3, closeLookPasses) ||
            readClosely(isolated.image, toFrame, results))
            return;
    }
}

// The module size of the region's largest finder pattern.
double largestModule(const CandidateRegion& region) {
    double module = 0;
    for (const FinderPattern& pattern : region.patterns)
        module = std::max(module, pattern.moduleSize);
    return module;
}

// Whether the region's modules are wide enough to be told from the seams between a terminal's cells.
bool mayHoldSeams(const CandidateRegion& region) {
    return SeamCloser::widestSeam(largestModule(region)) > 0;
}

// A black-and-white image: the fixed threshold reads it as well as any binarizer.
ZXing::DecodeHints blackAndWhiteHints() {
    return frameHints();
}

// The code itself where its three finder patterns are known: cut out, it can be given a quiet zone of its
// own where a terminal printed it against a dark background. Otherwise the whole region.
Area codeArea(const CandidateRegion& region) {
    const Area whole{region.left, region.top, region.width, region.height};
    if (region.patterns.size() > maxPatternsToOutline)
        return whole;
    const std::optional<CodeOutline> outline = CodeOutline::fromPatterns(region.patterns);
    if (!outline)
        return whole;
    const CodeOutline::Bounds code = outline->bounds();
    const int left = std::max(region.left, int(std::floor(code.left)));
    const int top = std::max(region.top, int(std::floor(code.top)));
    const int right = std::min(region.left + region.width, int(std::ceil(code.right)));
    const int bottom = std::min(region.top + region.height, int(std::ceil(code.bottom)));
    return {left, top, right - left, bottom - top};
}

// Reads the region again with the seams of a terminal's character cells closed, framed by a light margin
// where its code's quiet zone is thin.
void readSeamedRegion(const LuminanceImage& image, const CandidateRegion& region, ZXing::Results& results) {
    const double module = largestModule(region);
    const Area area = codeArea(region);
    const int margin = int(std::ceil(4 * module));
    const LuminanceImage closed =
        SeamCloser::closed(image.cropped(area.left, area.top, area.width, area.height, region.lightOnDark),
                           SeamCloser::widestSeam(module), margin);
    if (closed.width() == 0)
        return;
    const ZXing::ImageView view(closed.data(), closed.width(), closed.height(), ZXing::ImageFormat::Lum);
    const ZXing::PointI origin(area.left - margin, area.top - margin);
    const auto toFrame = [&](ZXing::PointI point) {
        return origin + point;
    };
    addNew(ZXing::ReadBarcodes(view, blackAndWhiteHints()), toFrame, results);
}

// The finder patterns of a frame, found once and counted in its parts. The scan stops at `limit`: below the
// last pattern found, nothing is known.
class PatternMap {
public:
    PatternMap(const LuminanceImage& image, Edges edges, size_t limit)
        : m_patterns(FinderPatternScanner::findPatterns(image, edges, limit))
        , m_complete(m_patterns.size() < limit) {}

    const std::vector<FinderPattern>& patterns() const { return m_patterns; }

    // The patterns in the area; more than one look may meet where more are there or where nothing is known.
    size_t countIn(const Area& area) const {
        if (!m_complete && area.top + area.height > m_patterns.back().y)
            return maxPatternsPerLook + 1;
        return size_t(std::count_if(m_patterns.begin(), m_patterns.end(), [&](const FinderPattern& pattern) {
            return pattern.x >= area.left && pattern.x < area.left + area.width && pattern.y >= area.top &&
                   pattern.y < area.top + area.height;
        }));
    }

private:
    std::vector<FinderPattern> m_patterns;
    bool m_complete;
};

// The first look: the whole frame at once, or, while a part holds more finder patterns than one look may
// meet, its quarters one by one. Parts that remain too full are left out, and so are parts without a
// code's three patterns; the whole frame is always read when it is few enough.
void firstLook(const LuminanceImage& image, const PatternMap& map, const Area& area, int splits,
               WorkBudget& budget, ZXing::Results& results) {
    const size_t patterns = map.countIn(area);
    if (patterns <= maxPatternsPerLook) {
        if ((splits == 0 || patterns >= 3) && budget.take(area, patterns))
            readArea(image, area, results);
        return;
    }
    if (splits == maxSplits)
        return;
    for (const Area& quarter : quarters(area))
        firstLook(image, map, quarter, splits + 1, budget, results);
}

bool isExplained(const QRect& lead, const ZXing::Results& results) {
    const QPointF centre = QRectF(lead).center();
    return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& result) {
        return boxOf(result.position()).contains(centre.x(), centre.y());
    });
}

// Where the reduced frame shows a code too small to read in it, and no code read explains it, a look at the
// display's own pixels there.
void nativeLooks(const LuminanceImage& image, NativeAreaReader& native, WorkBudget& budget,
                 ZXing::Results& results) {
    const double scale = native.scale();
    std::vector<std::uint8_t> pixels;
    int looks = 0;
    for (const QRect& lead : TinyCodeLeads::find(image, 2 * maxNativeLooks)) {
        if (looks == maxNativeLooks)
            break;
        const Area area{0, 0, int(std::ceil(lead.width() * scale)), int(std::ceil(lead.height() * scale))};
        if ((long long)area.width * area.height > maxNativePixels || isExplained(lead, results))
            continue;
        if (!budget.take(area, 0))
            break;
        for (ZXing::Result& result : NativeLook::read(native, lead, pixels)) {
            if (!isAlreadyRead(result, results))
                results.push_back(std::move(result));
        }
        ++looks;
    }
}

// The first look, then a close look where finder patterns remain unexplained: this is how codes shown
// light on dark are found without a second pass over every frame. Frames reduced from a larger display
// are looked at in its own pixels where they show codes too small to read.
ZXing::Results readCodes(const LuminanceImage& image, NativeAreaReader* native, std::stop_token stop,
                         std::chrono::milliseconds lastLookAfter) {
    WorkBudget budget(std::move(stop), lastLookAfter);
    ZXing::Results results;
    firstLook(image, PatternMap(image, Edges::threshold, patternsInView),
              {0, 0, image.width(), image.height()}, 0, budget, results);
    int looks = 0;
    const PatternMap map(image, Edges::swings, patternsInRegions);
    for (const CandidateRegion& region : FinderPatternScanner::candidateRegions(image, map.patterns())) {
        if (looks == maxCloseLooks)
            break;
        const Area area{region.left, region.top, region.width, region.height};
        const size_t patterns = map.countIn(area);
        if (patterns > maxPatternsPerLook || isExplained(region, results))
            continue;
        // Read at twice the size, a region has four times as many pixels.
        const Area read = readsDoubled(region) ? Area{0, 0, 2 * area.width, 2 * area.height} : area;
        if (!budget.take(read, patterns, closeLookPasses))
            break;
        readRegion(image, region, results);
        if (mayHoldSeams(region) && !isExplained(region, results) && budget.take(area, patterns))
            readSeamedRegion(image, region, results);
        ++looks;
        if (!isExplained(region, results))
            readAlone(image, region, budget, results);
    }
    if (native && native->scale() >= nativeScaleAtLeast)
        nativeLooks(image, *native, budget, results);
    return results;
}

NormalizedRect normalizedBox(const ZXing::Position& position, const Frame& frame) {
    const Box box = boxOf(position);
    const double width = frame.width, height = frame.height;
    // The decoder counts rows from the top; the box's origin is the lower-left corner.
    return {box.minX / width, 1.0 - box.maxY / height, (box.maxX - box.minX) / width,
            (box.maxY - box.minY) / height};
}

// zxing calls content binary as soon as it holds a control character, tabs and carriage returns included;
// bytes that read as UTF-8 and hold no NUL are still text.
bool readsAsText(const ZXing::ByteArray& bytes) {
    const QByteArrayView view(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (view.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(view);
    return !utf8.hasError();
}

bool hasTextPayload(const ZXing::Result& result) {
    if (!result.isValid() || result.text().empty())
        return false;
    return result.contentType() != ZXing::ContentType::Binary || readsAsText(result.bytes());
}

} // namespace

QRDetectionService::QRDetectionService(std::chrono::milliseconds lastLookAfter)
    : m_lastLookAfter(lastLookAfter) {}

std::vector<DetectedCode> QRDetectionService::detect(const Frame& frame, std::stop_token stop) const {
    return detect(frame, nullptr, std::move(stop));
}

std::vector<DetectedCode> QRDetectionService::detect(const Frame& frame, NativeAreaReader* native,
                                                     std::stop_token stop) const {
    if (frame.isEmpty())
        return {};
    ZXing::Results results;
    try {
        results = readCodes(LuminanceImage(frame), native, std::move(stop), m_lastLookAfter);
    } catch (const std::exception& error) {
        qCCritical(Log::detection()).noquote()
            << QStringLiteral("Vision perform hatası: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
    const double detectedAt = wallClockNow();
    std::vector<DetectedCode> codes;
    for (const ZXing::Result& result : results) {
        if (!hasTextPayload(result))
            continue;
        const QString payload = QString::fromStdString(result.text());
        codes.emplace_back(payload, CodeType::classify(payload), normalizedBox(result.position(), frame),
                           detectedAt);
    }
    return codes;
}
