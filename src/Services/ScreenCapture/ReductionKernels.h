#pragma once

#include <cstddef>
#include <cstdint>

// The inner loops of the exact-ratio reductions (2:1 and 4:3 along both axes), written on 16-byte vectors
// so that they run as SIMD at any optimisation level. Each output channel comes out exactly as the general
// area-averaging filter makes it: the weights of those ratios are whole quarters, so the rounded fixed-point
// mean is the same small-integer sum, rounded once.
namespace ReductionKernels {

// One output row of `width` pixels from two source rows of 2 × width pixels: every output pixel is the
// rounded mean of 2 × 2 source pixels.
void halveRows(const std::uint8_t* above, const std::uint8_t* below, std::uint8_t* target, int width);
// One output row of `width` pixels (a multiple of 3) from two source rows of 4/3 × width pixels weighed
// aboveWeight : belowWeight (adding up to 4): every 4 source pixels across give 3 output pixels, weighed
// 3:1, 2:2 and 1:3.
void reduceRowsByFourThirds(const std::uint8_t* above, const std::uint8_t* below, std::uint16_t aboveWeight,
                            std::uint16_t belowWeight, std::uint8_t* target, int width);

} // namespace ReductionKernels
