#pragma once

#include "Services/ScreenCapture/Frame.h"

#include <cstdint>

// A 64-bit fingerprint of a frame's size and visible pixels (row padding is ignored). Equal frames give
// equal values; different frames give different values except with negligible probability. Fast enough to
// run on every captured frame (memory bandwidth bound).
std::uint64_t frameHash(const Frame& frame);
