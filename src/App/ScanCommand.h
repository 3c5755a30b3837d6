#pragma once

#include <QStringList>

// `sorvane scan [--json] [--full-resolution] FILE...`: prints the QR codes of image files.
// Exit status 0 when every file was read, 1 when some could not be read, 2 for a usage error.
namespace ScanCommand {

int run(const QStringList& arguments); // the arguments after "scan"

} // namespace ScanCommand
