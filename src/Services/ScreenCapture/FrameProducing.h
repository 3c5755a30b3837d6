#pragma once

#include "Services/ScreenCapture/Frame.h"
#include "Utilities/Error.h"

#include <functional>
#include <optional>

// A source of complete screen frames. `start()` and `stop()` are called on a background executor and may
// take their time; they never run on the main thread.
class FrameProducing {
public:
    using FrameCallback = std::function<void(const Frame&)>;

    virtual ~FrameProducing() = default;

    // Called once per complete frame while the source runs, from the source's own serial delivery thread,
    // never concurrently with itself. Set once before the first start and only read afterwards.
    FrameCallback onFrame;

    // On success (no error) frames flow. On failure nothing keeps running.
    virtual std::optional<Error> start() = 0;
    // Stops the source; afterwards no frame is delivered. Harmless when nothing runs.
    virtual void stop() = 0;
};
