#pragma once

#include <QString>
#include <optional>

// Whether the display server a part of Sorvane needs answers, checked before anything else so that its
// absence is said in one line: Qt would end the application with an abort when none of the platforms it
// tries reaches its display server.
namespace DisplayReachability {

// For the application's windows, once QT_QPA_PLATFORM is settled and before the application object is
// made: nothing when the X server at DISPLAY or the Wayland compositor at WAYLAND_DISPLAY that one of the
// platforms Qt tries (QT_QPA_PLATFORM, or xcb by default) needs answers, or when a platform needs no
// display server; otherwise "ekran açılamadı (DISPLAY=…)", naming WAYLAND_DISPLAY too when a Wayland
// platform was tried.
std::optional<QString> windowsProblem();

// For reading the screen of an X11 session: nothing when the X server at DISPLAY answers, otherwise
// "ekran açılamadı (DISPLAY=…)".
std::optional<QString> x11Problem();

} // namespace DisplayReachability
