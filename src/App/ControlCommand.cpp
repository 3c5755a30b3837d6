/*
 * Backs the command-line control commands. Each command name maps to a method on the running
 * instance's D-Bus object, which is called once and synchronously without starting the service.
 * run returns 0 when the call was delivered, 1 when it was not, and 2 when any argument is given.
 */
#include "App/ControlCommand.h"

#include "App/RemoteControlService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QTextStream>
#include <map>

namespace ControlCommand {
namespace {

constexpr int notDelivered = 1;
constexpr int usageError = 2;
constexpr int replyTimeoutMs = 10000;

const std::map<QString, QString>& methods() {
    static const std::map<QString, QString> byCommand{
        {QStringLiteral("toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("start"), QStringLiteral("Start")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
        {QStringLiteral("pause"), QStringLiteral("Pause")},
        {QStringLiteral("preferences"), QStringLiteral("OpenPreferences")},
        {QStringLiteral("quit"), QStringLiteral("Quit")},
    };
    return byCommand;
}

const QString notRunning = QStringLiteral("Sorvane is not running");

} // namespace

bool isCommand(const QString& command) {
    return methods().count(command) != 0;
}

bool send(const QString& method, QString* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("cannot reach the session bus: ") + bus.lastError().message();
        return false;
    }
    // Checked first, so a missing instance gives the short not-running message instead of a bus
    // error.
    if (!bus.interface()->isServiceRegistered(RemoteControlService::serviceName)) {
        *error = notRunning;
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(RemoteControlService::serviceName, RemoteControlService::objectPath,
                                       RemoteControlService::interfaceName, method);
    // Keeps the bus from trying to launch the application for a control command.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    // Any reply that is not an error counts as delivered. An owner that leaves between the check
    // and the call gives ServiceUnknown or NameHasNoOwner, which map to the same not-running text.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    *error = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                     reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
                 ? notRunning
                 : reply.errorMessage();
    return false;
}

int run(const QString& command, const QStringList& arguments) {
    QTextStream err(stderr);
    if (!arguments.isEmpty()) {
        err << "sorvane " << command << ": takes no arguments\n";
        return usageError;
    }
    QString error;
    // at() throws for an unknown command, so callers must check isCommand first.
    if (send(methods().at(command), &error))
        return 0;
    err << "sorvane " << command << ": " << error << "\n";
    return notDelivered;
}

} // namespace ControlCommand
