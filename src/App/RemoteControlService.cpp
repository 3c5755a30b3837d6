/*
 * Forwards each bus method to an environment it holds only weakly: every slot locks the weak
 * pointer and does nothing when the environment is unset or already destroyed. Quit is the one
 * exception, since it needs no environment.
 */
#include "App/RemoteControlService.h"

#include "App/AppEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

const QString RemoteControlService::serviceName = QStringLiteral("io.sorvane.Sorvane");
const QString RemoteControlService::objectPath = QStringLiteral("/io/sorvane/Sorvane");
const QString RemoteControlService::interfaceName = QStringLiteral("io.sorvane.Sorvane");

RemoteControlService::RemoteControlService(std::weak_ptr<AppEnvironment> environment)
    : m_environment(std::move(environment)) {}

bool RemoteControlService::publish(QDBusConnection bus) {
    // ExportAllSlots exposes every public slot, so the slot names are the method names callers use
    // on the bus.
    return bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
}

void RemoteControlService::Toggle() {
    if (const auto environment = m_environment.lock())
        environment->toggleWatching();
}

void RemoteControlService::Start() {
    if (const auto environment = m_environment.lock())
        environment->startWatching();
}

void RemoteControlService::Stop() {
    if (const auto environment = m_environment.lock())
        environment->stopWatching();
}

void RemoteControlService::Pause() {
    if (const auto environment = m_environment.lock())
        environment->pauseWatching();
}

void RemoteControlService::OpenPreferences() {
    if (const auto environment = m_environment.lock())
        environment->openPreferences();
}

void RemoteControlService::Quit() {
    // Queued with a zero timeout so that the bus call gets its reply before the event loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

QString RemoteControlService::State() const {
    const auto environment = m_environment.lock();
    return environment ? watchStateName(environment->state()) : QString();
}
