#pragma once

#include "Services/ScreenCapture/ImageRows.h"
#include "Utilities/Error.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A platform's live picture of one display (X11 via xcb, Wayland via the ScreenCast portal and PipeWire).
// ScreenCaptureManager drives exactly one at a time: it reduces the images to the configured size, drops
// those that equal the last one delivered, and hands the rest to the detector on its sample thread.
class DisplayStream {
public:
    struct Callbacks {
        // A new full-size image of the display, on a thread of the stream's choosing, never concurrently
        // with itself. The image can be read only during the call: consume or copy it before returning.
        std::function<void(ImageRows&)> onImage;
        // The stream ended by itself (display gone, sharing withdrawn); the text says why. Nothing more
        // arrives afterwards. Not called after stop().
        std::function<void(const QString& reason)> onEnded;
        // The display has stopped changing: no image arrives until it changes again. Said once per still
        // spell, on the images' thread; optional.
        std::function<void()> onStill;
    };

    virtual ~DisplayStream() = default;

    // Begins streaming the display, at most one image per `minimumInterval` seconds. Blocks until images
    // flow or the start has failed; a failed start leaves nothing running.
    virtual std::optional<Error> start(Callbacks callbacks, double minimumInterval) = 0;
    // Ends streaming; when it returns no callback runs any more. Harmless when not streaming.
    virtual void stop() = 0;

    // Like stop(), and tells what went wrong while tearing the stream down, if anything (it has ended all
    // the same). Back ends that can notice such failures override it.
    virtual std::optional<Error> stopReportingError() {
        stop();
        return std::nullopt;
    }

    // The rectangle `area` of the display (in its own pixels, within displaySize()) at full resolution, as
    // shown in the image last handed to `onImage` or later, written into `target` (resized to fit) as BGRX
    // rows of area.width() × 4 bytes. Called from another thread than the images' while the stream runs,
    // also while an image is being handed over. The result views `target`; empty where the stream cannot
    // read the area.
    virtual Frame readArea(const QRect& area, std::vector<std::uint8_t>& target) {
        (void)area;
        (void)target;
        return {};
    }

    // The display's size in pixels (the size of the images it hands over), known once start() succeeded.
    virtual QSize displaySize() const { return {}; }
};
