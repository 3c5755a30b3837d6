// Searches arbitrary small frames. The first three bytes give the width, the height and the padding at the
// end of each row; the rest are the pixels in BGRA order, the missing ones white.
#include "Services/Detection/QRDetectionService.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int maxSide = 128;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int width = 1 + data[0] % maxSide;
    const int height = 1 + data[1] % maxSide;
    const std::ptrdiff_t bytesPerRow = std::ptrdiff_t(width) * 4 + (data[2] % 8) * 4;
    std::vector<std::uint8_t> pixels(std::size_t(bytesPerRow) * std::size_t(height), 0xff);
    std::memcpy(pixels.data(), data + 3, std::min(pixels.size(), size - 3));

    const Frame frame{pixels.data(), width, height, bytesPerRow};
    for (const DetectedCode& code : QRDetectionService().detect(frame)) {
        const NormalizedRect& box = code.boundingBox;
        if (code.payload.isEmpty() || box.width < 0 || box.height < 0)
            std::abort();
    }
    return 0;
}
