#pragma once

#include <xcb/xcb.h>

namespace X11WindowType {

// Marks `window` (of the Qt application's xcb connection, before it is mapped) as a notification
// (_NET_WM_WINDOW_TYPE_NOTIFICATION): a window that compositors and XWayland's window managers never give
// the keyboard focus and draw as a notification. Does nothing when the application does not run on xcb.
void markAsNotification(xcb_window_t window);

} // namespace X11WindowType
