#pragma once

#include "Models/DetectedCode.h"

#include <QString>

// One line of text per code, as `sorvane scan` and `sorvane watch` print them.
namespace CodeLineFormatter {

// TYPE<TAB>PAYLOAD, preceded by FILE<TAB> when a file name (its bytes as given) is given; payload and file
// name escaped by LineEscaping, so that the line is one line that reads exactly as they are.
QString plain(const DetectedCode& code, const QByteArray& file = {});

// A compact JSON object; "file" only when a file name is given; for web addresses "url", the address as
// the popup shows it, and "opens", the ASCII form the browser is handed. A file name that is not valid UTF-8
// reads with U+FFFD in "file" and exactly, escaped as in plain(), in "fileEscaped". DEL, the C1 controls and
// the bidirectional controls are written as \u escapes, as control characters are.
QString json(const DetectedCode& code, const QByteArray& file = {});

} // namespace CodeLineFormatter
