#pragma once

#include "App/PlatformServices.h"

// The services of the desktop session this process runs in (X11 or Wayland), with the choice logged.
// Call it once the QApplication exists: the X11 pieces use its xcb connection.
PlatformServices makeSessionPlatformServices();
