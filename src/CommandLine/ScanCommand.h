#pragma once

#include <QByteArray>
#include <QList>

// `sorvane scan [--json] [--full-resolution] FILE...`: prints the QR codes of image files.
// Reads regular files only, each with bounded work, and names the reason for each file it skips.
// Exit status 0 when every file was read, 1 when some could not be read, 2 for a usage error.
namespace ScanCommand {

// The arguments after "scan", as the bytes given: file names need not be valid in any encoding.
int run(const QList<QByteArray>& arguments);

} // namespace ScanCommand
