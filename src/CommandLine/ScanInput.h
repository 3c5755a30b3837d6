#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

// Reads a file given to `sorvane scan`: a regular file only (never a FIFO, a device or a directory, which
// could block or never end), named by its bytes as given, and no larger than a picture can sensibly be; or
// standard input, which the user chose to read to its end ("-").
namespace ScanInput {

inline constexpr qint64 maxFileSize = 256 * 1024 * 1024;

// The file's bytes, or why it was skipped: "no such file", "permission denied", "not a regular file",
// "file too large" or the system's description of another failure.
std::variant<QByteArray, QString> readRegularFile(const QByteArray& name);

// Standard input to its end, whatever it is (a pipe, a file, a terminal), or why not: "file too large"
// past maxFileSize, or the system's description of a failure.
std::variant<QByteArray, QString> readStandardInput();

} // namespace ScanInput
