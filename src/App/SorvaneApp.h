#pragma once

// The application: runs the event loop with the tray icon and no window at launch; it keeps running when
// its last window closes. Only one runs per session: a second start asks the running one to show its
// preferences window and exits. Without a display server to open its windows on it says so in one line and
// exits with 1.
namespace SorvaneApp {

int run(int argc, char** argv);

} // namespace SorvaneApp
