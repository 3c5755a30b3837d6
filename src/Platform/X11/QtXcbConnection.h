#pragma once

#include <xcb/xcb.h>

// The xcb connection that the Qt application's event loop reads, and its default screen's root window.
// Null and 0 when the application does not run on the xcb platform.
namespace QtXcbConnection {

xcb_connection_t* connection();
xcb_window_t rootWindow();

} // namespace QtXcbConnection
