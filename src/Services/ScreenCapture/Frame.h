#pragma once

#include <cstddef>
#include <cstdint>

// A read-only view of a 32-bit BGRA or BGRX image (bytes in memory order B, G, R, A/X), valid for the call
// it is handed to. The first row is the top of the image.
struct Frame {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;

    const std::uint8_t* row(int y) const { return pixels + y * bytesPerRow; }
    bool isEmpty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};
