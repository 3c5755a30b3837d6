#pragma once

#include "Models/DetectedCode.h"
#include "Services/ScreenCapture/ScreenCaptureManager.h"

#include <memory>
#include <vector>

class CooldownTracker;
class DetectionCoordinator;

// The one way from the screen to new codes, for the application and `sorvane watch` alike: the display
// captured and reduced as `CaptureConfiguration::standard()` says, each frame searched (with a second look
// at the display's own pixels where the frame shows a code too small to read), and the codes found let
// through the cooldown. `searchPicture` searches a still picture the same way, for `sorvane scan`.
struct WatchPipeline {
    static constexpr double cooldownSeconds = 10.0;

    std::shared_ptr<CooldownTracker> cooldown;
    std::shared_ptr<SerialQueue> tasks; // the coordinator's commands are carried out here, in turn
    std::shared_ptr<DetectionCoordinator> coordinator;

    // The pipeline over the displays that `streams` builds, one for each start.
    static WatchPipeline create(ScreenCaptureManager::StreamFactory streams);

    // The codes in `picture`, in the detector's order, searched as a captured display of its size is;
    // without reduction, and so without a second look, when `reduced` is false.
    static std::vector<DetectedCode> searchPicture(const Frame& picture, bool reduced = true);
};
