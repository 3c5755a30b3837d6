#pragma once

#include "Models/DetectedCode.h"

#include <QString>

// One line of text per code, as `sorvane scan` and `sorvane watch` print them.
namespace CodeLineFormatter {

// TYPE<TAB>PAYLOAD, preceded by FILE<TAB> when a file is given; line breaks and tabs written as \n and \t.
QString plain(const DetectedCode& code, const QString& file = {});

// A compact JSON object; "file" only when a file is given, "url" only for web addresses.
QString json(const DetectedCode& code, const QString& file = {});

} // namespace CodeLineFormatter
