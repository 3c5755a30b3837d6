/*
 * Reports the screen-recording permission as the display being openable. `request` answers through
 * the main queue with that same check, and there are no settings to open.
 */
#include "Platform/X11/X11ScreenRecordingPermission.h"

#include "Platform/X11/X11Connection.h"
#include "Utilities/MainQueue.h"

X11ScreenRecordingPermission::X11ScreenRecordingPermission(QString display)
    : m_display(std::move(display)) {}

bool X11ScreenRecordingPermission::isGranted() const {
    return X11Connection::open(m_display, nullptr) != nullptr;
}

void X11ScreenRecordingPermission::request(std::function<void(bool granted)> completion) {
    // `isGranted` is evaluated at the call, opening a test connection then. The completion runs
    // later on the main queue and is skipped when empty.
    MainQueue::post([completion = std::move(completion), granted = isGranted()] {
        if (completion)
            completion(granted);
    });
}

void X11ScreenRecordingPermission::openSystemSettings() {}
