#pragma once

#include "Platform/PlatformServices.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class AppEnvironment;
class RemoteControlService;

// Creates the one AppEnvironment once the event loop runs and keeps it for the life of the process. Makes
// sure the application can be reached: its commands go on the session bus, and when no system tray turns up
// within a few seconds the preferences window is shown, saying why.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr int trayWaitMs = 5000;
    // The line at the top of the preferences window shown for want of a tray.
    static const QString noTrayNotice;

    using ServicesFactory = std::function<PlatformServices()>;
    explicit AppDelegate(ServicesFactory makeServices);
    ~AppDelegate() override;

    // Publishes the commands on the session bus, then creates and starts the environment. Once only.
    void applicationDidFinishLaunching();

    std::shared_ptr<AppEnvironment> environment() const { return m_environment; }

private:
    void waitForSystemTray();
    void checkSystemTray();

    ServicesFactory m_makeServices;
    std::shared_ptr<AppEnvironment> m_environment;
    std::unique_ptr<RemoteControlService> m_remoteControl;
    QTimer m_trayPoll;
    int m_trayWaitedMs = 0;
};
