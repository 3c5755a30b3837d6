#pragma once

#include <QLoggingCategory>

// The five log channels of the application, all under the application id as subsystem.
// Info messages use qCInfo, errors qCCritical. A code's payload is never logged.
namespace Log {

inline constexpr const char* subsystem = SORVANE_APP_ID;

const QLoggingCategory& app();
const QLoggingCategory& capture();
const QLoggingCategory& detection();
const QLoggingCategory& coordinator();
const QLoggingCategory& popup();

// The short category name of a channel ("App", "ScreenCapture", ...), or the full name for others.
QString categoryName(const char* qtCategoryName);

// Formats every message as one line on standard error, escaped as LineEscaping escapes it, and, where a
// journal is present, sends the same escaped text there too.
void installMessageHandler();

} // namespace Log
