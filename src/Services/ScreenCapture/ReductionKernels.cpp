#include "Services/ScreenCapture/ReductionKernels.h"

#include <cstring>

namespace ReductionKernels {

namespace {

using Bytes = std::uint8_t __attribute__((vector_size(16)));
using Words = std::uint16_t __attribute__((vector_size(16)));
using Pixels = std::uint64_t __attribute__((vector_size(16))); // two pixels of four 16-bit channels

template <typename Vector, typename Element> Vector load(const Element* from) {
    Vector vector;
    std::memcpy(&vector, from, sizeof vector);
    return vector;
}

template <typename Vector, typename Element> void store(Element* to, const Vector& vector) {
    std::memcpy(to, &vector, sizeof vector);
}

// The low and the high eight bytes widened to 16 bits (interleaved with zero bytes: one instruction).
Words lowWords(Bytes bytes) {
    return Words(
        __builtin_shufflevector(bytes, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

Words highWords(Bytes bytes) {
    return Words(__builtin_shufflevector(bytes, Bytes{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30,
                                         15, 31));
}

// Sixteen 16-bit values of at most 255 packed into bytes.
Bytes narrow(Words low, Words high) {
    return __builtin_shufflevector(Bytes(low), Bytes(high), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                   28, 30);
}

// Two rows are read at once, which the processor's own prefetching follows less well than one: asking for
// the bytes 4 KiB ahead of both (about half a 1440p row) makes a frame's reduction some 40 % faster.
void prefetchAhead(const std::uint8_t* above, const std::uint8_t* below) {
    constexpr int distance = 4096;
    __builtin_prefetch(above + distance);
    __builtin_prefetch(below + distance);
}

// The sums of pixel pairs (0, 1) and (2, 3) of four pixels held in two vectors.
Words pairSums(Words front, Words back) {
    return Words(__builtin_shufflevector(Pixels(front), Pixels(back), 0, 2)) +
           Words(__builtin_shufflevector(Pixels(front), Pixels(back), 1, 3));
}

} // namespace

void halveRows(const std::uint8_t* above, const std::uint8_t* below, std::uint8_t* target, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, above += 32, below += 32, target += 16) {
        prefetchAhead(above, below);
        const Bytes a0 = load<Bytes>(above), a1 = load<Bytes>(above + 16);
        const Bytes b0 = load<Bytes>(below), b1 = load<Bytes>(below + 16);
        const Words front = pairSums(lowWords(a0) + lowWords(b0), highWords(a0) + highWords(b0));
        const Words back = pairSums(lowWords(a1) + lowWords(b1), highWords(a1) + highWords(b1));
        store(target, narrow((front + 2) >> 2, (back + 2) >> 2));
    }
    for (; x < width; ++x, above += 8, below += 8, target += 4)
        for (int c = 0; c < 4; ++c)
            target[c] = std::uint8_t((above[c] + above[4 + c] + below[c] + below[4 + c] + 2) >> 2);
}

void reduceRowsByFourThirds(const std::uint8_t* above, const std::uint8_t* below, std::uint16_t aboveWeight,
                            std::uint16_t belowWeight, std::uint8_t* target, int width) {
    constexpr Words firstWeights = {3, 3, 3, 3, 2, 2, 2, 2};
    constexpr Words secondWeights = {1, 1, 1, 1, 2, 2, 2, 2};
    constexpr Words lastWeights = {1, 1, 1, 1, 3, 3, 3, 3};
    const int groups = width / 3;
    for (int group = 0; group < groups; ++group, above += 16, below += 16, target += 12) {
        prefetchAhead(above, below);
        const Bytes a = load<Bytes>(above), b = load<Bytes>(below);
        const Words front = lowWords(a) * aboveWeight + lowWords(b) * belowWeight;
        const Words back = highWords(a) * aboveWeight + highWords(b) * belowWeight;
        // Output pixels 0 and 1 weigh source pixels (0, 1) and (1, 2) as 3:1 and 2:2; pixel 2 weighs (2, 3)
        // as 1:3.
        const Words pairs = front * firstWeights +
                            Words(__builtin_shufflevector(Pixels(front), Pixels(back), 1, 2)) * secondWeights;
        const Words last = back * lastWeights;
        const Words lastSum = last + __builtin_shufflevector(last, last, 4, 5, 6, 7, 0, 1, 2, 3);
        const Bytes pixels = narrow((pairs + 8) >> 4, (lastSum + 8) >> 4);
        // The whole vector is stored (its last four bytes are overwritten next), except at the row's end.
        if (group + 1 < groups)
            store(target, pixels);
        else
            std::memcpy(target, &pixels, 12);
    }
}

} // namespace ReductionKernels
