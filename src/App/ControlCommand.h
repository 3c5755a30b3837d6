#pragma once

#include <QString>
#include <QStringList>

// `sorvane toggle|start|stop|pause|preferences|quit`: hands the command to the running application over the
// session bus. Exit status 0 when it was delivered; 1 (with the reason on standard error) when no
// application runs or the bus cannot be reached; 2 for a usage error.
namespace ControlCommand {

bool isCommand(const QString& command);
int run(const QString& command, const QStringList& arguments);

// Calls `method` of the running application; false with `error` set when it could not be delivered.
bool send(const QString& method, QString* error);

} // namespace ControlCommand
