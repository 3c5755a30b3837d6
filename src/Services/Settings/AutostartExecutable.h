#pragma once

#include <QString>
#include <QStringList>

// Which program "launch at login" starts. An installed sorvane names itself. A run from the build tree names
// the installed sorvane when there is one, so that its autostart entry keeps working once the build tree is
// gone, and itself only when nothing is installed.
namespace AutostartExecutable {

// `installedCandidates`: where an installed sorvane may be, the likeliest first; missing or non-executable
// ones and those inside the build tree are passed over.
QString choose(const QString& runningExecutable, const QString& buildDirectory,
               const QStringList& installedCandidates);

// For this process: the program it runs, the tree it was built in, and as candidates the place it was built
// to be installed to, then sorvane on PATH.
QString forThisProcess();

} // namespace AutostartExecutable
