#include "App/SessionPlatformServices.h"

#include "App/PlatformBackEnds.h"
#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11KeymapCharacters.h"

PlatformServices makeSessionPlatformServices() {
    const PlatformBackEnds backEnds = PlatformBackEnds::forCurrentSession();
    backEnds.logChoice();
    PlatformServices services;
    services.displayStreams = backEnds.displayStreamFactory();
    services.permission = backEnds.permission();
    services.hotKeys = backEnds.makeHotKeyBackEnd();
    // Our windows go through XWayland where it is there, so their key events carry X11 keycodes.
    services.keyCharacters = std::make_shared<X11KeymapCharacters>(QtXcbConnection::connection());
    return services;
}
