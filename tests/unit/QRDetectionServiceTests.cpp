#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "Services/ScreenCapture/PictureAreaReader.h"
#include "support/HostileFrames.h"
#include "support/LogCapture.h"
#include "support/QrImages.h"

#include <QPainter>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using Kind = CodeType::Kind;

std::vector<DetectedCode> detect(const QImage& image) {
    return QRDetectionService().detect(frameOf(image));
}

// The payloads of the codes found in the image, in sorted order.
QStringList sortedPayloads(const QImage& image) {
    QStringList payloads;
    for (const DetectedCode& code : detect(image))
        payloads << code.payload;
    payloads.sort();
    return payloads;
}

TEST(QRDetectionServiceTest, AFrameWithoutCodesGivesNothingAndLogsNothing) {
    LogCapture log;
    EXPECT_TRUE(detect(composeFrame({640, 480}, {})).empty());
    EXPECT_TRUE(log.lines().isEmpty());
}

struct TypeCase {
    const char* name;
    QString payload;
    Kind kind;
};

class DetectionTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DetectionTypeTest, DecodesAndClassifiesEachType) {
    const auto codes = detect(composeFrame({800, 600}, {{makeQrImage(GetParam().payload), {100, 80}}}));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, GetParam().payload);
    EXPECT_EQ(codes[0].type.kind(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DetectionTypeTest,
    ::testing::Values(TypeCase{"url", "https://example.com/path?q=1", Kind::url},
                      TypeCase{"wifi", "WIFI:S:Ev Ağı;T:WPA;P:gizli;;", Kind::wifi},
                      TypeCase{"phone", "tel:+905551112233", Kind::phone},
                      TypeCase{"email", "mailto:ada@example.com", Kind::email},
                      TypeCase{"vCard", "BEGIN:VCARD\nVERSION:3.0\nFN:Ada Lovelace\nEND:VCARD", Kind::vCard},
                      TypeCase{"text", "Merhaba dünya", Kind::text},
                      TypeCase{"leadingSpaces", "   tel:123", Kind::phone},
                      TypeCase{"tabAndCarriageReturn", "a\tb\r\nc", Kind::text},
                      TypeCase{"deleteCharacter", "del\x7fx", Kind::text}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QRDetectionServiceTest, BoundingBoxIsNormalisedWithOriginAtTheLowerLeft) {
    const QImage code = makeQrImage(QStringLiteral("box"), {.moduleSize = 4, .margin = 0});
    const auto codes = detect(composeFrame({1000, 500}, {{code, {100, 50}}}));
    ASSERT_EQ(codes.size(), 1u);
    const NormalizedRect& box = codes[0].boundingBox;
    const double side = code.width();
    EXPECT_NEAR(box.x, 100 / 1000.0, 0.01);
    EXPECT_NEAR(box.y, 1.0 - (50 + side) / 500.0, 0.02);
    EXPECT_NEAR(box.width, side / 1000.0, 0.01);
    EXPECT_NEAR(box.height, side / 500.0, 0.02);
}

// A display's picture reduced to 1920 px, and the reads of its parts that a display stream would give; the
// sizes of the parts read are kept.
class ReducedDisplay : public NativeAreaReader {
public:
    explicit ReducedDisplay(QImage display)
        : m_display(std::move(display))
        , m_frame(m_reducer.reduce(frameOf(m_display), 1920, 1920 * m_display.height() / m_display.width()))
        , m_reader(frameOf(m_display), {m_frame.width, m_frame.height}) {}

    const Frame& frame() const { return m_frame; }
    const std::vector<QSize>& reads() const { return m_reads; }

    double scale() const override { return m_reader.scale(); }
    NativeArea read(const QRect& frameArea, std::vector<std::uint8_t>& target) override {
        NativeArea area = m_reader.read(frameArea, target);
        m_reads.emplace_back(area.image.width, area.image.height);
        return area;
    }

private:
    QImage m_display;
    FrameReducer m_reducer;
    Frame m_frame;
    PictureAreaReader m_reader;
    std::vector<QSize> m_reads;
};

// 2 px modules on a 4K display, off the reduction's grid: about a pixel per module in the frame.
TEST(QRDetectionServiceTest, ACodeTooSmallOnceReducedIsReadInTheDisplaysOwnPixelsAndPlacedInTheFrame) {
    const QString payload = QStringLiteral("https://example.com/small-on-4k");
    const QImage code = makeQrImage(payload, {.moduleSize = 2, .margin = 4});
    const QPoint at(1201, 901);
    ReducedDisplay display(composeFrame({3840, 2160}, {{code, at}}));
    EXPECT_TRUE(QRDetectionService().detect(display.frame()).empty()) << "readable once reduced";

    const auto codes = QRDetectionService().detect(display.frame(), &display);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, payload);
    ASSERT_EQ(display.reads().size(), 1u);
    EXPECT_LE(display.reads()[0].width() * display.reads()[0].height(), 4 * code.width() * code.height());
    const double quietZone = 8.0; // four modules of 2 px
    const NormalizedRect& box = codes[0].boundingBox;
    EXPECT_NEAR(box.x, (at.x() + quietZone) / 3840.0, 0.002);
    EXPECT_NEAR(box.y, 1.0 - (at.y() + code.height() - quietZone) / 2160.0, 0.002);
    EXPECT_NEAR(box.width, (code.width() - 2 * quietZone) / 3840.0, 0.002);
}

// Against each edge of the display, where a finder pattern lies among the last pixels of the frame's rows and
// the part read again is cut off by the display's edge: 1.5 px modules on 1440p, 2 px on 4K.
TEST(QRDetectionServiceTest, ACodeTooSmallOnceReducedIsReadAgainstEachEdgeOfTheDisplay) {
    for (const QSize screen : {QSize(2560, 1440), QSize(3840, 2160)}) {
        const QString payload = QStringLiteral("https://example.com/edge?screen=%1").arg(screen.width());
        const QImage code = makeTinyScreenCode(payload, screen.width());
        const int right = screen.width() - code.width() - 1, bottom = screen.height() - code.height() - 1;
        for (const QPoint at : {QPoint(1, 601), QPoint(right, 601), QPoint(1201, 1), QPoint(1201, bottom),
                                QPoint(right, bottom)}) {
            SCOPED_TRACE(testing::Message() << screen.width() << " at " << at.x() << "," << at.y());
            ReducedDisplay display(composeFrame(screen, {{code, at}}));
            EXPECT_TRUE(QRDetectionService().detect(display.frame()).empty()) << "readable once reduced";
            const auto codes = QRDetectionService().detect(display.frame(), &display);
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_EQ(codes[0].payload, payload);
        }
    }
}

// Lines of small glyph-like strokes (1–2 px, in 7 × 13 px cells) all over a 4K display give the reduced
// frame fine texture, but no lead to read again.
TEST(QRDetectionServiceTest, SmallTextOnALargeDisplayIsNotReadAgain) {
    QImage page(3840, 2160, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    unsigned seed = 1;
    const auto next = [&seed](unsigned range) {
        return (seed = seed * 1103515245u + 12345u) / 65536u % range;
    };
    for (int y = 4; y + 13 < page.height(); y += 17) {
        for (int x = 4; x + 7 < page.width(); x += 7) {
            if (next(9) == 0)
                continue; // a space
            painter.fillRect(x + int(next(4)), y + int(next(4)), 1 + int(next(2)), 6 + int(next(4)),
                             Qt::black);
            painter.fillRect(x + int(next(2)), y + 3 + int(next(7)), 3 + int(next(3)), 1 + int(next(2)),
                             Qt::black);
        }
    }
    painter.end();
    ReducedDisplay display(page);
    EXPECT_TRUE(QRDetectionService().detect(display.frame(), &display).empty());
    EXPECT_TRUE(display.reads().empty());
}

TEST(QRDetectionServiceTest, TwoCodesShareOneTimeAndIdenticalCodesAreBothReported) {
    const QImage one = makeQrImage(QStringLiteral("tel:1"));
    const QImage two = makeQrImage(QStringLiteral("tel:2"));
    auto codes = detect(composeFrame({900, 400}, {{one, {40, 40}}, {two, {500, 40}}}));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].detectedAt, codes[1].detectedAt);
    QStringList payloads{codes[0].payload, codes[1].payload};
    payloads.sort();
    EXPECT_EQ(payloads, (QStringList{QStringLiteral("tel:1"), QStringLiteral("tel:2")}));

    codes = detect(composeFrame({900, 400}, {{one, {40, 40}}, {one, {500, 40}}}));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].payload, codes[1].payload);
}

