#pragma once

#include <functional>

// Whether this application may read the screen, asking for it, and leading the user to where it is granted.
// The desktop keeps the permission; implementations hold no state of their own. Called on the main thread.
class ScreenRecordingPermission {
public:
    virtual ~ScreenRecordingPermission() = default;

    // Never asks the user; cheap enough to call whenever a menu opens.
    virtual bool isGranted() const = 0;
    // May ask the user, without waiting for the answer: `completion` runs later on the main thread, with
    // true when reading the screen is allowed. A request made while the user is still being asked joins
    // that one: one question at a time, every completion gets its answer.
    virtual void request(std::function<void(bool granted)> completion) = 0;
    // Opens the desktop's settings where the permission is granted; does nothing where there are none.
    virtual void openSystemSettings() = 0;
};
