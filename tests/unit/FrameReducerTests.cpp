#include "Services/ScreenCapture/FrameReducer.h"
#include "support/QrImages.h"

#include <gtest/gtest.h>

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

} // namespace
