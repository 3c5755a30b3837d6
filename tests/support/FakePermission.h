#pragma once

#include "Services/Permissions/ScreenRecordingPermission.h"

// The desktop's screen-recording permission at the OS boundary: granted or not as the test says, granting
// on request what `answer` says (later, on the main thread), and counting requests and openings of the
// settings.
class FakePermission : public ScreenRecordingPermission {
public:
    bool granted = true;
    bool answer = false; // what the user answers when asked
    int requests = 0;
    int settingsOpened = 0;

    bool isGranted() const override { return granted; }
    void request(std::function<void(bool granted)> completion) override;
    void openSystemSettings() override { ++settingsOpened; }
};