TEST(QRDetectionServiceTest, FindsLightOnDarkAndRotatedCodes) {
    const QImage dark = makeQrImage(QStringLiteral("dark theme"), {.lightOnDark = true});
    auto codes = detect(composeFrame({800, 600}, {{dark, {100, 100}}}, QColor(30, 30, 30)));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, QStringLiteral("dark theme"));

    const QImage rotated = makeQrImage(QStringLiteral("rotated")).transformed(QTransform().rotate(90));
    codes = detect(composeFrame({800, 600}, {{rotated, {200, 100}}}));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, QStringLiteral("rotated"));
}

// Codes as screens show them that a plain decoder pass misses or nearly misses.
struct ScreenCase {
    const char* name;
    QrOptions options;
    QColor foreground, background;
};

class ScreenCaseTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCaseTest, FindsTheCode) {
    const ScreenCase& screen = GetParam();
    QImage code = makeQrImage(QStringLiteral("https://example.com/ekran"), screen.options);
    for (int y = 0; y < code.height(); ++y) {
        for (int x = 0; x < code.width(); ++x)
            code.setPixelColor(x, y, qRed(code.pixel(x, y)) < 128 ? screen.foreground : screen.background);
    }
    const auto codes = detect(composeFrame({1280, 720}, {{code, {700, 300}}}, screen.background));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, QStringLiteral("https://example.com/ekran"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenCaseTest,
    ::testing::Values(
        ScreenCase{"twoPixelModules", {.moduleSize = 2}, Qt::black, Qt::white},
        ScreenCase{"twoPixelModulesLightOnDark", {.moduleSize = 2}, Qt::white, Qt::black},
        ScreenCase{"darkThemeColours", {.moduleSize = 3, .margin = 2}, QColor("#d4d4d4"), QColor("#1e1e1e")},
        ScreenCase{"lowContrastColours", {.moduleSize = 3}, QColor("#8090c0"), QColor("#e8ecf8")},
        ScreenCase{"lightOnLightGrey", {.moduleSize = 3}, QColor("#f8f8f8"), QColor("#a0a0a0")}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes a decoder pass over the frame does not read, each in a small scene: where the code stands on it,
// how large it is, and the frame around it.
struct AwkwardCase {
    const char* name;
    QString payload;
    QImage code;
    QPoint position;
    QColor background = Qt::white;
    QColor surround = Qt::transparent; // a band drawn around the code, three modules wide
    int surroundWidth = 0;
};

void PrintTo(const AwkwardCase& awkward, std::ostream* stream) {
    *stream << awkward.name;
}

// The code as a screen that shows it at `factor` of its size shows it: smoothly scaled, its greys spread
// between a dark grey and an off-white.
QImage asShown(const QImage& image, double factor) {
    QImage shown = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QColor dark("#333333"), light("#fafafa");
    for (int y = 0; y < shown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const int level = dark.red() + (light.red() - dark.red()) * qRed(line[x]) / 255;
            line[x] = qRgb(level, level, level);
        }
    }
    return shown;
}

AwkwardCase mirrored(const char* name, const QString& payload, const QrOptions& options, QColor background) {
    return {name, payload, makeQrImage(payload, options).mirrored(true, false), {210, 130}, background};
}

AwkwardCase withoutQuietZone(const char* name, const QString& payload, QColor surround) {
    return {name,       payload,           makeQrImage(payload, {.moduleSize = 7, .margin = 0}),
            {240, 160}, QColor("#e6e6e6"), surround,
            21};
}

std::vector<AwkwardCase> awkwardCases() {
    const QString version3 = QStringLiteral("https://example.com/kucuk/moduller?id=1234567");
    const QString blurredText = QStringLiteral("WIFI:S:Ayna;T:WPA;P:gizli123;;");
    return {
        mirrored("mirrored", QStringLiteral("https://example.net/join/x1"), {.moduleSize = 9}, Qt::white),
        mirrored("mirroredLightOnDark", QStringLiteral("tel:+905551112233"),
                 {.moduleSize = 5, .margin = 2, .lightOnDark = true}, Qt::black),
        withoutQuietZone("noQuietZoneInARedFrame", QStringLiteral("mailto:ada@example.com"),
                         QColor("#e8453c")),
        withoutQuietZone("noQuietZoneInAGreenFrame", QStringLiteral("Merhaba dünya"), QColor("#34a853")),
        {"onePointFivePixelModules",
         version3,
         asShown(makeQrImage(version3, {.moduleSize = 2, .margin = 2}), 0.75),
         {300, 150}},
        {"blurredTwoPointTwoFivePixelModules",
         blurredText,
         asShown(boxBlurred(makeQrImage(blurredText, {.moduleSize = 3, .margin = 2}), 1), 0.75),
         {300, 150}},
    };
}

class AwkwardCaseTest : public ::testing::TestWithParam<AwkwardCase> {};

// Each is read exactly once, with its payload, and its box lies where the code stands.
TEST_P(AwkwardCaseTest, FindsTheCodeWhereItStands) {
    const AwkwardCase& awkward = GetParam();
    QImage frame = composeFrame({800, 600}, {}, awkward.background);
    QPainter painter(&frame);
    const QRect code(awkward.position, awkward.code.size());
    const int band = awkward.surroundWidth;
    painter.fillRect(code.adjusted(-band, -band, band, band), awkward.surround);
    painter.drawImage(awkward.position, awkward.code);
    painter.end();

    const auto codes = detect(frame);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].payload, awkward.payload);
    const NormalizedRect& box = codes[0].boundingBox;
    EXPECT_LT(box.x * 800, code.left() + code.width() / 4.0);
    EXPECT_GT((box.x + box.width) * 800, code.right() - code.width() / 4.0);
    EXPECT_LT((1 - box.y - box.height) * 600, code.top() + code.height() / 4.0);
    EXPECT_GT((1 - box.y) * 600, code.bottom() - code.height() / 4.0);
}

