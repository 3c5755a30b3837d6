#pragma once

#include "Actions/BrowserLauncher.h"

#include <QObject>
#include <functional>

// Opens web addresses with xdg-open: the address in its encoded form as the one argument, no shell between,
// nothing read from or written to the terminal. An xdg-open that cannot be started, or that fails within
// `failureWindow` (no browser found, or none could be started), calls onFailure on the main thread; what
// the browser does later is not looked at. The address never reaches the log. Main thread only.
class XdgOpenLauncher : public BrowserLauncher {
public:
    static constexpr int failureWindow = 10000; // milliseconds

    XdgOpenLauncher();
    ~XdgOpenLauncher() override;
    XdgOpenLauncher(const XdgOpenLauncher&) = delete;
    XdgOpenLauncher& operator=(const XdgOpenLauncher&) = delete;

    void open(const QUrl& address) override;

    std::function<void()> onFailure;

private:
    void fail(const QString& why);

    QObject m_processes; // the parent of every xdg-open still running
};
