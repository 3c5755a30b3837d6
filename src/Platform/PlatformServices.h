#pragma once

#include "Services/HotKey/HotKeyBackEnd.h"
#include "Services/HotKey/KeyCharacters.h"
#include "Services/Permissions/ScreenRecordingPermission.h"
#include "Services/ScreenCapture/DisplayStream.h"
#include "StatusBar/TrayHosts/TrayHostWatching.h"

#include <functional>
#include <memory>

// What the application needs from the desktop session it runs in (X11 or Wayland): a fresh stream of the
// display for every start of watching, the screen-recording permission, the system-wide hot-key service
// the keyboard layout's key characters for the shortcut recorder, and the watch on the session's trays
// (absent: the tray icon is shown at once, as if a tray were there).
struct PlatformServices {
    std::function<std::unique_ptr<DisplayStream>()> displayStreams;
    std::shared_ptr<ScreenRecordingPermission> permission;
    std::unique_ptr<HotKeyBackEnd> hotKeys;
    std::shared_ptr<KeyCharacters> keyCharacters;
    std::unique_ptr<TrayHostWatching> trays;
};
