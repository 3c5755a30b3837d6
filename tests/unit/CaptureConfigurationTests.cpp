/*
 * Checks CaptureConfiguration's sizing and pacing: standard() bounds the longer side of a capture
 * at 1920, scaledSize shrinks larger frames to that bound with both sides truncated, an unset
 * bound keeps every size, and minimumFrameInterval is the reciprocal of the frame rate.
 */
#include "Services/ScreenCapture/CaptureConfiguration.h"

#include <gtest/gtest.h>

namespace {

using Size = CaptureConfiguration::Size;

struct ScaleCase {
    Size in;
    Size out;
};

class ScaledSizeTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledSizeTest, BoundsTheLongerSideByTruncation) {
    const Size got = CaptureConfiguration::standard().scaledSize(GetParam().in.width, GetParam().in.height);
    EXPECT_EQ(got, GetParam().out) << GetParam().in.width << "x" << GetParam().in.height << " gave "
                                   << got.width << "x" << got.height;
}

// Worked examples: 3440x1440 scales by 1920/3440, giving a height of 803.7 that is kept as 803;
// 2148x1208 comes out as 1919x1079, so truncation can leave even the longer side one short of
// 1920.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaledSizeTest,
    ::testing::Values(ScaleCase{{2560, 1440}, {1920, 1080}}, ScaleCase{{3840, 2160}, {1920, 1080}},
                      ScaleCase{{1512, 982}, {1512, 982}}, ScaleCase{{1920, 1200}, {1920, 1200}},
                      ScaleCase{{1080, 1920}, {1080, 1920}}, ScaleCase{{3440, 1440}, {1920, 803}},
                      ScaleCase{{2000, 1333}, {1920, 1279}}, ScaleCase{{2148, 1208}, {1919, 1079}},
                      ScaleCase{{1440, 2560}, {1080, 1920}}, ScaleCase{{4000, 4000}, {1920, 1920}}));

TEST(CaptureConfigurationTest, WithoutABoundEverySizeIsKept) {
    CaptureConfiguration configuration = CaptureConfiguration::standard();
    // maxDimension is optional; resetting it removes the bound altogether.
    configuration.maxDimension.reset();
    EXPECT_EQ(configuration.scaledSize(7680, 4320), (Size{7680, 4320}));
}

TEST(CaptureConfigurationTest, FrameRatesBelowOneCountAsOne) {
    // Zero and negative rates give the same one-second interval as a rate of one.
    for (const std::int64_t rate : {-5, 0, 1}) {
        CaptureConfiguration configuration = CaptureConfiguration::standard();
        configuration.framesPerSecond = rate;
        EXPECT_DOUBLE_EQ(configuration.minimumFrameInterval(), 1.0) << rate;
    }
    CaptureConfiguration fast = CaptureConfiguration::standard();
    fast.framesPerSecond = 30;
    EXPECT_DOUBLE_EQ(fast.minimumFrameInterval(), 1.0 / 30);
}

} // namespace
