#pragma once

#include <QUrl>

// Hands a web address to the user's default browser.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;

    // Starts opening `address` and returns at once; how a failure is made known is the launcher's own.
    virtual void open(const QUrl& address) = 0;
};
