#pragma once

// Whether a compositing manager runs on the X server of DISPLAY: it owns the _NET_WM_CM_S<screen>
// selection of the default screen. False when the server cannot be reached.
bool x11CompositingManagerRunning();
