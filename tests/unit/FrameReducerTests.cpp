#include "Services/ScreenCapture/FrameReducer.h"
#include "support/QrImages.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QRgb pixelAt(const Frame& frame, int x, int y) {
    const std::uint8_t* p = frame.row(y) + x * 4;
    return qRgb(p[2], p[1], p[0]);
}

TEST(FrameReducerTest, AFrameAlreadySmallEnoughIsReturnedAsItIs) {
    const QImage image = filled({64, 32}, Qt::red);
    FrameReducer reducer;
    const Frame frame = reducer.reduce(frameOf(image), 64, 32);
    EXPECT_EQ(frame.pixels, image.constBits());
}

TEST(FrameReducerTest, ReducingIntoABufferCopiesWhatNeedsNoReduction) {
    const QImage image = filled({64, 32}, QColor(1, 2, 3));
    FrameReducer reducer;
    std::vector<std::uint8_t> buffer;
    Frame frame = reducer.reduceInto(frameOf(image), 64, 32, buffer);
    EXPECT_EQ(frame.pixels, buffer.data());
    EXPECT_EQ(buffer.size(), 64u * 32u * 4u);
    EXPECT_EQ(pixelAt(frame, 63, 31), qRgb(1, 2, 3));
    frame = reducer.reduceInto(frameOf(image), 32, 16, buffer);
    EXPECT_EQ(frame.pixels, buffer.data());
    EXPECT_EQ(buffer.size(), 32u * 16u * 4u);
    EXPECT_EQ(pixelAt(frame, 31, 15), qRgb(1, 2, 3));
}

TEST(FrameReducerTest, AveragesTheAreaEachPixelCovers) {
    // Two-pixel stripes of black and white halve into grey; a uniform colour stays exactly itself.
    QImage stripes(8, 4, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    FrameReducer reducer;
    Frame frame = reducer.reduce(frameOf(stripes), 4, 2);
    ASSERT_EQ(frame.width, 4);
    ASSERT_EQ(frame.height, 2);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qRed(pixelAt(frame, x, 1)), 128) << x;

    const QImage uniform = filled({2560, 1440}, QColor(12, 200, 77));
    frame = reducer.reduce(frameOf(uniform), 1920, 1080);
    EXPECT_EQ(pixelAt(frame, 0, 0), qRgb(12, 200, 77));
    EXPECT_EQ(pixelAt(frame, 1919, 1079), qRgb(12, 200, 77));
    EXPECT_EQ(pixelAt(frame, 977, 513), qRgb(12, 200, 77));
}

TEST(FrameReducerTest, FractionalScalesWeighPartialPixels) {
    // 3 → 2: the middle source pixel is split evenly between the two outputs.
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(90, 90, 90));
    image.setPixel(2, 0, qRgb(180, 180, 180));
    FrameReducer reducer;
    const Frame frame = reducer.reduce(frameOf(image), 2, 1);
    EXPECT_NEAR(qRed(pixelAt(frame, 0, 0)), 30, 1);
    EXPECT_NEAR(qRed(pixelAt(frame, 1, 0)), 150, 1);
}

// A picture that holds only a few rows at a time, as the X11 stream reads the screen: each band is copied
// into a buffer of its own (overwritten by the next), and a band above the previous one is a fault.
class StripRows final : public ImageRows {
public:
    StripRows(const QImage& image, int failAtRow = -1)
        : m_image(image)
        , m_failAtRow(failAtRow) {}

    int width() const override { return m_image.width(); }
    int height() const override { return m_image.height(); }
    Frame rows(int first, int count) override {
        EXPECT_GE(first, m_lastFirst) << "bands are asked for from the top down";
        m_lastFirst = first;
        if (m_failAtRow >= 0 && first + count > m_failAtRow)
            return {};
        m_band.assign(size_t(width()) * 4 * size_t(count), 0);
        for (int y = 0; y < count; ++y)
            std::memcpy(m_band.data() + size_t(y) * size_t(width()) * 4, m_image.constScanLine(first + y),
                        size_t(width()) * 4);
        return {m_band.data(), width(), count, std::ptrdiff_t(width()) * 4};
    }

private:
    QImage m_image;
    int m_failAtRow;
    int m_lastFirst = 0;
    std::vector<std::uint8_t> m_band;
};

