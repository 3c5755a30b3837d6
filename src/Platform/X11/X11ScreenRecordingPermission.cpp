#include "Platform/X11/X11ScreenRecordingPermission.h"

#include "Platform/X11/X11Connection.h"

X11ScreenRecordingPermission::X11ScreenRecordingPermission(QString display)
    : m_display(std::move(display)) {}

bool X11ScreenRecordingPermission::isGranted() const {
    return X11Connection::open(m_display, nullptr) != nullptr;
}

bool X11ScreenRecordingPermission::request() {
    return isGranted();
}

void X11ScreenRecordingPermission::openSystemSettings() {}
