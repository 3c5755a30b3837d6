#pragma once

#include <QString>
#include <ostream>

// GoogleTest shows QString values in its failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
