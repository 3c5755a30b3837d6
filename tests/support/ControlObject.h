#pragma once

#include <QString>
#include <QStringList>

// The running application's control object (io.sorvane.Sorvane at /io/sorvane/Sorvane), as another process
// on its session bus reaches it.
namespace ControlObject {

// The answer of State(), or "error: " and the D-Bus error when there was none within `timeoutMs`.
QString state(int timeoutMs = 3000);
bool waitForState(const QString& state, int timeoutMs = 20000);
bool call(const QString& method);
// Sends the methods one right after the other on this process's one bus connection, without waiting in
// between, then waits for every answer; true when each was answered without an error.
bool callBackToBack(const QStringList& methods);
// Whether `name` has an owner on the session bus.
bool isServiceOnBus(const QString& name);
// The process that owns the control object's name on the session bus, or 0 when none does.
qint64 ownerProcessId();

} // namespace ControlObject
