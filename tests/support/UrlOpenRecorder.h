#pragma once

#include "Actions/BrowserLauncher.h"

#include <QList>
#include <QUrl>

// Stands in for the desktop's browser in the test process: the addresses it is asked to open are recorded
// instead of opened.
class UrlOpenRecorder : public BrowserLauncher {
public:
    void open(const QUrl& address) override { opened << address; }

    QList<QUrl> opened;
};
