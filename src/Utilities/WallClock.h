#pragma once

#include <chrono>

// The current wall-clock time in seconds since the Unix epoch.
inline double wallClockNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
