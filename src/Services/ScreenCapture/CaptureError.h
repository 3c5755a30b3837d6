#pragma once

#include "Utilities/Error.h"

// Why screen capture failed: the code of an Error that a display stream, or the capture manager over it,
// hands back. One set for every back end, so a code means the same whichever stream gave it.
enum class CaptureError {
    noDisplay = 100,    // there is no display to capture: no server to reach, no screen or monitor on it
    endedWhileStarting, // the stream ended before it had started
    connectionBroken,   // the connection to the display broke
    readFailed,         // the display's picture could not be read
    unsupportedFormat,  // the display's pixels come in a format that capture cannot read
    threadUnreachable,  // the capture thread cannot be woken up
};

// An error of `kind` that reads `description`.
Error captureError(CaptureError kind, const QString& description);
// The errors whose texts every back end shares.
Error noDisplayError();
Error endedWhileStartingError(const QString& reason);