INSTANTIATE_TEST_SUITE_P(Awkward, AwkwardCaseTest, ::testing::ValuesIn(awkwardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The close look at one region cuts out one code at a time: a second mirrored code beside a first one is
// read too, and a mirrored code beside an ordinary one is read once.
TEST(QRDetectionServiceTest, ReadsEveryMirroredCodeOfARegionOnce) {
    const QImage one = makeQrImage(QStringLiteral("tel:1"), {.moduleSize = 6}).mirrored(true, false);
    const QImage two = makeQrImage(QStringLiteral("tel:2"), {.moduleSize = 6}).mirrored(true, false);
    const QImage plain = makeQrImage(QStringLiteral("tel:3"), {.moduleSize = 6});
    EXPECT_EQ(
        sortedPayloads(composeFrame({1000, 400}, {{one, {20, 40}}, {two, {340, 40}}, {plain, {660, 40}}})),
        (QStringList{QStringLiteral("tel:1"), QStringLiteral("tel:2"), QStringLiteral("tel:3")}));
}

TEST(QRDetectionServiceTest, FindsLightOnDarkBesideOrdinaryCodesAndKeepsIdenticalOnes) {
    const QImage ordinary = makeQrImage(QStringLiteral("tel:1"));
    const QImage dark = makeQrImage(QStringLiteral("tel:2"), {.lightOnDark = true});
    EXPECT_EQ(sortedPayloads(
                  composeFrame({1200, 500}, {{ordinary, {40, 40}}, {dark, {440, 40}}, {dark, {840, 40}}})),
              (QStringList{QStringLiteral("tel:1"), QStringLiteral("tel:2"), QStringLiteral("tel:2")}));
}

TEST(QRDetectionServiceTest, AFrameItCannotReadIsLoggedAndGivesNothing) {
    LogCapture log;
    const QImage image = composeFrame({200, 100}, {});
    const Frame rowsTooShort{image.constBits(), 200, 50, 400}; // 100 bytes short of 200 BGRX pixels
    EXPECT_TRUE(QRDetectionService().detect(rowsTooShort).empty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Detection: Vision perform hatası: ")))
        << log.lines()[0].toStdString();
}

TEST(QRDetectionServiceTest, LeavesOutBinaryPayloads) {
    const QByteArray binary("\x00\x01\x02\xff\xfe\x80\x81\x7f", 8);
    const auto codes =
        detect(composeFrame({600, 600}, {{makeQrImage(binary, {.eightBit = true}), {100, 100}}}));
    EXPECT_TRUE(codes.empty());
}

// The processor time the calling thread has used, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Two thirds of the frame flooded with finder-like squares, real codes in the rest. Searching every triple
// of squares took minutes; a bounded search leaves the flood and keeps the codes it found beside it. The
// bound of seconds only tells a bounded search from that one, on any build.
TEST(QRDetectionServiceTest, AFloodOfFinderPatternsIsSearchedBoundedlyAndTheCodesBesideItAreKept) {
    QImage frame = HostileFrames::finderPatternFlood({1920, 1080}, 2800, {640, 0, 1280, 1080});
    QPainter painter(&frame);
    const QStringList payloads{QStringLiteral("tel:1"), QStringLiteral("tel:2"), QStringLiteral("tel:3")};
    for (int i = 0; i < payloads.size(); ++i)
        painter.drawImage(QPoint(40, 40 + 330 * i), makeQrImage(payloads[i]));
    painter.end();

    // Without the guard of processor time, which would make the result depend on this machine's speed
    // (sanitizer builds are several times slower): the count of work alone must bound the search.
    const double start = threadSeconds();
    const auto codes = QRDetectionService(std::chrono::hours(1)).detect(frameOf(frame));
    EXPECT_LT(threadSeconds() - start, 20.0);
    QStringList found;
    for (const DetectedCode& code : codes)
        found << code.payload;
    found.sort();
    EXPECT_EQ(found, payloads);
}

TEST(QRDetectionServiceTest, AnAbandonedSearchReadsNothingMore) {
    const QImage frame = composeFrame({800, 600}, {{makeQrImage(QStringLiteral("tel:1")), {100, 80}}});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(QRDetectionService().detect(frameOf(frame), stop.get_token()).empty());
}

} // namespace
