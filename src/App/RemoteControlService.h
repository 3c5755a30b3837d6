#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

class AppEnvironment;

// The running application's commands on the user's session bus: service and interface io.sorvane.Sorvane,
// object /io/sorvane/Sorvane. Each method does what the hot key or the menu entry of the same name does and
// answers once the command has been accepted, without waiting for it to be carried out; before the
// environment is set, and once the application is going away, they do nothing. Published before anything
// at start-up can block, so the application answers from its first moments.
class RemoteControlService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.sorvane.Sorvane")

public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;

    explicit RemoteControlService(std::weak_ptr<AppEnvironment> environment = {});

    void setEnvironment(std::weak_ptr<AppEnvironment> environment) { m_environment = std::move(environment); }

    // Makes the methods callable at objectPath; false when the path is taken on `bus`.
    bool publish(QDBusConnection bus);

public slots:
    void Toggle();
    void Start();
    void Stop();
    void Pause();
    void OpenPreferences();
    // Ends the application as the menu's Quit does, once this call has been answered.
    void Quit();
    // "stopped", "watching" or "paused"; empty once the application is going away.
    QString State() const;

private:
    std::weak_ptr<AppEnvironment> m_environment;
};
