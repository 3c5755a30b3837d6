#pragma once

#include "Services/Permissions/ScreenRecordingPermission.h"

#include <QString>

// On X11 every client may read the screen: the permission is there exactly when the display can be opened.
class X11ScreenRecordingPermission : public ScreenRecordingPermission {
public:
    explicit X11ScreenRecordingPermission(QString display = {}); // DISPLAY when empty

    bool isGranted() const override;
    void request(std::function<void(bool granted)> completion) override;
    void openSystemSettings() override; // X11 has no such settings: does nothing

private:
    const QString m_display;
};
