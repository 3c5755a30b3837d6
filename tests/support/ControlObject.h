#pragma once

#include <QString>

// The running application's control object (io.sorvane.Sorvane at /io/sorvane/Sorvane), as another process
// on its session bus reaches it.
namespace ControlObject {

// The answer of State(), or "error: " and the D-Bus error when there was none within `timeoutMs`.
QString state(int timeoutMs = 3000);
bool waitForState(const QString& state, int timeoutMs = 20000);
bool call(const QString& method);

} // namespace ControlObject
