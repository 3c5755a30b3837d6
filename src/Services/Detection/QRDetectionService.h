#pragma once

#include "Models/DetectedCode.h"
#include "Services/ScreenCapture/Frame.h"
#include "Services/ScreenCapture/NativeArea.h"

#include <chrono>
#include <stop_token>
#include <vector>

// Finds the QR codes of one frame and classifies their payloads. Keeps nothing between calls, so it may be
// used from any thread; it blocks the calling thread until the frame has been searched.
class QRDetectionService {
public:
    // Beside the count of work, a last guard: no look begins once a search has used `lastLookAfter` of the
    // thread's processor time. The count keeps every frame measured far below the default; the guard holds
    // should the decoder meet more than the count foresaw, at the price of results that then depend on the
    // machine's speed.
    explicit QRDetectionService(std::chrono::milliseconds lastLookAfter = std::chrono::milliseconds(150));

    // The codes in the detector's order, every one stamped with the same time. Never fails: a decoder
    // error is logged and gives an empty list. The work per frame is bounded whatever the frame shows: a
    // frame that holds more than the bound allows gives the codes found until then. So does a search
    // abandoned through `stop`, once the decoder's current look is done.
    std::vector<DetectedCode> detect(const Frame& frame, std::stop_token stop = {}) const;
    // The same for a frame reduced from a larger display, whose parts `native` reads at full resolution:
    // where the frame shows a code too small to read in it, its part of the display is searched as well.
    std::vector<DetectedCode> detect(const Frame& frame, NativeAreaReader* native,
                                     std::stop_token stop = {}) const;

private:
    std::chrono::milliseconds m_lastLookAfter;
};
