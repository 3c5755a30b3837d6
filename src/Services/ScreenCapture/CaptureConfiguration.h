#pragma once

#include <cstdint>
#include <optional>

// How the screen is captured. The application builds exactly one: `CaptureConfiguration::standard()`.
struct CaptureConfiguration {
    static constexpr std::uint32_t pixelFormatBGRA = 0x42475241; // 'BGRA'

    std::int64_t framesPerSecond = 1; // values below 1 count as 1
    std::uint32_t pixelFormat = pixelFormatBGRA;
    std::int64_t queueDepth = 3;
    std::optional<std::int64_t> maxDimension;

    static CaptureConfiguration standard() { return {1, pixelFormatBGRA, 3, 1920}; }

    // The shortest time between two delivered frames, in seconds.
    double minimumFrameInterval() const;

    struct Size {
        std::int64_t width;
        std::int64_t height;
        bool operator==(const Size&) const = default;
    };
    // The size a frame of width × height is reduced to: the longer side at most maxDimension, truncated.
    Size scaledSize(std::int64_t width, std::int64_t height) const;
};
