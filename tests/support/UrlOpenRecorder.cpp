/*
 * Sends every http and https address that QDesktopServices opens to this recorder's open while it
 * exists, and removes both handlers when it is destroyed.
 */
#include "support/UrlOpenRecorder.h"

#include <QDesktopServices>

UrlOpenRecorder::UrlOpenRecorder() {
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

UrlOpenRecorder::~UrlOpenRecorder() {
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}
