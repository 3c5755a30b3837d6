#pragma once

// Whether windows can be see-through right now: true under Wayland and under X11 while a compositing
// manager runs. Without one, X11 shows a window's transparent pixels as black.
bool windowTranslucencyAvailable();
