#pragma once

#include "App/PlatformServices.h"

// The X11 session's services over the application's own xcb connection. Needs the QApplication on the xcb
// platform.
PlatformServices makeX11PlatformServices();
