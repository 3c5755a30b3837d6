#pragma once

#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

// Key positions. A stored combination names its key by a layout-independent position code (19 is the key
// that types 2 on an ANSI keyboard, 122 is F1, 53 is Escape), the same on every machine. Linux reports
// positions as evdev codes (an X11 keycode is the evdev code + 8); this table maps between the two.
namespace KeyPositions {

// Every (position code, evdev code) pair, one per key of a standard ANSI/ISO keyboard and a few more.
const std::vector<std::pair<quint32, quint32>>& table();

std::optional<quint32> fromEvdev(quint32 evdevCode);
std::optional<quint32> toEvdev(quint32 keyCode);

inline constexpr quint32 x11KeycodeOffset = 8;
std::optional<quint32> fromX11Keycode(quint32 x11Keycode);
std::optional<quint32> toX11Keycode(quint32 keyCode);

// Shift, Control, Option, Command (left and right), Caps Lock: keys that only modify another key.
bool isModifierKey(quint32 keyCode);

inline constexpr quint32 escape = 53;

} // namespace KeyPositions
