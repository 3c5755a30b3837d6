#pragma once

#include "ScreenFrames.h"

#include <vector>

namespace ScreenFrames {

// Desktops with a terminal in which `qrencode -t UTF8` or `-t ANSIUTF8` printed a code: block characters
// drawn in several monospace fonts, sizes and line spacings, in dark and light themes, with the seams
// between character cells that the font leaves. The same frames on every run.
std::vector<ScreenFrame> terminalFrames();

} // namespace ScreenFrames
