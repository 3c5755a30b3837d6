/*
 * Derives frame timing and output size from the configuration's fields.
 */
#include "Services/ScreenCapture/CaptureConfiguration.h"

#include <algorithm>

double CaptureConfiguration::minimumFrameInterval() const {
    // A rate of 0 or below gives 1 second; a rate of 4 gives 0.25.
    return 1.0 / double(std::max<std::int64_t>(framesPerSecond, 1));
}

CaptureConfiguration::Size CaptureConfiguration::scaledSize(std::int64_t width, std::int64_t height) const {
    if (!maxDimension)
        return {width, height};
    const std::int64_t longer = std::max(width, height);
    if (*maxDimension >= longer)
        return {width, height};
    // 3000×2000 with a maximum of 1920 scales by 0.64 to 1920×1280.
    const double scale = double(*maxDimension) / double(longer);
    return {std::int64_t(double(width) * scale), std::int64_t(scale * double(height))};
}
