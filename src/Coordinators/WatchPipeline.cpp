/*
 * Builds the watch pipeline. A capture manager with the standard configuration feeds a detection
 * coordinator, and the coordinator's detector searches each frame's reduced image with the frame's
 * native pixels as a second source. The codes it finds go through the shared cooldown tracker, and
 * its commands run in turn on one serial queue. `searchPicture` sends a still picture down the
 * same reduce-then-detect path.
 */
#include "Coordinators/WatchPipeline.h"

#include "Coordinators/DetectionCoordinator.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "Services/ScreenCapture/PictureAreaReader.h"
#include "Utilities/SerialQueue.h"

WatchPipeline WatchPipeline::create(ScreenCaptureManager::StreamFactory streams) {
    auto capture =
        std::make_shared<ScreenCaptureManager>(CaptureConfiguration::standard(), std::move(streams));
    // The service is copied into the lambda, so every call the coordinator makes to its detector
    // uses this one instance.
    DetectionCoordinator::Detector detect = [detector = QRDetectionService()](const CapturedFrame& frame) {
        return detector.detect(frame.image, frame.native);
    };
    // The coordinator starts null because its factory needs the cooldown tracker and queue that
    // the pipeline holds. The pipeline and the coordinator share both.
    WatchPipeline pipeline{std::make_shared<CooldownTracker>(cooldownSeconds),
                           std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.coordinator.tasks")),
                           nullptr};
    pipeline.coordinator = DetectionCoordinator::create(std::move(capture), std::move(detect),
                                                        pipeline.cooldown, pipeline.tasks);
    return pipeline;
}

std::vector<DetectedCode> WatchPipeline::searchPicture(const Frame& picture, bool reduced) {
    const QRDetectionService detector;
    if (!reduced)
        return detector.detect(picture);
    // The picture is scaled to the size a captured display of the same dimensions would be reduced
    // to, so its codes are found as a watched screen's would be.
    const auto size = CaptureConfiguration::standard().scaledSize(picture.width, picture.height);
    FrameReducer reducer;
    const Frame frame = reducer.reduce(picture, int(size.width), int(size.height));
    // The reader is given the full picture and the reduced size, so the detector can look again at
    // the picture's own pixels.
    PictureAreaReader native(picture, QSize(frame.width, frame.height));
    return detector.detect(frame, &native);
}
