/*
 * Builds the X11 services directly: each call of displayStreams creates a fresh X11DisplayStream,
 * while the hot-key grabber and the key-character map both use the application's own xcb
 * connection, and the grabber also uses its root window.
 */
#include "App/X11PlatformServices.h"

#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11DisplayStream.h"
#include "Platform/X11/X11HotKeyGrabber.h"
#include "Platform/X11/X11KeymapCharacters.h"
#include "Platform/X11/X11ScreenRecordingPermission.h"

PlatformServices makeX11PlatformServices() {
    PlatformServices services;
    services.displayStreams = [] {
        return std::make_unique<X11DisplayStream>();
    };
    services.permission = std::make_shared<X11ScreenRecordingPermission>();
    services.hotKeys =
        std::make_unique<X11HotKeyGrabber>(QtXcbConnection::connection(), QtXcbConnection::rootWindow());
    services.keyCharacters = std::make_shared<X11KeymapCharacters>(QtXcbConnection::connection());
    return services;
}