// Also into frame memory of its own, kept from a larger frame and grown for a larger one.
TEST(FrameReducerTest, APictureReadInBandsReducesAsTheWholeFrameDoes) {
    const QImage screen = composeFrame(
        {2560, 1440}, {{makeQrImage(QStringLiteral("bantlar"), {.moduleSize = 6}), {900, 500}}}, Qt::white);
    FrameMemory mapped;
    for (const QSize target : {QSize(1920, 1080), QSize(2560, 1440), QSize(640, 360)}) {
        FrameReducer whole, banded;
        std::vector<std::uint8_t> wholePixels, bandedPixels;
        StripRows strips(screen);
        ASSERT_FALSE(
            whole.reduceInto(frameOf(screen), target.width(), target.height(), wholePixels).isEmpty());
        const Frame frame = banded.reduceInto(strips, target.width(), target.height(), bandedPixels);
        EXPECT_EQ(QSize(frame.width, frame.height), target);
        EXPECT_EQ(bandedPixels, wholePixels) << target.width();
        StripRows again(screen);
        const Frame inMapping = banded.reduceInto(again, target.width(), target.height(), mapped);
        ASSERT_EQ(inMapping.pixels, mapped.data());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mapped.data()) % (2 << 20), 0u); // huge-page aligned
        EXPECT_TRUE(std::equal(wholePixels.begin(), wholePixels.end(), mapped.data())) << target.width();
    }
}

// Every byte random, the fourth (alpha or padding) included: sums reach every carry and every rounding.
QImage noiseFrame(QSize size, std::uint32_t seed) {
    QImage image(size, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = random();
    }
    return image;
}

QImage codesOnScreen(QSize size) {
    return composeFrame(
        size,
        {{makeQrImage(QStringLiteral("yarım"), {.moduleSize = 3}), {101, 57}},
         {makeQrImage(QStringLiteral("dörtte üç"), {.moduleSize = 5}), {size.width() / 2 + 3, 11}}},
        QColor(31, 64, 97));
}

// Halving and reducing to three quarters take paths of their own: they must give exactly the pixels of the
// general filter, whole frames and frames read in bands alike, at the sizes of real monitors and at sizes
// that leave odd pixels at the end of a row.
TEST(FrameReducerTest, ExactRatiosGiveThePixelsOfTheGeneralFilter) {
    struct Case {
        QSize source, target;
    };
    const Case cases[] = {
        {{3840, 2160}, {1920, 1080}},
        {{2560, 1440}, {1920, 1080}},
        {{2560, 1600}, {1920, 1200}},
        {{1366, 768}, {683, 384}},
        {{14, 6}, {7, 3}},
        {{4, 4}, {3, 3}},
        {{12, 8}, {9, 6}},
    };
    for (const Case& test : cases) {
        const QImage frames[] = {noiseFrame(test.source, std::uint32_t(test.source.width())),
                                 codesOnScreen(test.source)};
        for (const QImage& source : frames) {
            FrameReducer fast, general(FrameReducer::Paths::generalOnly);
            std::vector<std::uint8_t> fastPixels, bandedPixels, generalPixels;
            const int width = test.target.width(), height = test.target.height();
            ASSERT_FALSE(general.reduceInto(frameOf(source), width, height, generalPixels).isEmpty());
            const Frame frame = fast.reduceInto(frameOf(source), width, height, fastPixels);
            EXPECT_EQ(QSize(frame.width, frame.height), test.target);
            EXPECT_TRUE(fastPixels == generalPixels) << test.source.width() << "x" << test.source.height();
            StripRows strips(source);
            ASSERT_FALSE(fast.reduceInto(strips, width, height, bandedPixels).isEmpty());
            EXPECT_TRUE(bandedPixels == generalPixels) << test.source.width() << "x" << test.source.height();
        }
    }
}

TEST(FrameReducerTest, ABandThatCannotBeReadDropsThePicture) {
    const QImage screen = filled({2560, 1440}, Qt::gray);
    FrameReducer reducer;
    std::vector<std::uint8_t> pixels;
    for (const QSize target : {QSize(1920, 1080), QSize(1280, 720), QSize(2560, 1440), QSize(1000, 600)}) {
        StripRows failing(screen, 700);
        EXPECT_TRUE(reducer.reduceInto(failing, target.width(), target.height(), pixels).isEmpty());
    }
}

} // namespace
