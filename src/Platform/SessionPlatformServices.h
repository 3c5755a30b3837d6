#pragma once

#include "Platform/PlatformServices.h"

// The one place where the back ends of the desktop session this process runs in are chosen, by
// Session::current(): on X11 the xcb screen stream, the X11 permission, key grabs on the application's xcb
// connection; on Wayland the ScreenCast portal with PipeWire, the permission by the portal's consent (one
// restore token shared with the stream) and the GlobalShortcuts portal. Key characters come from the X
// server's keymap either way: our windows go through XWayland where it is there.
//
// The choice is logged on the App channel. Call it once the application object exists. Without a
// QGuiApplication (`sorvane watch`) the screen back ends work as ever, the hot-key service refuses every
// combination and key characters follow the system's default layout.
PlatformServices makeSessionPlatformServices();
