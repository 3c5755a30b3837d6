#pragma once

#include "Services/ScreenCapture/Frame.h"
#include "Services/ScreenCapture/NativeArea.h"
#include "Utilities/Error.h"

#include <QString>
#include <functional>
#include <optional>

// A frame as handed to its handler: the reduced picture, and the reader of its parts at the display's full
// resolution (absent where the source cannot read them), both valid for that call and on its thread only.
struct CapturedFrame {
    Frame image;
    NativeAreaReader* native = nullptr;
};

// A source of complete screen frames. `start()` and `stop()` are called on a background executor and may
// take their time; they never run on the main thread.
class FrameProducing {
public:
    using FrameCallback = std::function<void(const CapturedFrame&)>;

    virtual ~FrameProducing() = default;

    // Called once per complete frame while the source runs, from the source's own serial delivery thread,
    // never concurrently with itself. Set once before the first start and only read afterwards.
    FrameCallback onFrame;
    // The source ended by itself while running (display gone, sharing withdrawn); the text says why. Called
    // at most once per start, on a thread of the source's choosing; not called for stop(). Set once before
    // the first start.
    std::function<void(const QString& reason)> onEnded;

    // On success (no error) frames flow. On failure nothing keeps running. A start that follows a stop
    // begins only once the frame that the stop left being handled has been handled.
    virtual std::optional<Error> start() = 0;
    // Stops the source without waiting for the frame being handled, if any: that call may still be
    // running when stop() returns, but no other frame is delivered afterwards. Harmless when nothing runs.
    virtual void stop() = 0;
};
