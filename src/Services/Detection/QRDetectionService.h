#pragma once

#include "Models/DetectedCode.h"
#include "Services/ScreenCapture/Frame.h"

#include <vector>

// Finds the QR codes of one frame and classifies their payloads. Keeps nothing between calls, so it may be
// used from any thread; it blocks the calling thread until the frame has been searched.
class QRDetectionService {
public:
    // The codes in the detector's order, every one stamped with the same time. Never fails: a decoder
    // error is logged and gives an empty list.
    std::vector<DetectedCode> detect(const Frame& frame) const;
};
