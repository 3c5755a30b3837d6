/*
 * Computes a 64-bit hash of a frame's pixels. Each row's width × 4 bytes is fed separately, so
 * padding between rows never changes the result, and the frame's size is mixed in last. Words are
 * loaded in the machine's native byte order.
 */
#include "Services/ScreenCapture/FrameHash.h"

#include <bit>
#include <cstring>

namespace {

// The mixing steps of the xxHash64 family: four independent lanes keep the multiplier busy.
constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;

std::uint64_t round(std::uint64_t lane, std::uint64_t input) {
    lane += input * prime2;
    lane = std::rotl(lane, 31);
    return lane * prime1;
}

std::uint64_t load(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

struct Lanes {
    std::uint64_t lane[4] = {prime1 + prime2, prime2, 0, prime3};

    // Feeds 32-byte blocks across the four lanes, then 8-byte words into lane 0, then single bytes
    // into lane 1. A 40-byte row gives one block and one word.
    void add(const std::uint8_t* bytes, std::size_t length) {
        std::size_t i = 0;
        for (; i + 32 <= length; i += 32) {
            for (int k = 0; k < 4; ++k)
                lane[k] = round(lane[k], load(bytes + i + 8 * std::size_t(k)));
        }
        for (; i + 8 <= length; i += 8)
            lane[0] = round(lane[0], load(bytes + i));
        for (; i < length; ++i)
            lane[1] = round(lane[1], bytes[i]);
    }

    std::uint64_t finish(std::uint64_t size) const {
        std::uint64_t hash =
            std::rotl(lane[0], 1) + std::rotl(lane[1], 7) + std::rotl(lane[2], 12) + std::rotl(lane[3], 18);
        hash = round(hash, size);
        hash ^= hash >> 33;
        hash *= prime2;
        hash ^= hash >> 29;
        return hash;
    }
};

} // namespace

std::uint64_t frameHash(const Frame& frame) {
    Lanes lanes;
    if (frame.isEmpty())
        return lanes.finish(0);
    const std::size_t rowLength = std::size_t(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        lanes.add(frame.row(y), rowLength);
    // The width goes in the high half and the height in the low half, so a 2×8 frame and a 4×4
    // frame with the same bytes hash apart. An empty frame always hashes to finish(0).
    return lanes.finish((std::uint64_t(frame.width) << 32) | std::uint32_t(frame.height));
}
